// Checks of the launcher's failure messages shared by the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tovrik::testing {

// The message is `lead` followed by ": " and a reason of its own (the system's words), not a bare
// full stop: a failure that names a file always says why.
inline ::testing::AssertionResult saysWhyAfter(const std::string& message, const std::string& lead) {
  const std::string opening = lead + ": ";
  if (message.rfind(opening, 0) != 0) return ::testing::AssertionFailure() << "\"" << message << "\" does not start with \"" << opening << "\"";
  if (message.size() <= opening.size() + 1) return ::testing::AssertionFailure() << "no reason follows in \"" << message << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace tovrik::testing
