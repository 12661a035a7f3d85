#include "platform/self.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tovrik::launcher {

std::filesystem::path runningExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path;
}

long currentProcessId() { return static_cast<long>(::getpid()); }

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
