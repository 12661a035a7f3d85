// Paths in messages: shortened in their middle beyond the limit, never splitting a character.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"

namespace tovrik::launcher {
namespace {

// The number of characters (UTF-8 code points) of a text.
std::size_t characters(const std::string& text) {
  // A byte counts as a new character unless it is a UTF-8 continuation byte (10xxxxxx): "\xD0\xAF"
  // has D0, which counts, and AF, which does not, so it is one character.
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// A bare literal, so it joins the string literals next to it, as in "abc" ELLIPSIS "fg"; it counts
// as one character toward the limit.
#define ELLIPSIS "\xE2\x80\xA6"

// The ellipsis takes one place of the limit and the start gets the odd one: with limit 6, five
// characters remain, split 3 and 2 ("abc…fg"); with limit 5, four remain, split 2 and 2. With the
// five two-byte letters and limit 4, the split is 2 and 1, counted in characters, not bytes.
TEST(ShortenedInMiddle, KeepsTheStartAndTheEndAroundOneEllipsis) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t limit;
    std::string shortened;
  };
  const std::string cyrillic = "\xD0\xAF";  // one character in two bytes
  const Case cases[] = {
      {"within the limit", "abcdef", 6, "abcdef"},
      {"one over", "abcdefg", 6, "abc" ELLIPSIS "fg"},
      {"odd limit", "abcdefghij", 5, "ab" ELLIPSIS "ij"},
      {"two-byte letters are counted once", cyrillic + cyrillic + cyrillic + cyrillic + cyrillic, 4,
       cyrillic + cyrillic + ELLIPSIS + cyrillic},
      {"a character is never split", "a" + cyrillic + "bcd" + cyrillic + "e", 4, "a" + cyrillic + ELLIPSIS "e"},
      {"empty", "", 3, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortenedInMiddle(c.text, c.limit), c.shortened) << c.what;
  }
}

// Four hundred folders push the path well past kMessagePathLimit, so the shown form must come out
// exactly at the limit, in characters.
TEST(ShortenedInMiddle, AVeryLongPathKeepsItsDriveAndItsFileName) {
  std::filesystem::path path = "/home/player";
  for (int i = 0; i < 400; ++i) path /= "folder" + std::to_string(i);
  path /= "w_map.bti";
  const std::string shown = pathForMessage(path);
  EXPECT_EQ(characters(shown), kMessagePathLimit);
  // The empty last part adds a trailing separator, so the expected start uses whatever separator
  // the system writes.
  const std::string start = pathText(std::filesystem::path("/home/player") / "folder0" / "");
  // Dropping the "x" leaves the system's separator followed by the file name.
  const std::string end = pathText(std::filesystem::path("x") / "w_map.bti").substr(1);
  EXPECT_EQ(shown.rfind(start, 0), 0u) << shown;
  EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << shown;
  EXPECT_NE(shown.find(ELLIPSIS), std::string::npos);
  // quotedPath is expected to be the shown form in double quotes, with each backslash doubled.
  std::string quoted = "\"";
  for (const char c : shown) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_EQ(quotedPath(path), quoted + "\"");
  EXPECT_EQ(pathForMessage("/home/player/short.iso"), "/home/player/short.iso");
}

}  // namespace
}  // namespace tovrik::launcher
