// The text forms of Windows paths, whose names are UTF-16 that nothing checks: the shown form
// puts U+FFFD where a lone surrogate stands, the naming form refuses such a name, and neither
// throws.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/text.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// One UTF-16 unit from the high surrogate range with no partner; kLoneLow is its low counterpart.
const std::wstring kLoneHigh(1, static_cast<wchar_t>(0xD800));
const std::wstring kLoneLow(1, static_cast<wchar_t>(0xDC00));

// A low unit followed by a high one is not a pair, so the second case shows two replacements; the
// third has the lone unit in a folder name, not in the file name.
TEST(WindowsPathText, ALoneSurrogateIsShownAsAReplacementAndRefusedAsAName) {
  const struct {
    fs::path path;
    std::string shown;
  } cases[] = {
      {fs::path(L"C:\\Downloads\\disc" + kLoneHigh + L".iso"), "C:\\Downloads\\disc\xEF\xBF\xBD.iso"},
      {fs::path(L"C:\\Downloads\\" + kLoneLow + kLoneHigh), "C:\\Downloads\\\xEF\xBF\xBD\xEF\xBF\xBD"},
      {fs::path(L"D:\\tovrik" + kLoneHigh + L"\\game.gcz"), "D:\\tovrik\xEF\xBF\xBD\\game.gcz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(pathText(c.path), c.shown);
    EXPECT_NE(quotedPath(c.path).find("\xEF\xBF\xBD"), std::string::npos);
    // The preset value shows that a refused name leaves the output text untouched.
    std::string text = "unchanged";
    std::string error;
    EXPECT_FALSE(exactPathText(c.path, text, error));
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(error, "The path " + c.shown +
                         " holds a character that is not valid Unicode (shown as \xEF\xBF\xBD), so the launcher can't "
                         "use it. Rename the file or folder, then try again.");
    // The shown form names another file.
    EXPECT_NE(pathFromText(pathText(c.path)), c.path);
  }
}

// The names include a character beyond U+FFFF (a surrogate pair in UTF-16) and a relative path.
// For each one, the exact form must equal the shown form and must turn back into the same path.
TEST(WindowsPathText, ANameUtf8CanCarryGoesThereAndBackExactly) {
  for (const fs::path& path : {fs::path(L"C:\\Spiele \u2013 \u00DCbersicht\\\u30C7\u30A3\u30B9\u30AF.iso"),
                               fs::path(L"C:\\Games\\\U0001F3AE\\corvel-launcher.exe"), fs::path(L"relative\\x")}) {
    std::string text;
    std::string error;
    ASSERT_TRUE(exactPathText(path, text, error)) << error;
    EXPECT_EQ(text, pathText(path));
    EXPECT_EQ(pathFromText(text), path);
  }
}

// Each byte that cannot start or continue a sequence becomes one replacement. The three bytes of
// an encoded surrogate give three, as in utf_test; valid UTF-8 such as "\xC3\xA9" decodes
// normally.
TEST(WindowsPathText, TextThatIsNoUtf8BecomesAPathWithReplacements) {
  EXPECT_EQ(pathFromText("C:\\disc\xFF.iso"), fs::path(L"C:\\disc\uFFFD.iso"));
  EXPECT_EQ(pathFromText("C:\\\xED\xA0\x80"), fs::path(L"C:\\\uFFFD\uFFFD\uFFFD"));
  EXPECT_EQ(pathFromText("C:\\caf\xC3\xA9"), fs::path(L"C:\\caf\u00E9"));
}

}  // namespace
}  // namespace tovrik::launcher
