// The running executable.
#pragma once

#include <filesystem>

namespace tovrik::launcher {

// The path the system reports for the running executable, or an empty path when it cannot tell.
std::filesystem::path runningExecutablePath();

// The process id of the launcher.
long currentProcessId();

// Whether a process with this id runs now (one that has ended but was not yet waited for does not
// count). Ids of 0 and below never run. An id may have been reused by an unrelated process since
// the one the caller remembers ended, so a true answer means "maybe still there".
bool processIsRunning(long processId);

// Ends the process at once with the exit code, flushing the standard streams first.
[[noreturn]] void exitProcess(int code);

// Ends the process at once, as `kill -9` would: no flushing, no clean-up, no handlers.
[[noreturn]] void endProcessAbruptly();

}  // namespace tovrik::launcher
