/*
 * Reads the CPU time used so far by the whole process, every thread included, from
 * CLOCK_PROCESS_CPUTIME_ID, in milliseconds.
 */
#include "process_cpu.h"

#include <ctime>

namespace tovrik::bench {

double processCpuMilliseconds() {
  timespec used{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return 1000.0 * static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e6;
}

}  // namespace tovrik::bench
