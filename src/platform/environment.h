// The launcher's environment: single variables, and the whole set for rules that look at every
// variable (the test-run check).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovrik::launcher {

// One variable's value in UTF-8 (Windows: read in its wide form, so that no character is lost to
// the ANSI code page, with U+FFFD for what UTF-8 cannot carry), or none when it is not set.
std::optional<std::string> environmentVariable(const char* name);

// A variable that names a file, as a path made from its value unchanged (Windows: its UTF-16, so
// that a name UTF-8 cannot carry still names its file), or none when it is not set.
std::optional<std::filesystem::path> environmentPath(const char* name);

// The value of an environment variable, or the empty text when it is not set.
inline std::string environmentValue(const char* name) { return environmentVariable(name).value_or(std::string()); }

// True when the variable is set to a non-empty value other than "0" (the test-hook convention).
inline bool environmentFlag(const char* name) {
  const std::string value = environmentValue(name);
  return !value.empty() && value != "0";
}

// Every variable as name and value, in the order the system keeps them.
std::vector<std::pair<std::string, std::string>> environmentVariables();

// Whether any hook of an automated run is set (a non-empty CORVEL_LAUNCHER_TEST_*,
// CORVEL_LAUNCHER_SNAPSHOT* or TOVRIK_TEST_HIDDEN), so that no test can reach the player's desktop
// or Steam by forgetting to name a made-up one.
inline bool runsUnderTestHooks() {
  for (const auto& [name, value] : environmentVariables()) {
    if (value.empty()) continue;
    if (name.rfind("CORVEL_LAUNCHER_TEST_", 0) == 0 || name.rfind("CORVEL_LAUNCHER_SNAPSHOT", 0) == 0 ||
        name == "TOVRIK_TEST_HIDDEN")
      return true;
  }
  return false;
}

}  // namespace tovrik::launcher
