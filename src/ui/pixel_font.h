// The standalone installer's built-in font: 5 x 7 pixel glyphs for the few characters its texts
// need, drawn with filled rectangles, and the rule that shortens a text to a width.
//
// Texts are UTF-8; every code point is one character on screen. Letters keep their case; a
// character without a glyph (accents, other scripts, broken UTF-8 bytes) is drawn as "?".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;  // font pixels from one character to the next

// Seven rows from the top; in each row bit 4 is the leftmost column and bit 0 the rightmost.
using GlyphRows = std::array<std::uint8_t, kGlyphHeight>;

// The glyph drawn for a character: space, A to Z, a to z, 0 to 9 and . , / \ : ; - _ ( ) [ ] % ?
// ! " ' + = & ~ have their own; everything else is drawn as "?".
const GlyphRows& glyphFor(char32_t character);

// The characters of a UTF-8 text; a byte that does not start a well-formed sequence is one
// character of its own (U+FFFD, drawn as "?").
std::vector<char32_t> textCharacters(std::string_view text);

// How many characters the text has on screen.
int characterCount(std::string_view text);

// The text shortened to `width` pixels at `pixelsPerFontPixel` (1 or more): at most
// max = width / (6 x pixelsPerFontPixel) characters, at least 1. A longer text keeps its last max
// characters when max is 3 or less, else becomes "..." followed by its last max - 3.
std::string shortenText(std::string_view text, int width, int pixelsPerFontPixel);

// Where the font pixels of `text` drawn with its first column at (x, y) lie: one square of
// `pixelsPerFontPixel` per set glyph bit, as (x, y) top-left corners.
struct FontPixel {
  int x = 0;
  int y = 0;
};
std::vector<FontPixel> fontPixels(std::string_view text, int x, int y, int pixelsPerFontPixel);

}  // namespace tovrik::launcher
