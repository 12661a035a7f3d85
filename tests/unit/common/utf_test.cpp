// The UTF-8 and UTF-16 rules and their two policies, as tables: what is well formed converts the
// same way under both, what is not becomes U+FFFD (one per ill-formed piece) or no result.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/utf.h"

namespace tovrik::launcher {
namespace {

// U+FFFD in each form.
#define R8 "\xEF\xBF\xBD"
// A bare literal, like R8, so it can be joined to the literals around it in the tables.
#define R16 u"\xFFFD"

// `replaced` is what the replacing converter must give; `wellFormed` says whether the refusing
// converter gives that same text or no result, and what isUtf8 must say.
struct FromUtf8Case {
  const char* what;
  std::string utf8;
  std::u16string replaced;
  bool wellFormed;
};

// An overlong form, an encoded surrogate or a sequence past U+10FFFF gives one replacement per
// byte, so "\xC0\xAF" gives two. A cut-off sequence that was valid so far counts as one piece:
// "\xE2\x82x" gives one replacement and then "x". In "\xF0\x9F\xC3\xA9", the two cut-off bytes
// give one replacement and "\xC3\xA9" still decodes.
TEST(Utf8ToUtf16, EachIllFormedPieceIsOneReplacementOrNoResult) {
  const FromUtf8Case cases[] = {
      {"empty", "", u"", true},
      {"ASCII", "Tovrik 1.0", u"Tovrik 1.0", true},
      {"two bytes", "caf\xC3\xA9", u"caf\u00E9", true},
      {"three bytes", "\xE2\x82\xAC 5", u"\u20AC 5", true},
      {"four bytes: a surrogate pair", "\xF0\x9F\x8E\xAE", u"\U0001F3AE", true},
      {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
      {"just below the surrogates", "\xED\x9F\xBF", u"\uD7FF", true},
      {"just above the surrogates", "\xEE\x80\x80", u"\uE000", true},
      {"U+FFFD itself", R8, R16, true},
      {"overlong '/' in two bytes", "\xC0\xAF", R16 R16, false},
      {"overlong in two bytes, highest", "\xC1\xBF", R16 R16, false},
      {"overlong in three bytes", "\xE0\x80\xAF", R16 R16 R16, false},
      {"overlong in four bytes", "\xF0\x80\x80\xAF", R16 R16 R16 R16, false},
      {"lone high surrogate, encoded", "a\xED\xA0\x80z", u"a" R16 R16 R16 u"z", false},
      {"lone low surrogate, encoded", "\xED\xBF\xBF", R16 R16 R16, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", R16 R16 R16 R16, false},
      {"a lead byte past U+10FFFF", "\xF5\x80\x80\x80", R16 R16 R16 R16, false},
      {"truncated two bytes at the end", "a\xC3", u"a" R16, false},
      {"truncated three bytes: one piece", "\xE2\x82x", R16 u"x", false},
      {"truncated four bytes: one piece", "\xF0\x9F\x8E", R16, false},
      {"truncated before a valid sequence", "\xF0\x9F\xC3\xA9", R16 u"\u00E9", false},
      {"stray continuation bytes", "\x80\xBF", R16 R16, false},
      {"bytes never in UTF-8", "\xFE\xFF", R16 R16, false},
      {"between good text", "ok\xFFok", u"ok" R16 u"ok", false},
  };
  // Each case is checked three ways: the replacing converter, the refusing converter and isUtf8.
  for (const FromUtf8Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf16Replacing(c.utf8), c.replaced);
    EXPECT_EQ(utf16Refusing(c.utf8), c.wellFormed ? std::optional<std::u16string>(c.replaced) : std::nullopt);
    EXPECT_EQ(isUtf8(c.utf8), c.wellFormed);
  }
}

// The same table layout in the other direction: `replaced` is the expected UTF-8 and `wellFormed`
// says whether refusing keeps it.
struct FromUtf16Case {
  const char* what;
  std::u16string utf16;
  std::string replaced;
  bool wellFormed;
};

// Each lone unit gives exactly one replacement. A low unit before a high one is two lone units,
// and a high unit before a valid pair is lone while the pair after it still converts.
TEST(Utf16ToUtf8, EachLoneSurrogateIsOneReplacementOrNoResult) {
  const FromUtf16Case cases[] = {
      {"empty", u"", "", true},
      {"ASCII", u"Tovrik", "Tovrik", true},
      {"two bytes", u"\u00FC", "\xC3\xBC", true},
      {"three bytes", u"\u30C7\u30A3", "\xE3\x83\x87\xE3\x82\xA3", true},
      {"a surrogate pair", u"\U0001F3AE", "\xF0\x9F\x8E\xAE", true},
      {"the last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF", true},
      {"lone high surrogate", u"disc\xD800.iso", "disc" R8 ".iso", false},
      {"lone high surrogate at the end", u"disc\xDBFF", "disc" R8, false},
      {"lone low surrogate", u"\xDC00x", R8 "x", false},
      {"a pair the wrong way round", u"\xDC00\xD800", R8 R8, false},
      {"a high surrogate before a pair", u"\xD800\xD83C\xDFAE", R8 "\xF0\x9F\x8E\xAE", false},
  };
  for (const FromUtf16Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf8Replacing(c.utf16), c.replaced);
    EXPECT_EQ(utf8Refusing(c.utf16), c.wellFormed ? std::optional<std::string>(c.replaced) : std::nullopt);
  }
}

// The literal is split after "\x9C" because 'b' and 'e' are hex digits, and a \x escape would take
// them into itself.
TEST(Utf8AndUtf16, WellFormedTextGoesThereAndBackUnchanged) {
  for (const std::string text : {"", "plain", "Spiele \xE2\x80\x93 \xC3\x9C" "bersicht",
                                 "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.zip",
                                 "\xF0\x9F\x8E\xAE\xF4\x8F\xBF\xBF"}) {
    // Every input here is well formed, so refusing must give a result, and converting that result
    // back must give the same bytes.
    const std::optional<std::u16string> wide = utf16Refusing(text);
    ASSERT_TRUE(wide) << text;
    EXPECT_EQ(utf8Refusing(*wide), text);
  }
}

#undef R8
#undef R16

}  // namespace
}  // namespace tovrik::launcher
