// scripts/package-release.sh run as a developer runs it, on game folders of several shapes: what it
// takes into the release, what it leaves out, and the mistakes it refuses before anything is packed.
// (It is a shell script of the build machine; the Windows test run checks the package it made.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/program_file.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;
using launcher::pathText;

// Builds a game folder in a temporary place and runs scripts/package-release.sh on it, then checks
// what lands in the release folder, the zip and its .sha256. Each test shares the fixture's temp,
// game and out paths: SetUp fills the game folder, package() runs the script against it, and
// releaseFolder() names where the Linux release is unpacked. The refusal test empties game and out
// and calls SetUp again for every case, so each case starts from the same full folder. Checks read
// the script's stdout for the program summary and its stderr for what was left out, placeholders
// and refusals.
bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

class ReleasePackageScript : public ::testing::Test {
 protected:
  TempFolder temp;
  // The folder handed to the script as the game's build; each test changes it before packing.
  const fs::path game = temp / "game";
  // The --out folder; the refusal test removes it before each case so that a zip left over from an
  // earlier case cannot count.
  const fs::path out = temp / "out";
  // The stand-in game, built with debug information, stands in for the launcher too: a small
  // program keeps the zips quick.
  const fs::path launcher = temp / "build/corvel-launcher.exe";

  // A game folder as the game's own build leaves it, with things an install never copies: its main
  // program built for release (no debug information) and a variant that still carries it.
  void SetUp() override {
    fs::create_directories(launcher.parent_path());
    // overwrite_existing matters because the refusal test calls SetUp again while temp/build is
    // still there; without it the second copy would throw.
    fs::copy_file(packageFolder() / "corvel.exe", launcher, fs::copy_options::overwrite_existing);
    fs::create_directories(game);
    RunRequest strip;
    strip.program = "/usr/bin/strip";
    // The game's main program, stripped here, so the script should pack it byte for byte as it is.
    strip.arguments = {"--strip-all", "-o", pathText(game / "corvel.exe"), pathText(packageFolder() / "corvel.exe")};
    ASSERT_EQ(runProgram(strip).exitCode, 0);
    // This copy keeps its debug information, so the script has to strip it.
    fs::copy_file(packageFolder() / "corvel.exe", game / "corvel-debug.exe");
    writeFile(game / "openvr_api.dll", "openvr");
    writeFile(game / "SDL2.DLL", "sdl");
    writeFile(game / "vr/actions.json", "{\"actions\": []}");
    writeFile(game / "vr/bindings/knuckles.json", "{}");
    writeFile(game / "LICENSES/SDL2.txt", "zlib licence");
    writeFile(game / "LEGAL.md", "legal");
    // build-notes.txt and save/ are what the first test expects the script to leave out and name
    // on stderr.
    writeFile(game / "build-notes.txt", "not for players");
    writeFile(game / "save/card0/slot.sav", "a developer's save");
    // A relative link to LEGAL.md; the release must hold a plain file with LEGAL.md's text in its
    // place.
    fs::create_symlink("LEGAL.md", game / "README.txt");
  }

  RunResult package(const std::vector<std::string>& options, const std::string& system = "linux") {
    RunRequest request;
    request.program = fs::path(VANTREL_SOURCE_DIR) / "scripts/package-release.sh";
    // Arguments go in this order: --out first, then the extra options, then system, launcher and
    // game. For example, package({"--version", "0.3.0-beta"}) runs: --out <out> --version
    // 0.3.0-beta linux <launcher> <game>.
    request.arguments = {"--out", pathText(out)};
    request.arguments.insert(request.arguments.end(), options.begin(), options.end());
    for (const std::string& argument : {system, pathText(launcher), pathText(game)}) request.arguments.push_back(argument);
    return runProgram(request);
  }

  // Fixed to the Linux name at version 0.3.0; the refusal test also checks the -win64 zip name for
  // the windows cases.
  fs::path releaseFolder() const { return out / "ProjectVantrel-0.3.0-linux-x86_64"; }
};

TEST_F(ReleasePackageScript, TakesWhatAnInstallCopiesAndLeavesOutTheRest) {
  const RunResult made = package({});
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
  EXPECT_TRUE(contains(made.err, "left out of the release (an install would not copy them): build-notes.txt save"))
      << made.err;
  EXPECT_FALSE(contains(made.err, "placeholder")) << made.err;

  std::vector<std::string> names;
  // The recursive walk also yields folders, so LICENSES, vr and vr/bindings are in the list. Its
  // order is unspecified, so the names are sorted before comparing.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(releaseFolder())) {
    EXPECT_FALSE(entry.is_symlink()) << entry.path() << ": the Update refuses a download with links";
    names.push_back(pathText(entry.path().lexically_relative(releaseFolder())));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LEGAL.md", "LICENSES", "LICENSES/SDL2.txt", "README.txt", "SDL2.DLL",
                                             "corvel-debug.exe", "corvel-launcher.exe", "corvel.exe",
                                             "openvr_api.dll", "vr",
                                             "vr/actions.json", "vr/bindings", "vr/bindings/knuckles.json"}));
  EXPECT_EQ(readFile(releaseFolder() / "vr/actions.json"), "{\"actions\": []}");
  EXPECT_EQ(readFile(releaseFolder() / "README.txt"), "legal");
  for (const char* program : {"corvel-launcher.exe", "corvel.exe", "corvel-debug.exe"}) {
    EXPECT_NE(fs::status(releaseFolder() / program).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  }

  // Programs without their debug information: the launcher and the game build that carried it are
  // stripped, the game build made for release is packed as it came; each program's size is shown.
  std::string error;
  const std::optional<ProgramFile> built = readProgramFile(readFile(launcher), error);
  ASSERT_TRUE(built) << error;
  ASSERT_FALSE(debugSections(*built).empty()) << "the stand-in was built without debug information";
  for (const char* program : {"corvel-launcher.exe", "corvel-debug.exe"}) {
    const std::optional<ProgramFile> packed = readProgramFile(readFile(releaseFolder() / program), error);
    ASSERT_TRUE(packed) << program << ": " << error;
    EXPECT_EQ(debugSections(*packed), std::vector<std::string>{}) << program;
    // The smaller size is judged against the launcher with its debug information, the file both
    // stripped programs were copied from.
    EXPECT_LT(fs::file_size(releaseFolder() / program), fs::file_size(launcher)) << program;
    EXPECT_TRUE(contains(made.out, "Program:        " + std::string(program))) << made.out;
  }
  // Already stripped in SetUp, so the script must pass it through unchanged.
  EXPECT_TRUE(readFile(releaseFolder() / "corvel.exe") == readFile(game / "corvel.exe"));
  // The summary gives each program's size before stripping, here the launcher's own file size.
  EXPECT_TRUE(contains(made.out, "bytes (" + std::to_string(fs::file_size(launcher)) + " before stripping)")) << made.out;

  // The zip holds the release folder itself, and the .sha256 names it.
  RunRequest list;
  list.program = "/usr/bin/bsdtar";
  // The entry path with the release folder's name in front proves the zip holds the folder itself,
  // not only its contents.
  list.arguments = {"-tf", pathText(out / "ProjectVantrel-0.3.0-linux-x86_64.zip")};
  const RunResult listed = runProgram(list);
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_TRUE(contains(listed.out, "ProjectVantrel-0.3.0-linux-x86_64/vr/bindings/knuckles.json\n")) << listed.out;
  EXPECT_FALSE(contains(listed.out, "build-notes.txt")) << listed.out;
  // Written in sha256sum's format: the digest, two blanks, the zip's name and a newline.
  EXPECT_TRUE(readFile(out / "ProjectVantrel-0.3.0-linux-x86_64.zip.sha256").ends_with("  ProjectVantrel-0.3.0-linux-x86_64.zip\n"));
}

TEST_F(ReleasePackageScript, RefusesWhatWouldMakeABrokenRelease) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> options;
    std::string system;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no VR files and no placeholders",
       [&] {
         fs::remove_all(game / "vr");
         fs::remove(game / "openvr_api.dll");
       },
       {}, "linux",
       "the game folder lacks vr/actions.json openvr_api.dll: a release without them is refused by the launcher's "
       "Update"},
      {"no licences", [&] { fs::remove_all(game / "LICENSES"); }, {}, "linux", "the game folder lacks LICENSES"},
      {"no game", [&] { fs::remove(game / "corvel.exe"); }, {}, "linux", pathText(game / "corvel.exe") + " is not a file."},
      {"a Linux launcher for Windows", [] {}, {}, "windows",
       pathText(launcher) + " is a program for linux, not for windows."},
      {"a Windows game build beside a Linux launcher", [&] { writeFile(game / "corvel-pal.exe", "MZ\x90"); }, {},
       "linux", pathText(game / "corvel-pal.exe") + " is a program for windows, not for linux."},
      {"a version that is no version", [] {}, {"--version", "0.3.0-beta"}, "linux",
       "the version \"0.3.0-beta\" is not of the form 0.3.0."},
  };
  for (const Case& c : cases) {
    // Resetting and rerunning SetUp gives each case a full game folder, so only the case's own
    // change can cause the refusal.
    fs::remove_all(game);
    fs::remove_all(out);
    SetUp();
    c.prepare();
    const RunResult made = package(c.options, c.system);
    // A refusal must end with exit code 1, print its message after the "package-release: " prefix
    // and leave neither system's zip behind.
    EXPECT_EQ(made.exitCode, 1) << c.what << ": " << made.err;
    EXPECT_TRUE(contains(made.err, "package-release: " + c.message)) << c.what << ": " << made.err;
    EXPECT_FALSE(fs::exists(out / "ProjectVantrel-0.3.0-linux-x86_64.zip")) << c.what;
    EXPECT_FALSE(fs::exists(out / "ProjectVantrel-0.3.0-win64.zip")) << c.what;
  }
}

TEST_F(ReleasePackageScript, PlaceholdersStandInOnlyForWhatIsMissing) {
  // Only LICENSES and openvr_api.dll are missing, so --placeholders should fill just those two and
  // keep the real vr/actions.json.
  fs::remove_all(game / "LICENSES");
  fs::remove(game / "openvr_api.dll");
  const RunResult made = package({"--placeholders"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_TRUE(contains(made.err, "placeholder for openvr_api.dll\n")) << made.err;
  EXPECT_TRUE(contains(made.err, "placeholder for LICENSES\n")) << made.err;
  EXPECT_FALSE(contains(made.err, "placeholder for vr/actions.json")) << made.err;
  EXPECT_EQ(readFile(releaseFolder() / "vr/actions.json"), "{\"actions\": []}");
  EXPECT_TRUE(contains(readFile(releaseFolder() / "openvr_api.dll"), "Development placeholder"));
  EXPECT_TRUE(contains(readFile(releaseFolder() / "LICENSES/README.txt"), "Development placeholder"));
}

}  // namespace
}  // namespace tovrik::testing
