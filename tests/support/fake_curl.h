// A curl that misbehaves as a test tells it to, in place of the one the launcher would run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/environment_guard.h"

namespace tovrik::testing {

struct FakeCurl {
  bool hang = false;                         // sleeps a minute before anything else
  std::filesystem::path argumentsFile;       // when set: gets the arguments, one a line
  std::optional<std::string> body;           // when set: written to the -o path ("-": standard output)
  int exitCode = 0;
};

// From now on (for as long as `env` lives) the launcher's curl is a stand-in that does what
// `fake` says and fetches nothing. Linux: a shell script named curl, first on PATH, in `folder`;
// Windows: the suite's curl.exe stand-in of the system folder, told through its environment.
void useFakeCurl(EnvironmentGuard& env, const std::filesystem::path& folder, const FakeCurl& fake);

}  // namespace tovrik::testing
