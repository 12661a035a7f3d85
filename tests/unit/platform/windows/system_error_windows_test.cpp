#include <gtest/gtest.h>

#include <string>

#include "platform/system_error.h"

namespace tovrik::launcher {
namespace {

TEST(WindowsSystemError, TheSystemsOwnSentenceWithoutLineEndsOrElseError) {
  EXPECT_STREQ(systemName(), "Windows");
  for (const int code : {2, 5, 32}) {
    const std::string text = systemErrorText(code);
    EXPECT_NE(text, "error") << code;
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code << ": " << text;
    EXPECT_NE(text.back(), ' ') << code;
  }
  // A code the system has no text for.
  EXPECT_EQ(systemErrorText(0x2FFFFFFF), "error");
}

}  // namespace
}  // namespace tovrik::launcher
