/*
 * Runs the process helpers against real child programs, mostly /bin/sh scripts. runCaptured runs a
 * program to its end, collects its standard output, and turns a non-zero end into an "exit status
 * N" error. ChildProcess starts a program that keeps running and can be polled, killed and waited
 * for. The tests for extractZip, findProgram and isFileInUse shape PATH through PathGuard, which
 * puts the old value back when it goes out of scope, or they hold files from live children before
 * checking.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// The shell here is only the test's stand-in child; the launcher never runs one itself.
const std::filesystem::path kShell = "/bin/sh";

TEST(RunCaptured, CollectsOutputAndReportsTheExitStatus) {
  // Starting with "old" shows that a successful run replaces the output rather than appending to
  // it.
  std::string output = "old";
  std::string error;
  EXPECT_TRUE(runCaptured(kShell, {"-c", "true"}, {}, output, error));
  EXPECT_EQ(output, "");
  EXPECT_EQ(error, "");

  // A failing exit still keeps what the child printed before it; only the error names the status.
  EXPECT_FALSE(runCaptured(kShell, {"-c", "printf 'half\\n'; exit 2"}, {}, output, error));
  EXPECT_EQ(output, "half\n");
  EXPECT_EQ(error, "exit status 2");
}

TEST(RunCaptured, MissingProgramLeavesTheOutputAlone) {
  std::string output = "untouched";
  std::string error;
  // A program that cannot be started leaves the caller's output unchanged, unlike a program that
  // starts and then fails.
  EXPECT_FALSE(runCaptured("/no/such/program", {}, {}, output, error));
  EXPECT_EQ(error, "could not start /no/such/program");
  EXPECT_EQ(output, "untouched");
}

TEST(RunCaptured, ArgumentsReachTheChildByteForByte) {
  const std::vector<std::string> odd = {"",         "a b",          "trailing\\", "quo\"te", "$HOME `id` $(id)",
                                        "line\nbreak", "\xFF\xFEnot utf-8", "; rm -rf /", "*"};
  // With sh -c, the word after the script becomes $0, so every entry of odd lands in "$@" and is
  // printed back followed by a bar. Any quoting, globbing or re-splitting on the way would change
  // the joined result.
  std::vector<std::string> arguments = {"-c", "for a in \"$@\"; do printf '%s|' \"$a\"; done", "sh"};
  arguments.insert(arguments.end(), odd.begin(), odd.end());
  std::string output;
  std::string error;
  ASSERT_TRUE(runCaptured(kShell, arguments, {}, output, error)) << error;
  std::string expected;
  for (const std::string& argument : odd) expected += argument + "|";
  EXPECT_EQ(output, expected);
}

TEST(RunCaptured, RunsInTheWorkingFolderAndReadsLargeOutput) {
  TempFolder folder;
  std::string output;
  std::string error;
  // 200000 bytes is more than a typical pipe buffer holds, so the call must keep reading while the
  // child writes, or the child would block. The first line, from pwd, shows that the working
  // folder was applied.
  ASSERT_TRUE(runCaptured(kShell, {"-c", "pwd; head -c 200000 /dev/zero"}, folder.path(), output, error));
  const std::string expectedFolder = std::filesystem::canonical(folder.path()).string() + "\n";
  ASSERT_EQ(output.size(), expectedFolder.size() + 200000);
  EXPECT_EQ(output.substr(0, expectedFolder.size()), expectedFolder);
}

TEST(RunCaptured, SignalEndsCountAsFailures) {
  std::string output;
  std::string error;
  // The shell kills itself with signal 9, and the failure reads as 128 + 9 = 137, the shell's
  // convention for an end by signal.
  EXPECT_FALSE(runCaptured(kShell, {"-c", "kill -9 $$"}, {}, output, error));
  EXPECT_EQ(error, "exit status 137");
}

TEST(ChildProcess, CanBeKilledWhileItRuns) {
  ChildOptions options;
  options.program = "/bin/sleep";
  options.arguments = {"30"};
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.start(options, error));
  // poll has no value while the sleep is still going.
  EXPECT_FALSE(child.poll().has_value());
  child.kill();
  EXPECT_EQ(child.wait(), 137);
  EXPECT_FALSE(child.running());
}

class PathGuard {
 public:
  // Saves PATH and replaces it for the guard's lifetime; the destructor writes the saved value
  // back.
  explicit PathGuard(const std::string& value) : old_(environmentValue("PATH")) { ::setenv("PATH", value.c_str(), 1); }
  ~PathGuard() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

TEST(ExtractZip, UnpacksWithBsdtar) {
  TempFolder folder;
  writeFile(folder / "src/inner/hello.txt", "hello");
  std::string output;
  std::string error;
  const auto tar = systemTarProgram();
  ASSERT_FALSE(tar.empty()) << "bsdtar is needed for this test";
  // bsdtar's -a picks the archive format from the .zip suffix, so this builds a real zip that
  // holds inner/hello.txt.
  ASSERT_TRUE(runCaptured(tar, {"-a", "-cf", (folder / "a.zip").string(), "-C", (folder / "src").string(), "inner"},
                          {}, output, error))
      << error;
  std::filesystem::create_directories(folder / "dest with blank");
  // A destination with a blank in its name checks that the folder reaches tar as one argument.
  ASSERT_TRUE(extractZip(folder / "a.zip", folder / "dest with blank", error)) << error;
  EXPECT_EQ(readFile(folder / "dest with blank/inner/hello.txt"), "hello");

  EXPECT_FALSE(extractZip(folder / "missing.zip", folder / "dest with blank", error));
  // Only the prefix is checked, since the status number comes from tar.
  EXPECT_EQ(error.rfind("exit status ", 0), 0u) << error;
}

TEST(ExtractZip, SaysSoWhenThereIsNoTar) {
  TempFolder folder;
  // PATH then holds only an empty folder, so no tar program can be found.
  PathGuard path(folder.path().string());
  std::string error;
  EXPECT_FALSE(extractZip(folder / "a.zip", folder.path(), error));
  EXPECT_EQ(error, "this Linux has no bsdtar (Debian/Ubuntu: sudo apt install libarchive-tools)");
}

TEST(FindProgram, SearchesPathAndSkipsEmptyEntries) {
  TempFolder folder;
  writeFile(folder / "bin/tool", "#!/bin/sh\n");
  writeFile(folder / "plain/tool", "not executable");
  std::filesystem::permissions(folder / "bin/tool", std::filesystem::perms::owner_all);
  {
    // The doubled colon leaves an empty entry between the two folders. The plain folder comes
    // first and holds a tool that is not executable, so the match must come from bin.
    PathGuard path((folder / "plain").string() + "::" + (folder / "bin").string());
    EXPECT_EQ(findProgram("tool"), folder / "bin/tool");
    EXPECT_EQ(findProgram("missing"), std::filesystem::path());
    // A name that contains a slash is not looked up in PATH.
    EXPECT_EQ(findProgram("bin/tool"), std::filesystem::path());
  }
}

TEST(IsFileInUse, SeesRunningProgramsAndOpenFiles) {
  TempFolder folder;
  EXPECT_FALSE(isFileInUse(folder / "missing"));

  // A copy of sleep that runs is in use, and so is a file another process holds open; once the
  // processes have ended neither is.
  std::filesystem::copy_file("/bin/sleep", folder / "running-sleep");
  std::filesystem::permissions(folder / "running-sleep", std::filesystem::perms::owner_all);
  writeFile(folder / "held.txt", "data");
  EXPECT_FALSE(isFileInUse(folder / "running-sleep"));
  EXPECT_FALSE(isFileInUse(folder / "held.txt"));

  ChildOptions runs;
  runs.program = folder / "running-sleep";
  runs.arguments = {"30"};
  ChildOptions holds;
  holds.program = kShell;
  // The held file is passed as $0. The shell opens it on descriptor 3, then exec replaces the
  // shell with sleep, which keeps that descriptor open.
  holds.arguments = {"-c", "exec 3<\"$0\"; exec sleep 30", (folder / "held.txt").string()};
  ChildProcess runner;
  ChildProcess holder;
  std::string error;
  ASSERT_TRUE(runner.start(runs, error)) << error;
  ASSERT_TRUE(holder.start(holds, error)) << error;
  bool sawBoth = false;
  // Up to 200 tries of 20 ms give the children about four seconds to load and open the file.
  for (int i = 0; i < 200 && !sawBoth; ++i) {
    sawBoth = isFileInUse(folder / "running-sleep") && isFileInUse(folder / "held.txt");
    if (!sawBoth) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(sawBoth);
  runner.kill();
  holder.kill();
  runner.wait();
  holder.wait();
  // Once both children are killed and reaped, nothing holds either file.
  EXPECT_FALSE(isFileInUse(folder / "running-sleep"));
  EXPECT_FALSE(isFileInUse(folder / "held.txt"));
}

}  // namespace
}  // namespace tovrik::launcher
