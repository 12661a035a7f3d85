// The launcher's whole environment, for rules that look at every variable (the test-run check).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovrik::launcher {

// One variable's value in UTF-8 (Windows: read in its wide form, so that no character is lost to
// the ANSI code page), or none when it is not set.
std::optional<std::string> environmentVariable(const char* name);

// Every variable as name and value, in the order the system keeps them.
std::vector<std::pair<std::string, std::string>> environmentVariables();

}  // namespace tovrik::launcher
