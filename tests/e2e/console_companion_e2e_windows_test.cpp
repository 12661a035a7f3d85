// The Windows launcher as the system starts it: a windowed program that Explorer, shell links and
// Steam start without any console, and its console companion (corvel-launcher.com), through which
// cmd and PowerShell wait for it, show its lines and get its exit code.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/explorer_start_windows.h"
#include "support/installed_package.h"
#include "support/program_file.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;
using launcher::pathText;

const std::string kVersionLine = "Project Vantrel 0.3.0 (Open Corvel 0.9.2 base)\n";

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

fs::path systemProgram(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  ::GetSystemDirectoryW(folder, MAX_PATH);
  return fs::path(folder) / name;
}

class WindowsShells : public ::testing::Test {
 protected:
  TempFolder temp;
  const fs::path companion = packageFolder() / "corvel-launcher.com";

  RunResult run(const fs::path& program, const std::vector<std::string>& arguments, const Environment& extra = {},
                const fs::path& workingFolder = {}) {
    RunRequest request;
    request.program = program;
    request.arguments = arguments;
    request.environment = isolatedEnvironment(temp / "home");
    for (const auto& [name, value] : extra) request.environment[name] = value;
    request.workingFolder = workingFolder.empty() ? temp.path() : workingFolder;
    return runProgram(request);
  }

  // What explorer-standin saw of a program it started as Explorer does: "console" or "no console",
  // then the program's exit code.
  std::string startedAsExplorerDoes(const fs::path& program, const std::vector<std::string>& arguments,
                                    const Environment& extra) {
    RunRequest request;
    request.environment = isolatedEnvironment(temp / "home");
    for (const auto& [name, value] : extra) request.environment[name] = value;
    request.workingFolder = temp.path();
    const ExplorerStart started = startAsExplorerDoes(request, program, arguments, temp.path(), false);
    EXPECT_EQ(started.standIn.exitCode, 0) << started.standIn.out << started.standIn.err;
    return started.seen;
  }
};

TEST_F(WindowsShells, TheLauncherIsAWindowedProgramAndItsCompanionAConsoleProgram) {
  struct Case {
    fs::path program;
    int subsystem;
  } cases[] = {{packageFolder() / "corvel-launcher.exe", 2}, {companion, 3}};
  for (const Case& c : cases) {
    std::string error;
    const std::optional<ProgramFile> program = readProgramFile(readFile(c.program), error);
    ASSERT_TRUE(program) << c.program << ": " << error;
    EXPECT_TRUE(program->windows) << c.program;
    EXPECT_EQ(program->subsystem, c.subsystem) << c.program;
  }
}

// Explorer, a shell link or Steam: the launcher gets no console at all (so no console window can
// show), while the companion, a console program, gets one of its own started the same way; the
// launcher runs long enough to be looked at while it waits for the game.
TEST_F(WindowsShells, StartedAsExplorerDoesTheLauncherHasNoConsoleWhereAConsoleProgramGetsOne) {
  const fs::path installation = temp / "Project Vantrel";
  ASSERT_TRUE(copyInstallation(installation, temp / "disc.iso"));
  const Environment slowGame = {{"CORVEL_STANDIN_DELAY_MS", "1500"}};
  EXPECT_EQ(startedAsExplorerDoes(installation / "corvel-launcher.exe", {"--play"}, slowGame), "no console 0");
  EXPECT_EQ(startedAsExplorerDoes(installation / "corvel-launcher.com", {"--play"}, slowGame), "console 0");
}

// A shell types "corvel-launcher": cmd picks the companion before the windowed program, waits for
// it, and gets its lines (here into a file) and its exit code; a pipe gets the lines whole, and
// every argument arrives as it was typed.
TEST_F(WindowsShells, CmdRunsTheCompanionForTheBareNameWithLinesRedirectionsAndExitCode) {
  // What a player types, as a batch file run in the package's folder.
  const auto typed = [&](const std::string& line) {
    writeFile(temp / "typed.bat", "@" + line + "\r\n@exit /b %ERRORLEVEL%\r\n");
    return run(systemProgram(L"cmd.exe"), {"/c", pathText(temp / "typed.bat")}, {}, packageFolder());
  };
  const fs::path out = temp / "version out.txt";
  const RunResult version = typed("corvel-launcher --version > \"" + pathText(out) + "\"");
  EXPECT_EQ(version.exitCode, 0) << version.out << version.err;
  EXPECT_EQ(readFile(out), kVersionLine);

  const RunResult wrong = typed("corvel-launcher --no-such-option");
  EXPECT_EQ(wrong.exitCode, 2) << wrong.out << wrong.err;
  EXPECT_TRUE(contains(wrong.out, "Usage: ")) << wrong.out;

  const RunResult piped = run(companion, {"--version"});
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out, kVersionLine);

  // A folder with blanks, an apostrophe and letters outside ASCII comes back whole.
  const fs::path folder = temp / "Jörg's Games" / "Project Vantrel";
  const RunResult installed = run(companion, {"--rom", pathText(makeSampleDisc(temp / "disc.iso")), "--install-dir",
                                             pathText(folder), "--extract-only"});
  EXPECT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  EXPECT_TRUE(contains(installed.out, "Installed in: " + launcher::quotedPath(folder) + "\n")) << installed.out;
  EXPECT_TRUE(fs::is_regular_file(folder / "corvel-launcher.com"));
}

}  // namespace
}  // namespace tovrik::testing
