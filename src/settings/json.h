// A small reader for the two kinds of JSON the launcher receives: the settings the game prints
// about itself and the release file of the project's web site. It only reads; nothing in the
// launcher writes JSON.
//
// The reader is deliberately lenient where that is harmless and strict where it protects the
// caller: nesting is limited (the recursion stays bounded), strings keep whatever bytes they hold,
// and a failure is only a failure (callers report it in their own words).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

// One value of the tree. A fresh value is null with an empty text, no items and no members.
struct JsonValue {
  enum class Kind { Null = 0, Boolean = 1, Number = 2, String = 3, Array = 4, Object = 5 };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0.0;
  std::string text;             // a string's bytes
  std::vector<JsonValue> items;  // an array's elements, in the order of the text
  // An object's members, ordered by key byte by byte (a prefix sorts first); iterating visits them
  // in key order, not in the order of the text.
  std::map<std::string, JsonValue, std::less<>> members;
};

// Reads values from a text held in memory (not owned: it must outlive the reader), moving a byte
// position forward from 0.
class JsonReader {
 public:
  // Containers may hold values down to this depth; a value deeper than it is refused. The
  // top-level value has depth 0.
  static constexpr int kMaxDepth = 32;

  explicit JsonReader(std::string_view text) : text_(text) {}

  // Reads one value at `depth` into `value`; true with the position just after it. What follows
  // the value is not examined. On failure `value` holds whatever was built so far.
  bool parseValue(JsonValue& value, int depth);

  // Appends the string that starts at the position (which must be a double quote) to `output`;
  // true when its closing double quote was reached.
  bool parseString(std::string& output);

  size_t position() const { return position_; }

 private:
  void skipWhiteSpace();
  bool parseObject(JsonValue& value, int depth);
  bool parseArray(JsonValue& value, int depth);
  bool parseWordOrNumber(JsonValue& value);

  std::string_view text_;
  size_t position_ = 0;
};

// The member of an object with that key, or null when the value is not an object or has no such
// member. Callers test the kind of what they find; a member of the wrong kind counts as missing.
const JsonValue* findMember(const JsonValue& object, std::string_view key);

// The member when it exists and has the wanted kind, otherwise null.
const JsonValue* findMember(const JsonValue& object, std::string_view key, JsonValue::Kind kind);

// The longest prefix of `text` that the C library's strtod accepts in the "C" locale, converted
// to the nearest double whatever locale the process runs in. Returns the number of bytes read, 0
// when no number starts there. Unlike strtod, white space before the number is not skipped.
size_t readCNumber(std::string_view text, double& number);

}  // namespace tovrik::launcher
