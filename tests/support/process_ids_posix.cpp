/*
 * Gets process ids on POSIX through a shell that prints its own id with `echo $$`. endedProcessId
 * runs such a shell to its end and keeps the id, while SleepingProcess starts one that then execs
 * sleep under the same id, reads its first line, and kills and waits for it on destruction.
 */
#include "support/process_ids.h"

#include <chrono>
#include <string>

#include "platform/process.h"

namespace tovrik::testing {
namespace {

// The first line a shell prints with `echo $$` is its own id.
long idFromLine(const std::string& output) {
  const std::size_t end = output.find('\n');
  // Without a whole line the id is unknown and 0 is returned, as it also is for text stol rejects.
  if (end == std::string::npos) return 0;
  try {
    return std::stol(output.substr(0, end));
  } catch (...) {
    return 0;
  }
}

}  // namespace

long endedProcessId() {
  std::string output;
  std::string error;
  if (!launcher::runCaptured(launcher::findProgram("sh"), {"-c", "echo $$"}, {}, output, error)) return 0;
  return idFromLine(output);
}

struct SleepingProcess::Child {
  launcher::ChildProcess process;
};

SleepingProcess::SleepingProcess() : child_(std::make_unique<Child>()) {
  launcher::ChildOptions options;
  options.program = launcher::findProgram("sh");
  // exec keeps the shell's id, so the printed id is the sleeping process's own.
  options.arguments = {"-c", "echo $$; exec sleep 600"};
  options.output = launcher::StreamMode::Capture;
  std::string error;
  if (!child_->process.start(options, error)) return;
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Reads until a newline arrives, 30 seconds pass or a read fails, whichever comes first.
  while (output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline &&
         child_->process.readOutput(output, std::chrono::milliseconds(200))) {
  }
  id_ = idFromLine(output);
}

SleepingProcess::~SleepingProcess() {
  if (child_->process.running()) child_->process.kill();
  child_->process.wait();
}

}  // namespace tovrik::testing
