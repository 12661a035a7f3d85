// The launcher's whole environment, for rules that look at every variable (the test-run check).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tovrik::launcher {

// Every variable as name and value, in the order the system keeps them.
std::vector<std::pair<std::string, std::string>> environmentVariables();

}  // namespace tovrik::launcher
