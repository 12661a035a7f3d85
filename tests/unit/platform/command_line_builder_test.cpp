/*
 * Checks buildCommandLine, which joins a program and its arguments into one UTF-16 command line.
 * Every piece is put in double quotes, a quote inside gets a backslash, and backslashes are
 * doubled only where they come before a quote or the closing quote. UTF-8 arguments are turned
 * into UTF-16, and an argument that is not valid UTF-8 makes the whole line refused as an empty
 * optional.
 */
#include <gtest/gtest.h>

#include "platform/process.h"

namespace tovrik::launcher {
namespace {

// One case: a program, its arguments and the exact line expected.
struct BuilderCase {
  const char* program;
  std::vector<std::string> arguments;
  std::u16string expected;
};

TEST(BuildCommandLine, QuotesEveryPieceAndEscapesQuotesAndTheBackslashesBeforeThem) {
  const BuilderCase cases[] = {
      {"C:\\Windows\\tar.exe", {}, u"\"C:\\Windows\\tar.exe\""},
      {"C:\\Windows\\tar.exe",
       {"-xf", "C:\\dl\\a b.zip", "-C", "C:\\dest\\"},
       u"\"C:\\Windows\\tar.exe\" \"-xf\" \"C:\\dl\\a b.zip\" \"-C\" \"C:\\dest\\\\\""},
      {"C:\\odd\\", {}, u"\"C:\\odd\\\\\""},
      {"p", {""}, u"\"p\" \"\""},
      {"p", {"a\\\\"}, u"\"p\" \"a\\\\\\\\\""},
      // A quote inside gets a backslash, and the backslashes right before it are doubled; other
      // inner backslashes are copied as they are.
      {"p", {"a\\b\"c"}, u"\"p\" \"a\\b\\\"c\""},
      {"p", {"x\\\"y"}, u"\"p\" \"x\\\\\\\"y\""},
      {"p", {"\"", "\\\\\""}, u"\"p\" \"\\\"\" \"\\\\\\\\\\\"\""},
      {"p", {"gr\xC3\xBC\xC3\x9F \xF0\x9F\x8E\xAE"}, u"\"p\" \"gr\u00FC\u00DF \U0001F3AE\""},
  };
  for (const BuilderCase& c : cases) {
    // An empty optional means the input was refused.
    const auto built = buildCommandLine(c.program, c.arguments);
    ASSERT_TRUE(built.has_value()) << c.program;
    EXPECT_EQ(*built, c.expected) << c.program;
  }
}

TEST(BuildCommandLine, RefusesArgumentsThatAreNotUtf8) {
  // Each string is malformed UTF-8 in its own way.
  const std::vector<std::string> broken = {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "ok\x80"};
  for (const std::string& argument : broken) {
    // "fine" comes first, so the refusal must come from the second argument alone.
    EXPECT_FALSE(buildCommandLine("p", {"fine", argument}).has_value()) << argument;
  }
}

}  // namespace
}  // namespace tovrik::launcher
