// The package under test (end-to-end tests): its launcher and stand-in game, sample discs, and an
// installation of the sample disc made by the package's own launcher.
//
// The plain sample disc and its installation are made once per test program, in a folder that
// lives as long as the program; every test gets its own copy of them, which it may change freely.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace tovrik::testing {

// Variables to set (a value) or remove (no value) for a run.
using Environment = std::map<std::string, std::optional<std::string>>;

// The package's launcher (corvel-launcher.exe) and its stand-in game (corvel.exe).
std::filesystem::path packageLauncher();
std::filesystem::path packageGame();

// Writes a sample disc, as `sample-disc PATH OPTIONS...` does, and returns `path`; a run that does
// not end with 0 fails the test (and goes on).
std::filesystem::path makeSampleDisc(const std::filesystem::path& path, const std::vector<std::string>& options = {});

// Runs the package's launcher as typed into a shell in `folder`, which is also its (isolated)
// home: it sees itself as "corvel-launcher.exe"; `extra` is applied on top of the environment.
RunResult runLauncherIn(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                        const Environment& extra = {});

// Puts a copy of the plain sample disc at `disc` and a copy of its installation (made with
// --extract-only by the package's launcher) in `folder`. Fails, saying why, when either could not
// be made or copied.
::testing::AssertionResult copyInstallation(const std::filesystem::path& folder, const std::filesystem::path& disc);

}  // namespace tovrik::testing
