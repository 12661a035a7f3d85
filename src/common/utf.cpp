#include "common/utf.h"

#include <cstddef>

namespace tovrik::launcher {
namespace {

enum class Invalid { Replace, Refuse };

// One code point read from the input, or for an ill-formed piece `wellFormed` false and the
// number of units that piece takes.
struct Step {
  char32_t point = kReplacementCharacter;
  std::size_t length = 1;
  bool wellFormed = false;
};

// The standard's table of well-formed UTF-8: the second byte's range depends on the first (which
// rules out overlong forms, surrogates and what lies past U+10FFFF), every later byte is 80..BF.
// A piece ends at the first byte that breaks the table, so that byte starts the next step.
Step stepUtf8(std::string_view text, std::size_t index) {
  const auto byteAt = [&](std::size_t offset) { return static_cast<unsigned char>(text[index + offset]); };
  const unsigned char lead = byteAt(0);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t point = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // below: overlong
    if (lead == 0xED) high = 0x9F;  // above: a surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // below: overlong
    if (lead == 0xF4) high = 0x8F;  // above: past U+10FFFF
  } else {
    return {};
  }
  for (std::size_t offset = 1; offset < length; ++offset) {
    if (index + offset >= text.size()) return {kReplacementCharacter, offset, false};
    const unsigned char next = byteAt(offset);
    if (next < (offset == 1 ? low : 0x80) || next > (offset == 1 ? high : 0xBF)) {
      return {kReplacementCharacter, offset, false};
    }
    point = (point << 6) | (next & 0x3F);
  }
  return {point, length, true};
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

Step stepUtf16(std::u16string_view text, std::size_t index) {
  const char32_t unit = text[index];
  if (!isHighSurrogate(unit) && !isLowSurrogate(unit)) return {unit, 1, true};
  if (isHighSurrogate(unit) && index + 1 < text.size() && isLowSurrogate(text[index + 1])) {
    return {0x10000 + ((unit - 0xD800) << 10) + (text[index + 1] - 0xDC00), 2, true};
  }
  return {};
}

void appendUtf8(char32_t point, std::string& out) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

void appendUtf16(char32_t point, std::u16string& out) {
  if (point < 0x10000) {
    out += static_cast<char16_t>(point);
  } else {
    out += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
  }
}

// The one loop behind every conversion: read a step, then append its code point (or U+FFFD for
// an ill-formed piece, or give up, as the policy says).
template <typename Out, typename In, typename StepFunction, typename AppendFunction>
std::optional<Out> convert(In text, Invalid invalid, StepFunction step, AppendFunction append) {
  Out out;
  out.reserve(text.size());
  for (std::size_t index = 0; index < text.size();) {
    const Step read = step(text, index);
    if (!read.wellFormed && invalid == Invalid::Refuse) return std::nullopt;
    append(read.point, out);
    index += read.length;
  }
  return out;
}

}  // namespace

std::u16string utf16Replacing(std::string_view utf8) {
  return *convert<std::u16string>(utf8, Invalid::Replace, stepUtf8, appendUtf16);
}

std::optional<std::u16string> utf16Refusing(std::string_view utf8) {
  return convert<std::u16string>(utf8, Invalid::Refuse, stepUtf8, appendUtf16);
}

std::string utf8Replacing(std::u16string_view utf16) {
  return *convert<std::string>(utf16, Invalid::Replace, stepUtf16, appendUtf8);
}

std::optional<std::string> utf8Refusing(std::u16string_view utf16) {
  return convert<std::string>(utf16, Invalid::Refuse, stepUtf16, appendUtf8);
}

bool isUtf8(std::string_view bytes) {
  for (std::size_t index = 0; index < bytes.size();) {
    const Step read = stepUtf8(bytes, index);
    if (!read.wellFormed) return false;
    index += read.length;
  }
  return true;
}

std::string mapCodePoints(std::string_view utf8, char32_t (*map)(char32_t)) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t index = 0; index < utf8.size();) {
    const Step read = stepUtf8(utf8, index);
    if (read.wellFormed) {
      appendUtf8(map(read.point), out);
    } else {
      out.append(utf8.substr(index, read.length));
    }
    index += read.length;
  }
  return out;
}

}  // namespace tovrik::launcher
