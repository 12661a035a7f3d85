#include "settings/json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tovrik::launcher {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexDigitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` continues at `at` with `word`, ignoring ASCII letter case.
bool startsWithWordAt(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (lowerAscii(text[at + i]) != word[i]) return false;
  }
  return true;
}

// The digits of a significand as strtod sees them: where its first non-zero digit stands relative
// to the radix point, in digits (positive: that many digits before the point).
struct Significand {
  size_t end = 0;        // position after the significand
  bool anyDigit = false;
  long leadingPlace = 0;  // only meaningful for a non-zero significand
};

Significand scanSignificand(std::string_view text, size_t at, bool hex) {
  Significand result;
  const auto digit = [hex](char c) { return hex ? isHexDigit(c) : isDigit(c); };
  long integerDigits = 0;  // digits before the point, leading zeros dropped
  long fractionZeros = 0;  // zeros after the point before the first non-zero digit
  bool nonZeroSeen = false;
  size_t i = at;
  for (; i < text.size() && digit(text[i]); ++i) {
    result.anyDigit = true;
    if (text[i] != '0') nonZeroSeen = true;
    if (nonZeroSeen && integerDigits < std::numeric_limits<long>::max() / 8) ++integerDigits;
  }
  if (i < text.size() && text[i] == '.') {
    size_t j = i + 1;
    for (; j < text.size() && digit(text[j]); ++j) {
      result.anyDigit = true;
      if (text[j] != '0') nonZeroSeen = true;
      if (!nonZeroSeen && fractionZeros < std::numeric_limits<long>::max() / 8) ++fractionZeros;
    }
    // A lone point with no digit on either side is not part of a number.
    if (result.anyDigit) i = j;
  }
  result.end = i;
  result.leadingPlace = integerDigits > 0 ? integerDigits : -fractionZeros;
  return result;
}

// An exponent after a significand: the marker, an optional sign and at least one digit. Returns
// the position after it (or `at` when there is none) and the value, saturated far beyond any
// exponent a double can use.
size_t scanExponent(std::string_view text, size_t at, char marker, long& exponent) {
  exponent = 0;
  if (at >= text.size() || lowerAscii(text[at]) != marker) return at;
  size_t i = at + 1;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !isDigit(text[i])) return at;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    if (exponent < 100000000) exponent = exponent * 10 + (text[i] - '0');
  }
  if (negative) exponent = -exponent;
  return i;
}

}  // namespace

size_t readCNumber(std::string_view text, double& number) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t body = i;

  if (startsWithWordAt(text, body, "inf")) {
    number = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return body + (startsWithWordAt(text, body, "infinity") ? 8 : 3);
  }
  if (startsWithWordAt(text, body, "nan")) {
    number = negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    size_t end = body + 3;
    if (end < text.size() && text[end] == '(') {
      size_t j = end + 1;
      while (j < text.size() && (isDigit(text[j]) || (lowerAscii(text[j]) >= 'a' && lowerAscii(text[j]) <= 'z') ||
                                 text[j] == '_'))
        ++j;
      if (j < text.size() && text[j] == ')') end = j + 1;
    }
    return end;
  }

  // Hexadecimal: "0x" counts only when a hexadecimal digit follows; otherwise just the 0 is read.
  const bool hexPrefix = body + 1 < text.size() && text[body] == '0' && lowerAscii(text[body + 1]) == 'x';
  const bool hex = hexPrefix && scanSignificand(text, body + 2, true).anyDigit;
  const size_t digitsStart = hex ? body + 2 : body;
  const Significand significand = scanSignificand(text, digitsStart, hex);
  if (!significand.anyDigit) return 0;
  long exponent = 0;
  const size_t end = scanExponent(text, significand.end, hex ? 'p' : 'e', exponent);

  double value = 0.0;
  const char* first = text.data() + digitsStart;
  const char* last = text.data() + end;
  const auto [stop, status] =
      std::from_chars(first, last, value, hex ? std::chars_format::hex : std::chars_format::general);
  if (status == std::errc::result_out_of_range) {
    // Too large becomes infinity and too small zero, as strtod reports them.
    const long place = hex ? significand.leadingPlace * 4 + exponent : significand.leadingPlace + exponent;
    value = place > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (status != std::errc() || stop != last) {
    return 0;  // cannot happen for the prefixes scanned above; refuse rather than guess
  }
  number = negative ? -value : value;
  return end;
}

void JsonReader::skipWhiteSpace() {
  while (position_ < text_.size()) {
    const char c = text_[position_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++position_;
  }
}

bool JsonReader::parseValue(JsonValue& value, int depth) {
  if (depth > kMaxDepth) return false;
  skipWhiteSpace();
  if (position_ >= text_.size()) return false;
  switch (text_[position_]) {
    case '{':
      return parseObject(value, depth);
    case '[':
      return parseArray(value, depth);
    case '"':
      value.kind = JsonValue::Kind::String;
      // A member read again replaces its text rather than adding to it.
      value.text.clear();
      return parseString(value.text);
    default:
      return parseWordOrNumber(value);
  }
}

bool JsonReader::parseWordOrNumber(JsonValue& value) {
  const std::string_view rest = text_.substr(position_);
  if (rest.starts_with("true") || rest.starts_with("false")) {
    value.kind = JsonValue::Kind::Boolean;
    value.boolean = rest[0] == 't';
    position_ += value.boolean ? 4 : 5;
    return true;
  }
  if (rest.starts_with("null")) {
    value.kind = JsonValue::Kind::Null;
    position_ += 4;
    return true;
  }
  double number = 0.0;
  const size_t length = readCNumber(rest, number);
  if (length == 0) return false;
  value.kind = JsonValue::Kind::Number;
  value.number = number;
  position_ += length;
  return true;
}

bool JsonReader::parseObject(JsonValue& value, int depth) {
  value.kind = JsonValue::Kind::Object;
  ++position_;  // '{'
  skipWhiteSpace();
  if (position_ < text_.size() && text_[position_] == '}') {
    ++position_;
    return true;
  }
  while (true) {
    skipWhiteSpace();
    std::string key;
    if (!parseString(key)) return false;
    skipWhiteSpace();
    if (position_ >= text_.size() || text_[position_] != ':') return false;
    ++position_;
    // A key seen before is read again into the same member: a later scalar replaces the earlier.
    if (!parseValue(value.members[key], depth + 1)) return false;
    skipWhiteSpace();
    if (position_ >= text_.size()) return false;
    const char next = text_[position_++];
    if (next == '}') return true;
    if (next != ',') return false;
  }
}

bool JsonReader::parseArray(JsonValue& value, int depth) {
  value.kind = JsonValue::Kind::Array;
  ++position_;  // '['
  skipWhiteSpace();
  if (position_ < text_.size() && text_[position_] == ']') {
    ++position_;
    return true;
  }
  while (true) {
    value.items.emplace_back();
    if (!parseValue(value.items.back(), depth + 1)) return false;
    skipWhiteSpace();
    if (position_ >= text_.size()) return false;
    const char next = text_[position_++];
    if (next == ']') return true;
    if (next != ',') return false;
  }
}

namespace {

// Four bytes of a \u escape read the way strtoul reads them with base 16 in the "C" locale:
// leading white space, an optional sign, an optional 0x, then as many hexadecimal digits as
// there are. No digit gives 0; a minus sign negates modulo the width of unsigned long.
unsigned long readEscapeNumber(std::string_view four) {
  size_t i = 0;
  const auto isCSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < four.size() && isCSpace(four[i])) ++i;
  bool negative = false;
  if (i < four.size() && (four[i] == '+' || four[i] == '-')) negative = four[i++] == '-';
  if (i + 2 < four.size() && four[i] == '0' && lowerAscii(four[i + 1]) == 'x' && isHexDigit(four[i + 2])) i += 2;
  unsigned long number = 0;
  bool anyDigit = false;
  for (; i < four.size() && isHexDigit(four[i]); ++i) {
    number = number * 16 + static_cast<unsigned long>(hexDigitValue(four[i]));
    anyDigit = true;
  }
  if (!anyDigit) return 0;
  return negative ? 0UL - number : number;
}

void appendUtf8(std::string& output, unsigned long code) {
  if (code < 0x80) {
    output += static_cast<char>(code);
  } else if (code < 0x800) {
    output += static_cast<char>(0xC0 | (code >> 6));
    output += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // Anything larger is written in the three-byte form, surrogate halves included, each on its
    // own; only the low 16 bits can be expressed, so that is what is kept.
    output += static_cast<char>(0xE0 | ((code >> 12) & 0x0F));
    output += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    output += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

bool JsonReader::parseString(std::string& output) {
  if (position_ >= text_.size() || text_[position_] != '"') return false;
  ++position_;
  while (position_ < text_.size()) {
    const char c = text_[position_++];
    if (c == '"') return true;
    if (c != '\\') {
      output += c;
      continue;
    }
    if (position_ >= text_.size()) return false;
    const char escaped = text_[position_++];
    switch (escaped) {
      case 'b':
        output += '\b';
        break;
      case 'f':
        output += '\f';
        break;
      case 'n':
        output += '\n';
        break;
      case 'r':
        output += '\r';
        break;
      case 't':
        output += '\t';
        break;
      case 'u':
        if (text_.size() - position_ < 4) return false;
        appendUtf8(output, readEscapeNumber(text_.substr(position_, 4)));
        position_ += 4;
        break;
      default:
        output += escaped;  // \" \\ \/ and unknown escapes stand for the byte itself
        break;
    }
  }
  return false;
}

const JsonValue* findMember(const JsonValue& object, std::string_view key) {
  if (object.kind != JsonValue::Kind::Object) return nullptr;
  const auto found = object.members.find(key);
  return found == object.members.end() ? nullptr : &found->second;
}

const JsonValue* findMember(const JsonValue& object, std::string_view key, JsonValue::Kind kind) {
  const JsonValue* member = findMember(object, key);
  return member && member->kind == kind ? member : nullptr;
}

}  // namespace tovrik::launcher
