// The system's part of runProgram: start the program with exactly this environment, feed its
// input, collect its output and exit code. run_program_posix.cpp and run_program_windows.cpp.
#pragma once

#include <map>
#include <string>

#include "support/run_program.h"

namespace tovrik::testing {

RunResult runProgramWithEnvironment(const RunRequest& request, const std::map<std::string, std::string>& environment);

}  // namespace tovrik::testing
