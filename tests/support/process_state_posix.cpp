/*
 * Polls /proc every 10 milliseconds: processRuns reads a process's state letter, processEndsWithin
 * waits for it to stop running, and waitForIdFile waits for a whole first line in a file.
 */
#include "support/process_state.h"

#include <thread>

#include "support/temp_folder.h"

namespace tovrik::testing {

bool processRuns(long pid) {
  // /proc/<pid>/stat: "pid (name) S ...", where the name may hold anything up to the last ')'.
  const std::string line = readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t nameEnd = line.rfind(')');
  // Text without a ')', or ending before the state letter two characters past it, counts as not
  // running.
  if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return false;
  const char state = line[nameEnd + 2];
  return state != 'Z' && state != 'X';
}

bool processEndsWithin(long pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (processRuns(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

long waitForIdFile(const std::string& file, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = readFile(file);
    // The trailing newline shows the writer finished the line, so a partly written number is not
    // read.
    if (!text.empty() && text.back() == '\n') return std::stol(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

}  // namespace tovrik::testing
