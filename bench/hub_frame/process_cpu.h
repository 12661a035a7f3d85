// The CPU time this process has used so far, every thread counted (the software renderer's
// threads too): std::clock() gives it on Linux, but wall time on Windows.
#pragma once

namespace tovrik::bench {

double processCpuMilliseconds();

}  // namespace tovrik::bench
