// The launcher's entry: the argument loop, the launcher folder, then the start-up decision.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>

namespace tovrik::launcher {

// Runs the launcher with UTF-8 arguments and returns its exit code.
int launcherMain(int argc, char** argv);

// The launcher's own executable: CORVEL_EXECUTABLE_PATH, else TOVRIK_EXECUTABLE_PATH, else the
// running executable; an empty path when none is known.
std::filesystem::path launcherExecutablePath();

// The folder of that executable, or the current folder when there is none or the path is a bare
// file name.
std::filesystem::path findLauncherFolder();

// The last-resort handler around `body`: an escaped standard exception is written to `errors`
// and, unless TOVRIK_TEST_HIDDEN says otherwise, shown in a message box; the result is then 1.
int runWithLastResort(const std::function<int()>& body, std::ostream& errors);

}  // namespace tovrik::launcher
