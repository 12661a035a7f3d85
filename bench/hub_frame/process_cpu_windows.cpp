/*
 * Adds the process's kernel and user CPU times from GetProcessTimes, turning each FILETIME's
 * 64-bit count into milliseconds; a failed query gives 0.
 */
#include "process_cpu.h"

#include <windows.h>

namespace tovrik::bench {

namespace {

double milliseconds(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  // For example, 25,000,000 units come to 2500 ms.
  return static_cast<double>(value.QuadPart) / 10000.0;  // 100-nanosecond units
}

}  // namespace

double processCpuMilliseconds() {
  FILETIME created, ended, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  return milliseconds(kernel) + milliseconds(user);
}

}  // namespace tovrik::bench
