// The Windows rules of the system's words that tests check directly: filling in the names Windows'
// messages leave open, and the Windows error that stands for a C library code.
#pragma once

#include <string>
#include <string_view>

namespace tovrik::launcher::windows {

// The message with every insert ("%1" to "%99", with or without a "!format!" after it) replaced
// by `subject`, or by "this file" when `subject` is empty; a sentence that now begins with the
// filler gets a capital letter. "%%" stays a percent sign; other text is kept as it is.
std::string fillInserts(std::string_view message, std::string_view subject);

// The Windows error for a C library error number as Windows' own calls would report that
// failure (EACCES: ERROR_ACCESS_DENIED, ENOSPC: ERROR_DISK_FULL, ...); 0 when there is none.
unsigned long windowsErrorForErrno(int number);

}  // namespace tovrik::launcher::windows
