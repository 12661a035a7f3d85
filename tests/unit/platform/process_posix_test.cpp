/*
 * Runs real child processes through runCaptured and ChildProcess, with /bin/sh scripts as the
 * children. It checks output capture, exit status text, argument passing, the working folder, time
 * limits, output caps and watch callbacks. Several tests make the shell write its own id or a
 * grandchild's id to a file through a .part rename, then read it with waitForPidFile to check
 * afterwards that the process really ended. Other tests cover start failures and their errno,
 * whether children outlive a killed launcher, zip extraction through bsdtar, findProgram over PATH
 * and isFileInUse.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/process_state.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// The shell here is only the test's stand-in child; the launcher never runs one itself.
const std::filesystem::path kShell = "/bin/sh";

TEST(RunCaptured, CollectsOutputAndReportsTheExitStatus) {
  std::string output = "old";
  std::string error;
  // A successful run with no output must still replace output's earlier contents and leave error
  // empty.
  EXPECT_TRUE(runCaptured(kShell, {"-c", "true"}, {}, output, error));
  EXPECT_EQ(output, "");
  EXPECT_EQ(error, "");

  // A nonzero exit returns false yet keeps what the child printed; the error names the status.
  EXPECT_FALSE(runCaptured(kShell, {"-c", "printf 'half\\n'; exit 2"}, {}, output, error));
  EXPECT_EQ(output, "half\n");
  EXPECT_EQ(error, "exit status 2");
}

TEST(RunCaptured, MissingProgramLeavesTheOutputAlone) {
  std::string output = "untouched";
  std::string error;
  // When the program cannot start, output keeps its earlier value and error says the start failed.
  EXPECT_FALSE(runCaptured("/no/such/program", {}, {}, output, error));
  EXPECT_EQ(error, "could not start /no/such/program");
  EXPECT_EQ(output, "untouched");
}

TEST(RunCaptured, ArgumentsReachTheChildByteForByte) {
  // Each argument holds characters that a shell or a quoting layer would alter: empty, spaces, a
  // trailing backslash, quotes, substitutions, a newline, bytes that are not UTF-8, a command
  // separator and a glob.
  const std::vector<std::string> odd = {"",         "a b",          "trailing\\", "quo\"te", "$HOME `id` $(id)",
                                        "line\nbreak", "\xFF\xFEnot utf-8", "; rm -rf /", "*"};
  // The third element, sh, becomes $0 for the -c script, so "$@" holds exactly the odd arguments,
  // each printed with a bar after it.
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
  // 200000 bytes is more than a Linux pipe buffer holds, so the capture has to keep reading while
  // the child still writes.
  ASSERT_TRUE(runCaptured(kShell, {"-c", "pwd; head -c 200000 /dev/zero"}, folder.path(), output, error));
  // The expected first line uses the canonical form of the folder, and the size check allows
  // exactly 200000 bytes after it.
  const std::string expectedFolder = std::filesystem::canonical(folder.path()).string() + "\n";
  ASSERT_EQ(output.size(), expectedFolder.size() + 200000);
  EXPECT_EQ(output.substr(0, expectedFolder.size()), expectedFolder);
}

TEST(RunCaptured, SignalEndsCountAsFailures) {
  std::string output;
  std::string error;
  // The shell kills itself with SIGKILL, and the failure is reported as status 137, which is 128
  // plus signal 9.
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
  // poll has no value while the child still runs.
  EXPECT_FALSE(child.poll().has_value());
  child.kill();
  // wait returns 137 for a child ended by SIGKILL, the same 128-plus-signal form that runCaptured
  // reports.
  EXPECT_EQ(child.wait(), 137);
  EXPECT_FALSE(child.running());
}

bool processEnded(long pid) { return !tovrik::testing::processRuns(pid); }

// Reads the id the shell wrote to file, through the support helper; callers treat a result of zero
// or less as no id.
long waitForPidFile(const std::filesystem::path& file) { return tovrik::testing::waitForIdFile(file.string()); }

// A shell that writes its process id into the file named by its first argument, then runs the
// rest of the script as that same process.
std::vector<std::string> shellWithPid(const std::filesystem::path& pidFile, const std::string& script) {
  // The id goes to pidFile.part and is then renamed, so a reader never sees a half-written file.
  // $0 is the pidFile argument because it follows the script.
  return {"-c", "echo $$ >\"$0.part\" && mv \"$0.part\" \"$0\"; " + script, pidFile.string()};
}

// A shell that starts a long sleep of its own, writes that grandchild's id into the file named by
// its first argument, then runs the rest of the script.
std::vector<std::string> shellWithGrandchild(const std::filesystem::path& pidFile, const std::string& script) {
  // $! is the id of the background sleep, not of the shell, and that sleep keeps running while the
  // script goes on.
  return {"-c", "sleep 60 & echo $! >\"$0.part\" && mv \"$0.part\" \"$0\"; " + script, pidFile.string()};
}

TEST(RunCapturedWithLimits, StopsAChildThatDoesNotEndOrPrintsTooMuch) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    std::string script;
    CaptureLimits limits;
    std::string error;
    size_t outputSize;
  };
  // The floods case has a time limit of 0 yet expects the byte-cap message, so a zero time limit
  // must not stop the child. The messages show the formatting: 1000 ms reads as 1 second, 1500 ms
  // stays in milliseconds, 65536 bytes reads as 64 KiB and 100000 stays in bytes. npos as the size
  // leaves the amount printed unchecked.
  const std::vector<Case> cases = {
      {"silent", "exec sleep 30", {milliseconds(1000), 0}, "no answer within 1 second; it was stopped", 0},
      {"closes its output and stays", "exec >&-; exec sleep 30", {milliseconds(1000), 0},
       "no answer within 1 second; it was stopped", 0},
      {"prints without end", "while :; do echo tick; sleep 0.05; done", {milliseconds(1500), 0},
       "no answer within 1500 milliseconds; it was stopped", std::string::npos},
      {"floods", "exec cat /dev/zero", {milliseconds(0), 65536}, "more than 64 KiB of output; it was stopped",
       65536},
      {"floods slowly", "exec cat /dev/zero", {milliseconds(20000), 100000},
       "more than 100000 bytes of output; it was stopped", 100000},
  };
  // The end of output alone does not end the wait: the case that closes its output still runs into
  // the time limit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::string output;
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    // The shell records its id before the script runs. With exec that id belongs to the sleep or
    // cat it becomes, so the check below learns whether the stopped process itself is gone.
    EXPECT_FALSE(runCaptured(kShell, shellWithPid(folder / "pid", c.script), {}, output, error, c.limits));
    // Ten seconds is well above every case's time limit, so a child that was stopped late, or
    // never, shows up here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(error, c.error);
    if (c.outputSize != std::string::npos) {
      EXPECT_EQ(output.size(), c.outputSize);
    }
    const long pid = waitForPidFile(folder / "pid");
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(processEnded(pid)) << "the child was left running";
  }
}

TEST(RunCapturedWithLimits, TheWatchStopsAChildWhenItAnswers) {
  TempFolder folder;
  CaptureLimits limits;
  // The watch returns an empty string while nothing is wrong. The text it returns once the file
  // exists is expected back as runCaptured's error.
  limits.watchEvery = std::chrono::milliseconds(50);
  // The child keeps running; the watch stops it once it has made its file.
  limits.watch = [&] { return std::filesystem::exists(folder.path() / "made") ? std::string("it made its file") : std::string(); };
  std::string output;
  std::string error;
  const auto started = std::chrono::steady_clock::now();
  // The working folder is the temp folder, so the relative touch made creates the file the watch
  // looks for.
  EXPECT_FALSE(runCaptured(kShell, shellWithPid(folder / "pid", "touch made; exec sleep 30"), folder.path(), output,
                           error,
                           limits));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(error, "it made its file");
  const long pid = waitForPidFile(folder / "pid");
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(processEnded(pid)) << "the child was left running";
}

TEST(RunCapturedWithLimits, ChildrenWithinTheLimitsRunAsUsual) {
  // Ten seconds and a 16-byte cap; the first script prints exactly 16 bytes.
  const CaptureLimits limits{std::chrono::milliseconds(10000), 16};
  std::string output;
  std::string error;
  EXPECT_TRUE(runCaptured(kShell, {"-c", "printf 0123456789abcdef"}, {}, output, error, limits)) << error;
  EXPECT_EQ(output, "0123456789abcdef");  // exactly the cap is still fine
  // Within the limits, a nonzero exit gives the usual status error, not a limit message.
  EXPECT_FALSE(runCaptured(kShell, {"-c", "printf 'half\n'; exit 2"}, {}, output, error, limits));
  EXPECT_EQ(output, "half\n");
  EXPECT_EQ(error, "exit status 2");
}

TEST(ChildProcess, StartFailuresNameTheProgramAndTheSystemsReason) {
  TempFolder folder;
  writeFile(folder / "not-executable", "#!/bin/sh\n");
  struct Case {
    const char* what;
    std::filesystem::path program;
    std::filesystem::path workingFolder;
    int systemCode;
  };
  const std::vector<Case> cases = {
      {"missing program", folder / "missing", {}, ENOENT},
      {"not executable", folder / "not-executable", {}, EACCES},
      {"missing working folder", "/bin/true", folder / "no-such-folder", ENOENT},
  };
  // Both endWithLauncher settings must report the same message and the same system code.
  for (const bool endWithLauncher : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (endWithLauncher ? ", ends with the launcher" : ", handed over"));
      ChildOptions options;
      options.program = c.program;
      options.workingFolder = c.workingFolder;
      options.endWithLauncher = endWithLauncher;
      ChildProcess child;
      std::string error;
      // systemCode receives the errno of the failed start: ENOENT for a missing program or working
      // folder, EACCES for a file without execute permission.
      int systemCode = 0;
      EXPECT_FALSE(child.start(options, error, &systemCode));
      EXPECT_EQ(error, "could not start " + c.program.string());
      EXPECT_EQ(systemCode, c.systemCode);
      EXPECT_FALSE(child.running());
    }
  }
}

// How a stand-in launcher starts its child, and which process the test then watches.
struct StandInStart {
  const char* what;
  // Copied into ChildOptions::endWithLauncher: whether the watched process must end once the
  // launcher is killed.
  bool endWithLauncher = true;
  bool grandchild = false;       // the child starts a program of its own: that one is watched
  bool fromEndedThread = false;  // started on a thread that ended right after the start
};

// A stand-in launcher in a process of its own: it starts a long child through ChildProcess (the
// watched process's id lands in `pidFile`) and waits to be killed.
pid_t startStandInLauncher(const StandInStart& how, const std::filesystem::path& pidFile) {
  // The forked child plays the launcher and never returns from here. It exits with status 1 if the
  // start fails and otherwise pauses until it is killed.
  const pid_t launcher = ::fork();
  if (launcher != 0) return launcher;
  ChildOptions options;
  options.program = kShell;
  // With a grandchild, the shell waits on its background sleep; otherwise the shell becomes sleep
  // 60. Either way the recorded id is a sleeping process.
  options.arguments = how.grandchild ? shellWithGrandchild(pidFile, "wait") : shellWithPid(pidFile, "exec sleep 60");
  options.endWithLauncher = how.endWithLauncher;
  ChildProcess child;
  std::string error;
  bool started = false;
  if (how.fromEndedThread) {
    // The thread is joined right after start, so the child outlives the thread that started it.
    std::thread([&] { started = child.start(options, error); }).join();
  } else {
    started = child.start(options, error);
  }
  if (!started) ::_exit(1);
  for (;;) ::pause();
}

TEST(ChildProcess, EndsWithTheLauncherUnlessHandedOver) {
  const StandInStart starts[] = {
      {"ends with the launcher", true, false, false},
      {"a program the child started", true, true, false},
      {"started on a thread that has ended", true, false, true},
      {"handed over", false, false, false},
  };
  for (const StandInStart& how : starts) {
    SCOPED_TRACE(how.what);
    TempFolder folder;
    const pid_t launcher = startStandInLauncher(how, folder / "pid");
    ASSERT_GT(launcher, 0);
    const long watched = waitForPidFile(folder / "pid");
    // The thread that started it is long gone by now; the launcher is not.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // ranOn is taken before the kill, so it shows that the watched process was alive while the
    // launcher was.
    const bool ranOn = watched > 0 && tovrik::testing::processRuns(watched);
    ::kill(launcher, SIGKILL);  // as kill -9 would: nothing of the launcher runs any more
    int status = 0;
    ::waitpid(launcher, &status, 0);
    ASSERT_GT(watched, 0);
    EXPECT_TRUE(ranOn) << "it ended before the launcher";
    // A handed-over child gets half a second to show that it survives; one tied to the launcher
    // gets up to five seconds to end.
    if (how.endWithLauncher) {
      EXPECT_TRUE(tovrik::testing::processEndsWithin(watched, std::chrono::seconds(5))) << "it outlived the launcher";
    } else {
      EXPECT_FALSE(tovrik::testing::processEndsWithin(watched, std::chrono::milliseconds(500)))
          << "a handed-over child was ended";
    }
    ::kill(static_cast<pid_t>(watched), SIGKILL);
  }
}

TEST(ChildProcess, WhatAChildStartedEndsWhenItIsKilledOrHasEnded) {
  struct Case {
    const char* what;
    const char* script;  // after the grandchild has started
    // When true, the shell is killed through ChildProcess; otherwise it exits by itself with
    // status 3 while its sleep keeps running.
    bool kill;
  };
  const Case cases[] = {
      {"the child is killed", "wait", true},
      {"the child ended and left it running", "exit 3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ChildOptions options;
    options.program = kShell;
    options.arguments = shellWithGrandchild(folder / "pid", c.script);
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(options, error)) << error;
    const long grandchild = waitForPidFile(folder / "pid");
    ASSERT_GT(grandchild, 0);
    if (c.kill) {
      child.kill();
      EXPECT_EQ(child.wait(), 137);
    } else {
      EXPECT_EQ(child.wait(), 3);
    }
    // In both cases the grandchild sleep must end within five seconds of the shell's end; the kill
    // after it cleans up if it did not.
    EXPECT_TRUE(tovrik::testing::processEndsWithin(grandchild, std::chrono::seconds(5)))
        << "the child's own child was left running";
    ::kill(static_cast<pid_t>(grandchild), SIGKILL);
  }
}

TEST(ChildProcess, AChildWaitedForOnAShortLivedThreadRunsToItsEnd) {
  // A child started and waited for on a short-lived thread runs to its end.
  std::string output;
  std::string error;
  bool ok = false;
  // Both the start and the wait happen on the thread, which is joined only after runCaptured
  // returns.
  std::thread([&] { ok = runCaptured(kShell, {"-c", "sleep 0.2; printf done"}, {}, output, error); }).join();
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(output, "done");
}

// Replaces PATH for the guard's lifetime and puts the old value back on destruction.
class PathGuard {
 public:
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
  // tar's -a picks the zip format from the .zip name, and -C makes the archive hold inner relative
  // to src.
  ASSERT_TRUE(runCaptured(tar, {"-a", "-cf", (folder / "a.zip").string(), "-C", (folder / "src").string(), "inner"},
                          {}, output, error))
      << error;
  // The space in the destination name checks that the path reaches tar as a single argument.
  std::filesystem::create_directories(folder / "dest with blank");
  ASSERT_TRUE(extractZip(folder / "a.zip", folder / "dest with blank", error)) << error;
  EXPECT_EQ(readFile(folder / "dest with blank/inner/hello.txt"), "hello");

  EXPECT_FALSE(extractZip(folder / "missing.zip", folder / "dest with blank", error));
  // A missing archive still reaches tar and fails with an exit status, not with a missing-tar
  // message.
  EXPECT_EQ(error.rfind("exit status ", 0), 0u) << error;
}

TEST(ExtractZip, SaysSoWhenThereIsNoTar) {
  TempFolder folder;
  // PATH holds only the empty temp folder, so no tar program can be found.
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
    // The empty entry between the two colons must be skipped, and plain/tool is passed over
    // because it lacks execute permission.
    PathGuard path((folder / "plain").string() + "::" + (folder / "bin").string());
    EXPECT_EQ(findProgram("tool"), folder / "bin/tool");
    EXPECT_EQ(findProgram("missing"), std::filesystem::path());
    // A name that contains a separator is not searched for along PATH and gives an empty path.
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
  // Before any process starts, neither file counts as in use.
  EXPECT_FALSE(isFileInUse(folder / "running-sleep"));
  EXPECT_FALSE(isFileInUse(folder / "held.txt"));

  ChildOptions runs;
  runs.program = folder / "running-sleep";
  runs.arguments = {"30"};
  ChildOptions holds;
  holds.program = kShell;
  // The shell opens the file on descriptor 3 and then becomes sleep, which keeps that descriptor
  // open.
  holds.arguments = {"-c", "exec 3<\"$0\"; exec sleep 30", (folder / "held.txt").string()};
  ChildProcess runner;
  ChildProcess holder;
  std::string error;
  ASSERT_TRUE(runner.start(runs, error)) << error;
  ASSERT_TRUE(holder.start(holds, error)) << error;
  bool sawBoth = false;
  // Polls up to 200 times at 20 ms, about four seconds, because the children may not have started
  // or opened the file yet.
  for (int i = 0; i < 200 && !sawBoth; ++i) {
    sawBoth = isFileInUse(folder / "running-sleep") && isFileInUse(folder / "held.txt");
    if (!sawBoth) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(sawBoth);
  runner.kill();
  holder.kill();
  // Waiting reaps both children, so afterwards neither file is running or held open.
  runner.wait();
  holder.wait();
  EXPECT_FALSE(isFileInUse(folder / "running-sleep"));
  EXPECT_FALSE(isFileInUse(folder / "held.txt"));
}

}  // namespace
}  // namespace tovrik::launcher
