// Whether a process still runs, for tests that end a launcher by force and look at what it had
// started (Linux: read from /proc). A process that ended and was not reaped (its parent gone, and
// nobody to reap it in a container) has ended all the same.
#pragma once

#include <chrono>
#include <string>

namespace tovrik::testing {

// Running: listed and neither a zombie nor dead.
bool processRuns(long pid);

// Waits up to `limit` for the process to stop running; true once it has.
bool processEndsWithin(long pid, std::chrono::milliseconds limit);

// The id a process wrote into the file (its first line, once the line is whole), waiting up to
// `limit` for it; -1 when none came.
long waitForIdFile(const std::string& file, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace tovrik::testing
