#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/installer_window.h"
#include "ui/pixel_font.h"

namespace tovrik::launcher {
namespace {

TEST(PixelFont, EveryListedCharacterHasItsOwnGlyph) {
  const std::string listed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,/\\:;-_()[]%?!\"'+=&~";
  std::set<GlyphRows> seen;
  for (const char c : listed) {
    const GlyphRows& rows = glyphFor(static_cast<unsigned char>(c));
    int bits = 0;
    for (const auto row : rows) {
      EXPECT_EQ(row & ~0x1F, 0) << c << " uses more than five columns";
      bits += __builtin_popcount(row);
    }
    EXPECT_GT(bits, 0) << c;
    EXPECT_TRUE(seen.insert(rows).second) << c << " looks like another character";
    if (c != '?') {
      EXPECT_NE(rows, glyphFor(U'?')) << c;
    }
  }
  for (const auto row : glyphFor(U' ')) EXPECT_EQ(row, 0);
  // The letter A of the design notes.
  EXPECT_EQ(glyphFor(U'A'), (GlyphRows{0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}));
}

TEST(PixelFont, LettersKeepTheirCaseAndUnknownCharactersAreQuestionMarks) {
  // Letter case matters in paths: a lower-case letter never looks like its capital.
  for (char32_t c = U'a'; c <= U'z'; ++c) EXPECT_NE(glyphFor(c), glyphFor(c - U'a' + U'A')) << static_cast<char>(c);
  for (const char32_t c : {U'é', U'Ä', U'ß', U'\t', U'\uFFFD', U'\U0001F600', U'{', U'^', U'<', U'@'}) {
    EXPECT_EQ(glyphFor(c), glyphFor(U'?')) << static_cast<unsigned>(c);
  }
  // An accented letter is one character (one "?"), and a broken byte is one too.
  EXPECT_EQ(textCharacters("caf\xC3\xA9"), (std::vector<char32_t>{U'c', U'a', U'f', U'é'}));
  EXPECT_EQ(textCharacters("a\xC3"), (std::vector<char32_t>{U'a', U'\uFFFD'}));
  EXPECT_EQ(textCharacters("\xE2\x82x"), (std::vector<char32_t>{U'\uFFFD', U'\uFFFD', U'x'}));
  EXPECT_EQ(textCharacters("\xC0\xAF"), (std::vector<char32_t>{U'\uFFFD', U'\uFFFD'}));  // overlong "/"
}

TEST(PixelFont, PixelsFollowTheGlyphBitsAndAdvanceSixFontPixels) {
  // "I" then "-" at 2 pixels per font pixel: I's top row is columns 1..3, "-" sits 12 pixels on.
  const std::vector<FontPixel> pixels = fontPixels("I-", 10, 20, 2);
  std::set<std::pair<int, int>> at;
  for (const FontPixel& p : pixels) at.insert({p.x, p.y});
  EXPECT_EQ(pixels.size(), 11u + 5u);
  for (const int column : {1, 2, 3}) EXPECT_TRUE(at.count({10 + column * 2, 20})) << column;
  EXPECT_FALSE(at.count({10, 20}));
  for (int column = 0; column < 5; ++column) EXPECT_TRUE(at.count({22 + column * 2, 26})) << column;
  EXPECT_TRUE(fontPixels("   ", 0, 0, 1).empty());
}

TEST(ShortenText, KeepsTheEndBehindThreeDots) {
  struct Case {
    std::string text;
    int width;
    int size;
    std::string expected;
  };
  const Case cases[] = {
      {"short", 100, 1, "short"},                               // 16 characters fit
      {"abcdefghij", 60, 1, "abcdefghij"},                      // exactly 10
      {"abcdefghijk", 60, 1, "...efghijk"},                     // one too many
      {"/home/user/games/disc.iso", 132, 2, "...disc.iso"},     // 11 at 2 pixels per font pixel
      {"abcdef", 18, 1, "def"},                                 // 3 or less: just the end
      {"abcdef", 5, 1, "f"},                                    // never below one character
      {"abcdef", -40, 1, "f"},
      {"ab\xC3\xA9\xC3\xA9\xC3\xA9gh", 18, 1, "\xC3\xA9gh"},   // counted in characters, cut whole
      {"abcde\xC3\xA9\xC3\xA9gh", 42, 1, "...\xC3\xA9\xC3\xA9gh"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortenText(c.text, c.width, c.size), c.expected) << c.text << " " << c.width;
}

TEST(InstallerTexts, ProgressStatusShowsPercentOrDotsAndAShortenedDetail) {
  EXPECT_EQ(installerProgressStatus(101, "", "Converting disc"), "Converting disc...");
  EXPECT_EQ(installerProgressStatus(250, "Preparing a temporary ISO", "Converting disc"),
            "Converting disc...: Preparing a temporary ISO");
  EXPECT_EQ(installerProgressStatus(0, "", "Checking disc"), "Checking disc (0%)");
  EXPECT_EQ(installerProgressStatus(42, "files/a.bin", "Extracting"), "Extracting (42%): files/a.bin");

  // The status line is drawn at 2 pixels per font pixel (12 per character). "Extracting (7%)" is
  // 15 characters: the detail gets (670 - 12 x 17) / 12 = 38 of them.
  const std::string longDetail = std::string(200, 'x') + "/last.bin";
  const std::string status = installerProgressStatus(7, longDetail, "Extracting");
  EXPECT_EQ(status, "Extracting (7%): ..." + longDetail.substr(longDetail.size() - 35));
  EXPECT_EQ(characterCount(status), 55);  // all of it within the 670 pixels of the status line
  EXPECT_LE(characterCount(status) * 12, 670);
}

TEST(InstallerTexts, CompletionMessageCarriesTheFolderTheNoteAndWhatComesNext) {
  const std::string tail =
      "\n\nFor VR, start SteamVR with your headset connected before you play. Without it the game plays on your "
      "monitor.\nIn game, F1 opens the settings; the VR tab is the last one.\nFrom now on, run corvel-launcher from "
      "this folder to play.";
  EXPECT_EQ(installerCompletionMessage("/games/PV", "", false), "Project Vantrel is installed in:\n/games/PV" + tail);
  EXPECT_EQ(installerCompletionMessage("/games/PV", "Steam hint.", true),
            "Project Vantrel is installed in:\n/games/PV\n\nSteam hint." + tail +
                "\n\nThe launcher of that folder opens next: press Play there when you're ready.");
}

}  // namespace
}  // namespace tovrik::launcher
