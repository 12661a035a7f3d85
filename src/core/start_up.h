// The start-up decision and the run modes that follow the argument loop.
#pragma once

#include <filesystem>

#include "core/start_options.h"

namespace tovrik::launcher {

// Decides the run mode for the parsed options and runs it; returns the exit code.
// `argumentCount` is argc as the process received it (the hub opens only on a bare start).
int runStartUp(const StartOptions& options, const std::filesystem::path& launcherFolder, int argumentCount);

}  // namespace tovrik::launcher
