// The parts of the child-process service that every system shares: a captured run within its
// limits and the hand-over to another program, both built on ChildProcess.
#include <algorithm>
#include <thread>

#include "platform/process.h"
#include "platform/self.h"

namespace tovrik::launcher {
namespace {

// "30 seconds", "1 second", "1500 milliseconds".
std::string durationText(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  // Whole seconds get second wording: 30000 gives "30 seconds", 1500 gives "1500 milliseconds", 0
  // gives "0 seconds".
  if (ms % 1000 != 0) return std::to_string(ms) + " milliseconds";
  return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

// "16 MiB", "64 KiB", "100 bytes".
std::string sizeText(size_t bytes) {
  // Only exact multiples take a larger unit: 65536 gives "64 KiB", 1536 gives "1536 bytes".
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

bool runCaptured(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& workingFolder, std::string& output, std::string& error) {
  return runCaptured(program, arguments, workingFolder, output, error, CaptureLimits{});
}

bool runCaptured(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& workingFolder, std::string& output, std::string& error,
                 const CaptureLimits& limits) {
  ChildOptions options;
  options.program = program;
  options.arguments = arguments;
  options.workingFolder = workingFolder;
  options.output = StreamMode::Capture;
  ChildProcess child;
  if (!child.start(options, error)) return false;
  output.clear();

  using Clock = std::chrono::steady_clock;
  // A zero or negative limit means no time limit; the deadline is then computed but never used.
  const bool timed = limits.timeLimit.count() > 0;
  const Clock::time_point deadline = Clock::now() + limits.timeLimit;
  const std::string tooLong = "no answer within " + durationText(limits.timeLimit) + "; it was stopped";
  std::string stopped;  // why the child was stopped, empty while it is not
  const bool watched = static_cast<bool>(limits.watch);
  Clock::time_point nextWatch = Clock::now() + limits.watchEvery;
  // The watch runs at most once per watchEvery; a non-empty answer becomes the stop reason.
  const auto watchSaysStop = [&] {
    if (!watched || Clock::now() < nextWatch) return false;
    nextWatch = Clock::now() + limits.watchEvery;
    stopped = limits.watch();
    return !stopped.empty();
  };
  for (;;) {
    std::chrono::milliseconds wait(-1);
    if (timed) {
      // Rounding up keeps 0.4 ms left from becoming a zero wait before the deadline has passed.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        stopped = tooLong;
        break;
      }
      wait = left;
    }
    if (watched) {
      const auto untilWatch = std::chrono::ceil<std::chrono::milliseconds>(nextWatch - Clock::now());
      // The wait ends no later than the next watch and is never below 1 ms, even when the watch is
      // already due.
      wait = std::max(std::chrono::milliseconds(1),
                      wait.count() < 0 ? untilWatch : std::min(wait, untilWatch));
    }
    if (!child.readOutput(output, wait)) break;
    if (limits.maxOutputBytes > 0 && output.size() > limits.maxOutputBytes) {
      // The output is cut to exactly the limit before the child is stopped.
      output.resize(limits.maxOutputBytes);
      stopped = "more than " + sizeText(limits.maxOutputBytes) + " of output; it was stopped";
      break;
    }
    if (watchSaysStop()) break;
  }
  // A child may close its output and still not end; the time limit and the watch cover the wait
  // as well.
  while (stopped.empty() && (timed || watched) && !child.poll()) {
    if (timed && Clock::now() >= deadline) {
      stopped = tooLong;
      break;
    }
    if (watchSaysStop()) break;
    // The end is polled every 10 ms until the deadline or the watch stops it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!stopped.empty()) {
    // Killing is followed by wait so the child has ended before the error is returned.
    child.kill();
    child.wait();
    error = stopped;
    return false;
  }
  const int code = child.wait();
  if (code != 0) {
    // The cast prints a negative status as unsigned, e.g. -1 as 4294967295 with a 32-bit unsigned.
    error = "exit status " + std::to_string(static_cast<unsigned>(code));
    return false;
  }
  return true;
}

void startAndExit(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  ChildOptions options;
  options.program = program;
  options.arguments = arguments;
  // The program starts in its own folder.
  options.workingFolder = program.parent_path();
  options.endWithLauncher = false;  // the new program takes over from the launcher
  options.noConsoleOfItsOwn = true;
  ChildProcess child;
  std::string error;
  // When the start fails the launcher stays open and keeps running; only a started program makes
  // it exit with status 0.
  if (!child.start(options, error)) return;
  exitProcess(0);
}

}  // namespace tovrik::launcher
