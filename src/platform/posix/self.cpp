#include "platform/self.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/file_io.h"

namespace tovrik::launcher {

std::filesystem::path runningExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path;
}

long currentProcessId() { return static_cast<long>(::getpid()); }

bool processIsRunning(long processId) {
  if (processId <= 0 || static_cast<long>(static_cast<pid_t>(processId)) != processId) return false;
  // A process owned by someone else answers "not permitted", and is there all the same.
  if (::kill(static_cast<pid_t>(processId), 0) != 0 && errno != EPERM) return false;
  // A zombie still answers to kill() but has ended: its state letter, after the command name in
  // parentheses, is Z (or X while it is being reaped).
  std::string line;
  std::error_code error;
  if (!readWholeFile("/proc/" + std::to_string(processId) + "/stat", 4096, LinkRule::Refuse, line, error)) return true;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return true;
  const char state = line[close + 2];
  return state != 'Z' && state != 'X';
}

void exitProcess(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

void endProcessAbruptly() {
  ::kill(::getpid(), SIGKILL);
  std::_Exit(137);
}

}  // namespace tovrik::launcher
