// Sets environment variables for one test and puts the old values back afterwards.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "support/system.h"

namespace tovrik::testing {

class EnvironmentGuard {
 public:
  EnvironmentGuard() = default;
  EnvironmentGuard(std::initializer_list<std::pair<const std::string, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) set(name, value);
  }
  ~EnvironmentGuard() {
    for (const auto& [name, old] : saved_) setEnvironmentVariable(name, old);
  }
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

  // A value sets the variable; no value removes it.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) saved_[name] = environmentVariable(name);
    setEnvironmentVariable(name, value);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace tovrik::testing
