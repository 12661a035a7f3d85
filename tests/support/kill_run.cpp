/*
 * Checks that a run with an armed kill point died at it: runKilledAt sets the kill variable on the
 * request, runs it and hands the result to diedAt, which looks for the printed kill line together
 * with a SIGKILL exit and no timeout.
 */
#include "support/kill_run.h"

namespace tovrik::testing {

namespace {

// runProgram reports a child ended by a signal as 128 + the signal's number.
constexpr int kEndedBySigkill = 128 + 9;

}  // namespace

::testing::AssertionResult diedAt(const RunResult& run, const std::string& point) {
  // A "#N" count is cut off, so "copy#2" gives "copy"; a point without '#' keeps its whole name.
  const std::string name = point.substr(0, point.rfind('#'));
  const std::string line = "kill point: " + name + "\n";
  const size_t at = run.out.find(line);
  // The line counts only at the start of the output or right after a newline, not inside some
  // other line.
  const bool printed = at != std::string::npos && (at == 0 || run.out[at - 1] == '\n');
  if (printed && run.exitCode == kEndedBySigkill && !run.timedOut) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected a kill at " << point << ", got exit code " << run.exitCode
                                       << (run.timedOut ? " (timed out)" : "") << "\n--- stdout:\n"
                                       << run.out << "--- stderr:\n"
                                       << run.err;
}

::testing::AssertionResult runKilledAt(RunRequest request, const std::string& point, RunResult* run) {
  request.environment[kKillAtVariable] = point;
  const RunResult result = runProgram(request);
  if (run != nullptr) *run = result;
  return diedAt(result, point);
}

}  // namespace tovrik::testing
