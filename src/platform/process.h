// Child processes: run a program hidden with its output captured, unpack a zip with the system's
// tar, hand over to another program, and a general owned child for callers that poll or wait.
// Children always receive an argument vector; no shell ever sees an argument.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrik::launcher {

// The Windows command line for a program and its arguments: every piece quoted, a double quote
// inside a piece escaped with a backslash, and each run of backslashes that stands before a quote
// (the closing one included) doubled, so that the child's parser gives every argument back as it
// was. The program's path goes as its own UTF-16 units (on Linux, where only the tests build one,
// its bytes must be UTF-8); no value when an argument is not valid UTF-8, which would reach the
// child changed. The Windows build hands this to CreateProcess.
std::optional<std::u16string> buildCommandLine(const std::filesystem::path& program,
                                               const std::vector<std::string>& arguments);

// Runs the program with the arguments in the working folder, its standard output captured into
// `output` (in 4096-byte reads) and its standard input and error shared with the launcher. True
// when it started and ended with exit code 0; otherwise false with `error` set to
// "could not start <program>" or "exit status <code>". `output` is left as it was when the
// program could not start.
// The child ends with the launcher (see ChildOptions::endWithLauncher).
bool runCaptured(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& workingFolder, std::string& output, std::string& error);

// Bounds for a captured run of a program the launcher does not control.
struct CaptureLimits {
  CaptureLimits() = default;
  CaptureLimits(std::chrono::milliseconds time, size_t outputBytes) : timeLimit(time), maxOutputBytes(outputBytes) {}

  std::chrono::milliseconds timeLimit{0};  // 0: no limit
  size_t maxOutputBytes = 0;               // 0: no limit
  // Asked every `watchEvery` while the child runs (what it writes to the disk, say): a non-empty
  // answer stops the child, and becomes `error`.
  std::function<std::string()> watch;
  std::chrono::milliseconds watchEvery{200};
};

// runCaptured within limits: a child still running when the time limit passes, one whose output
// grows beyond the cap, or one the watch stops, is killed and waited for. `error` then says
// "no answer within <time>; it was stopped", "more than <size> of output; it was stopped" or the
// watch's answer, and `output` holds what was read (at most the cap).
bool runCaptured(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& workingFolder, std::string& output, std::string& error,
                 const CaptureLimits& limits);

// Unpacks a zip archive into the destination folder with the system's tar (bsdtar on Linux),
// within the limits given (a watch over what it has written, for one).
bool extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                std::string& error, const CaptureLimits& limits = {});

// The first executable regular file of that name in the folders of PATH, or an empty path. Empty
// entries (which would mean the current folder) are skipped.
std::filesystem::path findProgram(const std::string& name);

// The tar program extractZip uses, or an empty path when the system has none.
std::filesystem::path systemTarProgram();

// The system's own curl: curl.exe in the Windows system folder, curl from PATH on Linux. An empty
// path when there is none, with `error` set to "no system folder" (Linux: PATH names no folder)
// or "curl.exe is not available".
std::filesystem::path systemCurlProgram(std::string& error);

// Starts the program (working folder: its own folder) and ends the launcher with exit code 0.
// Returns only when the start failed, and then reports nothing.
void startAndExit(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// What a started child does with one of its standard streams.
enum class StreamMode {
  Inherit,  // shares the launcher's stream
  Discard,  // connected to the null device
  Capture,  // standard output only: read through ChildProcess::readOutput
};

// The longest folder a child can be started in (its current folder), in the characters the system
// counts (UTF-16 units on Windows: MAX_PATH less the terminator and the backslash the system puts
// after the folder, so 258); none where the system sets no such limit.
std::optional<std::size_t> longestWorkingFolder();

struct ChildOptions {
  std::filesystem::path program;        // run as given; the search path is not consulted
  std::vector<std::string> arguments;   // without the program itself
  std::filesystem::path workingFolder;  // empty: the launcher's current folder
  StreamMode input = StreamMode::Inherit;
  StreamMode output = StreamMode::Inherit;
  StreamMode errors = StreamMode::Inherit;
  // The child is ended when the launcher ends, however it ends, and so is every program it
  // started (a converter behind a wrapper script). Linux: the child leads a process group of its
  // own, which a guard process kills once the launcher is gone (posix/child_guard.h); Windows: the
  // child belongs to the launcher's job. The thread that started the child may end before it.
  // Off only for a child the launcher hands over to, such as the game it starts and waits for, a
  // new launcher it ends itself for, or a browser.
  bool endWithLauncher = true;
  // Windows: the child's window starts hidden (the game under TOVRIK_TEST_HIDDEN). Linux has no
  // such request.
  bool hideWindow = false;
  // Windows: a console program started while the launcher has no console gets none either,
  // instead of a console window of its own (a new launcher, which would only close it again).
  bool noConsoleOfItsOwn = false;
};

// A started child process. Destroying the object does not end the child; it only releases the
// launcher's handles (and reaps the child if it has already ended). On Linux, once a child that
// ends with the launcher is seen to have ended, what it started and left running ends too.
class ChildProcess {
 public:
  ChildProcess();
  ~ChildProcess();
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the child. On failure `error` holds "could not start <program>" and `systemCode` (when
  // given) the system's error code.
  bool start(const ChildOptions& options, std::string& error, int* systemCode = nullptr);

  bool running() const;

  // Reads captured output that arrives within `timeout`, appending it to `output`. Returns false
  // once the child has closed its standard output (or none is captured).
  bool readOutput(std::string& output, std::chrono::milliseconds timeout);

  // The exit code when the child has ended, without waiting.
  std::optional<int> poll();

  // Waits without a time limit and returns the exit code.
  int wait();

  // Ends the child at once. On Linux a child that ends with the launcher takes the programs it
  // started with it; on Windows those stay in the launcher's job until the launcher ends.
  void kill();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The exit code the launcher reports for a child: its own code, or 128 plus the signal number for
// a child ended by a signal (the shell's convention).
int exitCodeFromStatus(int waitStatus);

}  // namespace tovrik::launcher
