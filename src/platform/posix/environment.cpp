/*
 * Reads the process environment on POSIX. Single variables come through getenv, with an absent one
 * given as no value, and the whole block comes from environ as name and value pairs.
 */
#include "platform/environment.h"

#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace tovrik::launcher {

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::filesystem::path> environmentPath(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::filesystem::path>(value) : std::nullopt;
}

std::vector<std::pair<std::string, std::string>> environmentVariables() {
  std::vector<std::pair<std::string, std::string>> variables;
  // Entries without '=' are skipped, and the split is at the first '=', so "A=b=c" gives name A
  // and value b=c.
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text(*entry);
    const size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    variables.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  }
  return variables;
}

}  // namespace tovrik::launcher
