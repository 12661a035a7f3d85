// Kill tests: run a program with one of its kill points armed (CORVEL_LAUNCHER_TEST_KILL_AT) and
// check that it died there, as `kill -9` at that moment would have ended it. What the test then
// looks at is what a power cut or a killed process leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace tovrik::testing {

// The variable that arms a kill point: NAME, or NAME#N for its N-th time.
inline constexpr const char* kKillAtVariable = "CORVEL_LAUNCHER_TEST_KILL_AT";

// Success when the run printed "kill point: NAME" (NAME is `point` without a "#N" count) and
// ended by SIGKILL; otherwise a failure that shows the run's exit code and output.
::testing::AssertionResult diedAt(const RunResult& run, const std::string& point);

// Runs the request with the kill point armed; `run`, when given, receives the result.
::testing::AssertionResult runKilledAt(RunRequest request, const std::string& point, RunResult* run = nullptr);

}  // namespace tovrik::testing
