// Unicode's simple case folding, on pairs of names: one name where a file system that folds case
// takes them for one, two where it keeps them apart.
#include <gtest/gtest.h>

#include <string>

#include "common/case_folding.h"

namespace tovrik::launcher {
namespace {

TEST(SimpleCaseFolding, PairsOfNamesFoldTogetherOrStayApart) {
  struct Case {
    const char* what;
    std::string first;
    std::string second;
    bool oneName;
  };
  const Case cases[] = {
      {"ASCII", "A.txt", "a.txt", true},
      {"Latin", "É.txt", "é.txt", true},
      {"Cyrillic", "Я.txt", "я.txt", true},
      {"Greek capital and small sigma", "ΟΔΟΣ", "οδοσ", true},
      {"Greek final and medial sigma", "οδος", "οδοσ", true},
      {"Kelvin sign and k", "\u212A.bin", "k.bin", true},
      {"long s and s", "ſ", "s", true},
      {"capital and small sharp s (status S)", "ẞ", "ß", true},
      {"Deseret, beyond U+FFFF", "\U00010400", "\U00010428", true},
      {"Cherokee small letters fold to capitals", "\u13A0", "\uAB70", true},
      {"full-width Latin", "Ａ", "ａ", true},
      {"folded around bytes that are not UTF-8", "É\xFF.txt", "é\xFF.txt", true},
      {"sharp s and ss (full folding only)", "ß", "ss", false},
      {"dotless i and i (Turkic only)", "ı", "i", false},
      {"dotless i and I (Turkic only)", "ı", "I", false},
      {"dotted capital I and i (Turkic only)", "İ", "i", false},
      {"precomposed and combining accents", "é", "e\u0301", false},
      {"Latin-1 bytes are not letters", "\xC9.txt", "\xE9.txt", false},
      {"different letters", "Я.txt", "Ю.txt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(simpleCaseFolded(c.first) == simpleCaseFolded(c.second), c.oneName) << c.what;
  }
  EXPECT_EQ(simpleCaseFolded("Ärger-ЯЗЫК.TXT"), "ärger-язык.txt");
}

// Folding a folded code point changes nothing: a run of the table with a wrong step or distance
// would send letters to places that fold again.
TEST(SimpleCaseFolding, FoldingIsStableOverEveryCodePoint) {
  for (char32_t point = 0; point <= 0x10FFFF; ++point) {
    const char32_t folded = simpleCaseFolded(point);
    ASSERT_EQ(simpleCaseFolded(folded), folded) << std::hex << static_cast<unsigned>(point);
    ASSERT_LE(folded, char32_t{0x10FFFF}) << std::hex << static_cast<unsigned>(point);
  }
}

}  // namespace
}  // namespace tovrik::launcher
