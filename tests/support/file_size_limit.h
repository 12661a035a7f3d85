// A write the system refuses part-way, as a full disk refuses it, without a full disk: the
// process's own limit on the size of the files it writes (Linux's RLIMIT_FSIZE). A write past the
// limit fails with "File too large" (EFBIG) and leaves the bytes before it, as ENOSPC does.
#pragma once

#include <cstdint>
#include <memory>

namespace tovrik::testing {

// Holds the limit for as long as it lives, then puts back the limit and the signal's handling it
// found. The whole process is limited: tests make only the file meant to fail larger than `bytes`.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct Before;
  std::unique_ptr<Before> before_;
};

}  // namespace tovrik::testing
