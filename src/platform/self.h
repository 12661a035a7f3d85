// The running executable.
#pragma once

#include <filesystem>

namespace tovrik::launcher {

// The path the system reports for the running executable, or an empty path when it cannot tell.
std::filesystem::path runningExecutablePath();

// The process id of the launcher.
long currentProcessId();

// Ends the process at once with the exit code, flushing the standard streams first.
[[noreturn]] void exitProcess(int code);

// Ends the process at once, as `kill -9` would: no flushing, no clean-up, no handlers.
[[noreturn]] void endProcessAbruptly();

}  // namespace tovrik::launcher
