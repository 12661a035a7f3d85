#include <stdexcept>

#include "support/file_size_limit.h"

namespace tovrik::testing {

// Windows limits no process's file sizes, so the tests that need a refused write are Linux's (their
// names end in Posix).
struct FileSizeLimit::Before {};

FileSizeLimit::FileSizeLimit(std::uint64_t) {
  throw std::runtime_error("Windows has no limit on the size of a process's files");
}

FileSizeLimit::~FileSizeLimit() = default;

}  // namespace tovrik::testing
