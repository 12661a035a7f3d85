#include "support/named_pipe.h"

#include <stdexcept>

namespace tovrik::testing {

// Windows keeps named pipes in a namespace of their own (\\.\pipe\): none can stand at a file's
// path, so the tests that need one are Linux's (their names end in Posix).
void makeNamedPipe(const std::filesystem::path& path) {
  throw std::runtime_error("Windows has no named pipe at a file path: " + path.string());
}

bool endsWithoutWaitingOn(const std::vector<std::filesystem::path>&, const std::function<void()>& work, int) {
  work();
  return true;
}

}  // namespace tovrik::testing
