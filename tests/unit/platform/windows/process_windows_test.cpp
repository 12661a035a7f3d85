// The Windows form of the child-process service: command lines as the system's parser reads
// them, real children (this program in a chosen mode), limits, the launcher's job, the system's tar.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/windows/process_rules.h"
#include "platform/windows/steam_host_rules.h"
#include "support/temp_folder.h"
#include "unit/platform/windows/test_child_windows.h"
#include "unit/update/zip_bytes.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::hexOfArguments;
using tovrik::testing::TempFolder;
using tovrik::testing::testChild;
using tovrik::testing::writeFile;

// Arguments that a careless command line splits, joins or changes.
const std::vector<std::string> kHostileArguments = {
    "",
    "a b",
    "  two  blanks  ",
    "tab\there",
    "trailing\\",
    "trailing two\\\\",
    "C:\\Program Files\\folder\\",
    "quo\"te",
    "\"",
    "\"\"",
    "back\\\"slash quote",
    "\\\\\"\\\\",
    "end quote\"",
    "\\\\server\\share\\x y",
    "gr\xC3\xBC\xC3\x9F \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE",
    "%PATH% ^& | < > $HOME `id`",
    "--gtest_filter=*",
};

// Runs a child made by testChild and returns its output; `error` and the result as runCaptured gives them.
bool runChild(const ChildOptions& options, std::string& output, std::string& error,
              const CaptureLimits& limits = {}) {
  return runCaptured(options.program, options.arguments, options.workingFolder, output, error, limits);
}

TEST(WindowsProcess, TheSystemParserReadsEveryArgumentBackAsBuilt) {
  const std::string program = "C:\\Program Files\\Project Vantrel\\corvel.exe";
  for (const std::string& argument : kHostileArguments) {
    const std::optional<std::u16string> built = buildCommandLine(program, {argument, "next"});
    ASSERT_TRUE(built.has_value()) << argument;
    const std::vector<std::string> expected = {program, argument, "next"};
    EXPECT_EQ(windows::splitCommandLine(*built), expected) << argument;
  }
}

// A program's path is UTF-16 on Windows, whatever it holds; it goes on as its own units, so that
// a lone surrogate in a folder's name still names that folder.
TEST(WindowsProcess, TheProgramsPathGoesIntoTheCommandLineUnitForUnit) {
  const std::wstring program = std::wstring(L"C:\\Games\\odd") + static_cast<wchar_t>(0xD800) + L"\\corvel.exe";
  const std::optional<std::u16string> built = buildCommandLine(std::filesystem::path(program), {"--play"});
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(*built, u"\"C:\\Games\\odd\xD800\\corvel.exe\" \"--play\"");
}

TEST(WindowsProcess, ArgumentsReachAChildByteForByte) {
  std::string output;
  std::string error;
  ASSERT_TRUE(runChild(testChild("echo", kHostileArguments), output, error)) << error;
  EXPECT_EQ(output, hexOfArguments(kHostileArguments));
}

TEST(WindowsProcess, OutputAndExitCodesOfAChild) {
  struct Case {
    std::string code;
    std::string printed;
    bool succeeds;
    std::string error;
  };
  const Case cases[] = {
      {"0", "", true, ""},
      {"0", "all fine", true, ""},
      {"2", "half", false, "exit status 2"},
      // A crash code is read as the unsigned number Windows reports.
      {"3221225477", "crash", false, "exit status 3221225477"},
  };
  for (const Case& c : cases) {
    std::string output = "old";
    std::string error;
    EXPECT_EQ(runChild(testChild("exit", {c.code, c.printed}), output, error), c.succeeds) << c.code;
    EXPECT_EQ(output, c.printed) << c.code;
    if (!c.succeeds) {
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST(WindowsProcess, AMissingProgramLeavesTheOutputAlone) {
  TempFolder folder;
  const std::filesystem::path missing = folder / "no such program.exe";
  std::string output = "untouched";
  std::string error;
  EXPECT_FALSE(runCaptured(missing, {"x"}, {}, output, error));
  EXPECT_EQ(error, "could not start " + pathText(missing));
  EXPECT_EQ(output, "untouched");

  ChildOptions options;
  options.program = missing;
  ChildProcess child;
  int systemCode = 0;
  EXPECT_FALSE(child.start(options, error, &systemCode));
  EXPECT_EQ(systemCode, 2);  // ERROR_FILE_NOT_FOUND: the number dolphin-tool's message quotes
}

TEST(WindowsProcess, ChildrenRunInTheirWorkingFolder) {
  TempFolder folder;
  const std::filesystem::path inside = folder / pathFromText("f\xC3\xBCr uns");
  std::filesystem::create_directories(inside);
  ChildOptions options = testChild("folder");
  options.workingFolder = inside;
  std::string output;
  std::string error;
  ASSERT_TRUE(runChild(options, output, error)) << error;
  EXPECT_EQ(output, pathText(inside));
  options.workingFolder = folder / "missing";
  EXPECT_FALSE(runChild(options, output, error));
  EXPECT_EQ(error, "could not start " + pathText(options.program));
}

TEST(WindowsProcess, LimitsStopAChildThatRunsTooLongOrSaysTooMuch) {
  std::string output;
  std::string error;
  const auto started = std::chrono::steady_clock::now();
  CaptureLimits timeLimit;
  timeLimit.timeLimit = std::chrono::seconds(1);
  EXPECT_FALSE(runChild(testChild("sleep", {"30000"}), output, error, timeLimit));
  EXPECT_EQ(error, "no answer within 1 second; it was stopped");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));

  CaptureLimits sizeLimit;
  sizeLimit.maxOutputBytes = 4096;
  EXPECT_FALSE(runChild(testChild("flood", {"200000"}), output, error, sizeLimit));
  EXPECT_EQ(error, "more than 4 KiB of output; it was stopped");
  EXPECT_EQ(output, std::string(4096, 'x'));

  // Within the limits, all of it arrives.
  EXPECT_TRUE(runChild(testChild("flood", {"200000"}), output, error, timeLimit)) << error;
  EXPECT_EQ(output.size(), 200000u);
}

TEST(WindowsProcess, AChildThatEndsWithTheLauncherDiesWithIt) {
  // The sleeper is the launcher's own child, or a program that child started as a script would.
  for (const char* how : {"", "wrapped"}) {
    SCOPED_TRACE(*how ? "started by the child" : "the child itself");
    TempFolder folder;
    // A copy of this program under a name of its own, so that the process list can tell it apart.
    const std::string name =
        "vantrel-orphan-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".exe";
    const std::filesystem::path copy = folder / name;
    std::filesystem::copy_file(testChild("echo").program, copy);
    std::string output;
    std::string error;
    // The stand-in launcher ends as abruptly as a crash once the sleeper runs; its job ends the rest.
    CaptureLimits limits;
    limits.timeLimit = std::chrono::seconds(40);
    ASSERT_TRUE(runChild(testChild("orphan", {pathText(copy), how}), output, error, limits)) << error << output;
    EXPECT_EQ(output, "grandchild runs");
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
      gone = !windows::processRuns(name);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(gone) << name << " outlived the launcher that started it";
  }
}

TEST(WindowsProcess, AChildCanBeKilledAndPolled) {
  ChildOptions options = testChild("sleep", {"30000"});
  options.output = StreamMode::Discard;
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.start(options, error)) << error;
  EXPECT_TRUE(child.running());
  EXPECT_FALSE(child.poll().has_value());
  child.kill();
  EXPECT_EQ(child.wait(), 1);
  EXPECT_FALSE(child.running());
  EXPECT_EQ(child.poll(), 1);
}

TEST(WindowsProcess, OnlyChildrenWithRedirectedStreamsRunWithoutAWindow) {
  struct Case {
    StreamMode input, output, errors;
    bool hidden;
  };
  const Case cases[] = {
      {StreamMode::Inherit, StreamMode::Inherit, StreamMode::Inherit, false},   // the game, a new launcher
      {StreamMode::Inherit, StreamMode::Capture, StreamMode::Inherit, true},    // runCaptured
      {StreamMode::Discard, StreamMode::Discard, StreamMode::Discard, true},    // curl
      {StreamMode::Discard, StreamMode::Inherit, StreamMode::Inherit, true},    // dolphin-tool
  };
  for (const Case& c : cases) {
    ChildOptions options;
    options.input = c.input;
    options.output = c.output;
    options.errors = c.errors;
    EXPECT_EQ(windows::childRunsHidden(options), c.hidden);
  }
}

// The C library opens every file inheritable: a child started while the launcher holds one must
// not take a copy, or the file could not be renamed (or removed) until the child ends.
TEST(WindowsProcess, ChildrenInheritOnlyTheirStandardHandles) {
  TempFolder folder;
  const auto modes = {StreamMode::Inherit, StreamMode::Discard};
  for (const StreamMode mode : modes) {
    const std::filesystem::path held = folder / "held.bin";
    FILE* file = ::_wfopen(held.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    ChildOptions options = testChild("sleep", {"20000"});
    options.input = mode;
    options.output = mode;
    options.errors = mode;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(options, error)) << error;
    std::fclose(file);
    const std::filesystem::path renamed = folder / "renamed.bin";
    const bool moved = ::MoveFileExW(held.c_str(), renamed.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    const DWORD failure = ::GetLastError();
    EXPECT_FALSE(child.poll()) << "the child was to run on";
    child.kill();
    child.wait();
    EXPECT_TRUE(moved) << "error " << failure << " while a child ran (streams: " << static_cast<int>(mode) << ")";
    std::error_code ignored;
    std::filesystem::remove(renamed, ignored);
  }
}

TEST(WindowsProcess, AHiddenStartHidesTheChildsWindow) {
  for (const bool hide : {true, false}) {
    ChildOptions options = testChild("startup");
    options.hideWindow = hide;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(options, error)) << error;
    std::string output;
    while (child.readOutput(output, std::chrono::milliseconds(-1))) {
    }
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(output, hide ? "hidden" : "shown");
  }
}

TEST(WindowsProcess, TheSearchPathIsReadAsWindowsWritesIt) {
  EXPECT_EQ(windows::searchPathFolders("C:\\a;;\"C:\\with blank\";C:\\b;"),
            (std::vector<std::string>{"C:\\a", "C:\\with blank", "C:\\b"}));
  EXPECT_EQ(windows::searchPathFolders(""), std::vector<std::string>{});
  EXPECT_EQ(windows::programFileNames("tar"), (std::vector<std::string>{"tar", "tar.exe"}));
  EXPECT_EQ(windows::programFileNames("DolphinTool.exe"), (std::vector<std::string>{"DolphinTool.exe"}));

  TempFolder folder;
  writeFile(folder / "second" / "vantrel-probe.exe", "MZ");
  writeFile(folder / "first" / "vantrel-probe", "");  // a folder of that name would not count either
  std::filesystem::create_directories(folder / "first" / "vantrel-probe.exe");
  const std::string oldPath = environmentValue("PATH");
  setEnvironment("PATH", "\"" + pathText(folder / "first") + "\";;" + pathText(folder / "second"));
  const std::filesystem::path found = findProgram("vantrel-probe");
  const std::filesystem::path withoutEnding = findProgram("vantrel-probe.exe");
  setEnvironment("PATH", oldPath);
  EXPECT_EQ(found, folder / "first" / "vantrel-probe");
  EXPECT_EQ(withoutEnding, folder / "second" / "vantrel-probe.exe");
  EXPECT_EQ(findProgram("..\\vantrel-probe"), std::filesystem::path());
}

// Windows 10 1803 and later have tar.exe and curl.exe in the system folder; a test run on a
// Windows without them (Wine) puts the suite's stand-ins there.
std::filesystem::path systemFolderTool(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::filesystem::path() : std::filesystem::path(folder) / name;
}

TEST(WindowsProcess, ZipsAreUnpackedWithTheSystemFoldersTar) {
  ASSERT_EQ(systemTarProgram(), systemFolderTool(L"tar.exe")) << "no tar.exe in the system folder";
  TempFolder folder;
  writeFile(folder / "update.zip", tovrik::testing::zipBytes({{"hello.txt", "hi\n"}}));
  const std::filesystem::path destination = folder / "unpacked";
  std::filesystem::create_directories(destination);
  std::string error;
  ASSERT_TRUE(extractZip(folder / "update.zip", destination, error)) << error;
  EXPECT_EQ(tovrik::testing::readFile(destination / "hello.txt"), "hi\n");
}

TEST(WindowsProcess, CurlIsTheSystemFoldersOwn) {
  std::string error;
  const std::filesystem::path curl = systemCurlProgram(error);
  ASSERT_EQ(curl, systemFolderTool(L"curl.exe")) << error;
  // A curl.exe on the search path is not the system's own.
  TempFolder folder;
  writeFile(folder / "curl.exe", "MZ");
  const std::string oldPath = environmentValue("PATH");
  setEnvironment("PATH", pathText(folder.path()));
  const std::filesystem::path withPath = systemCurlProgram(error);
  setEnvironment("PATH", oldPath);
  EXPECT_EQ(withPath, curl);
}

// Takes the system folder's tool away for the object's life (renamed beside itself). The test that
// uses it runs alone (see tests/CMakeLists.txt), as every other test may need the tools.
class HiddenSystemTool {
 public:
  explicit HiddenSystemTool(const wchar_t* name) : tool_(systemFolderTool(name)), hidden_(tool_) {
    hidden_ += L".hidden-by-test";
    hid_ = ::MoveFileExW(tool_.c_str(), hidden_.c_str(), 0) != 0;
  }
  ~HiddenSystemTool() {
    if (hid_) ::MoveFileExW(hidden_.c_str(), tool_.c_str(), 0);
  }
  bool hid() const { return hid_; }

 private:
  std::filesystem::path tool_;
  std::filesystem::path hidden_;
  bool hid_ = false;
};

TEST(WindowsSystemToolsMissing, TarAndCurlAreNamedInTheirTexts) {
  const HiddenSystemTool tar(L"tar.exe");
  const HiddenSystemTool curl(L"curl.exe");
  ASSERT_TRUE(tar.hid() && curl.hid()) << "the system folder's tar.exe and curl.exe could not be moved aside";

  EXPECT_EQ(systemTarProgram(), std::filesystem::path());
  TempFolder folder;
  writeFile(folder / "update.zip", tovrik::testing::zipBytes({{"hello.txt", "hi\n"}}));
  std::filesystem::create_directories(folder / "unpacked");
  std::string error;
  EXPECT_FALSE(extractZip(folder / "update.zip", folder / "unpacked", error));
  EXPECT_EQ(error, "this Windows has no tar.exe (Windows 10 1803 or later has it)");
  EXPECT_TRUE(std::filesystem::is_empty(folder / "unpacked"));

  EXPECT_EQ(systemCurlProgram(error), std::filesystem::path());
  EXPECT_EQ(error, "curl.exe is not available");
}

}  // namespace
}  // namespace tovrik::launcher
