#include "settings/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "support/environment_guard.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using Kind = JsonValue::Kind;

// A canonical text of a tree: strings quoted with every byte outside printable ASCII as \xHH,
// numbers with 17 significant digits, members in iteration order.
std::string describe(const JsonValue& value) {
  char buffer[64];
  switch (value.kind) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return value.boolean ? "true" : "false";
    case Kind::Number:
      std::snprintf(buffer, sizeof buffer, "%.17g", value.number);
      return buffer;
    case Kind::String: {
      std::string text = "\"";
      for (unsigned char c : value.text) {
        if (c < 0x20 || c >= 0x7F || c == '\\' || c == '"') {
          std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
          text += buffer;
        } else {
          text += static_cast<char>(c);
        }
      }
      return text + "\"";
    }
    case Kind::Array: {
      std::string text = "[";
      for (const JsonValue& item : value.items) text += (text.size() > 1 ? "," : "") + describe(item);
      return text + "]";
    }
    case Kind::Object: {
      std::string text = "{";
      for (const auto& [key, member] : value.members) {
        JsonValue keyValue;
        keyValue.kind = Kind::String;
        keyValue.text = key;
        text += (text.size() > 1 ? "," : "") + describe(keyValue) + ":" + describe(member);
      }
      return text + "}";
    }
  }
  return "?";
}

struct ParseCase {
  std::string text;
  bool ok;
  std::string tree;  // describe() of the value read (successes only)
  std::string rest;  // what is left unread after the value (successes only)
};

TEST(JsonReader, ReadsValuesAsTheReaderRulesSay) {
  const std::vector<ParseCase> cases = {
      // Empty texts and the simplest containers.
      {"", false, "", ""},
      {" \t\r\n", false, "", ""},
      {"\f1", false, "", ""},  // form feed is not JSON white space
      {"{}", true, "{}", ""},
      {"[]", true, "[]", ""},
      {" [ 1 ,\n2\t] ", true, "[1,2]", " "},
      {"{ \"a\" : [ ] , \"b\" : { } }", true, "{\"a\":[],\"b\":{}}", ""},
      // Trailing commas, missing parts, wrong separators.
      {"[1,]", false, "", ""},
      {"{\"a\":1,}", false, "", ""},
      {"[1 2]", false, "", ""},
      {"[", false, "", ""},
      {"[1", false, "", ""},
      {"{", false, "", ""},
      {"{\"a\":1", false, "", ""},
      {"{a:1}", false, "", ""},
      {"{\"a\" 1}", false, "", ""},
      {"{\"a\":}", false, "", ""},
      {"{\"a\":1 \"b\":2}", false, "", ""},
      {"]", false, "", ""},
      // Words: only the word is read; what follows is not looked at, except by a container.
      {"truex", true, "true", "x"},
      {"[truex]", false, "", ""},
      {"[true , false,null]", true, "[true,false,null]", ""},
      {"nullnull", true, "null", "null"},
      {"nul", false, "", ""},
      {"True", false, "", ""},
      // Numbers: the longest prefix strtod accepts.
      {"0", true, "0", ""},
      {"-12.5e-1,", true, "-1.25", ","},
      {"+1", true, "1", ""},
      {"007", true, "7", ""},
      {"2.", true, "2", ""},
      {".5", true, "0.5", ""},
      {"1e", true, "1", "e"},
      {"1.5e3x", true, "1500", "x"},
      {"0x1p4", true, "16", ""},
      {"0x", true, "0", "x"},
      {"-Infinity", true, "-inf", ""},
      {"infinit", true, "inf", "init"},
      {"nan(12)", true, "nan", ""},
      {"1e999", true, "inf", ""},
      {"1e-999", true, "0", ""},
      {"0.1", true, "0.10000000000000001", ""},
      {"-", false, "", ""},
      {".", false, "", ""},
      {"e5", false, "", ""},
      // Strings and escapes.
      {"\"\"", true, "\"\"", ""},
      {"\"a\\\"b\\\\c\\/d\\qe\"", true, "\"a\\x22b\\x5Cc/dqe\"", ""},
      {"\"\\b\\f\\n\\r\\t\"", true, "\"\\x08\\x0C\\x0A\\x0D\\x09\"", ""},
      {"\"\\u0041\\u007f\\u0080\\u07FF\\u0800\"", true, "\"A\\x7F\\xC2\\x80\\xDF\\xBF\\xE0\\xA0\\x80\"", ""},
      {"\"\\u00e9\"", true, "\"\\xC3\\xA9\"", ""},
      {"\"\\u20ac\"", true, "\"\\xE2\\x82\\xAC\"", ""},
      // Surrogate halves are written each on its own.
      {"\"\\ud83d\\ude00\"", true, "\"\\xED\\xA0\\xBD\\xED\\xB8\\x80\"", ""},
      // Four bytes read as strtoul reads them: fewer digits, none, white space, a sign, 0x.
      {"\"\\u12\"x\"", true, "\"\\x12\"", ""},
      {"\"\\uzzzz\"", true, "\"\\x00\"", ""},
      {"\"\\u 04a\"", true, "\"J\"", ""},
      {"\"\\u0x4a\"", true, "\"J\"", ""},
      {"\"\\u+04a\"", true, "\"J\"", ""},
      {"\"\\u-001\"", true, "\"\\xEF\\xBF\\xBF\"", ""},
      // A \u escape needs four bytes before the end of the whole text.
      {"\"\\u12\"", false, "", ""},
      {"\"\\u", false, "", ""},
      {"\"abc\\", false, "", ""},
      {"\"abc\\\"", false, "", ""},
      {"\"unterminated", false, "", ""},
      {"\"raw\x01\xFF\xC3\"", true, "\"raw\\x01\\xFF\\xC3\"", ""},
      // Members are kept in byte order of their keys; a repeated key is read again.
      {"{\"b\":1,\"a\":2}", true, "{\"a\":2,\"b\":1}", ""},
      {"{\"ab\":1,\"a\":2,\"b\":3,\"\\u00e9\":4,\"B\":5}", true,
       "{\"B\":5,\"a\":2,\"ab\":1,\"b\":3,\"\\xC3\\xA9\":4}", ""},
      {"{\"a\":1,\"a\":2}", true, "{\"a\":2}", ""},
      {"{\"a\":\"x\",\"a\":\"y\"}", true, "{\"a\":\"y\"}", ""},
      {"{\"a\":[1],\"a\":[2]}", true, "{\"a\":[1,2]}", ""},
      {"{\"a\":{\"x\":1},\"a\":{\"y\":2}}", true, "{\"a\":{\"x\":1,\"y\":2}}", ""},
  };
  for (const ParseCase& c : cases) {
    JsonReader reader(c.text);
    JsonValue value;
    const bool ok = reader.parseValue(value, 0);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (!ok || !c.ok) continue;
    EXPECT_EQ(describe(value), c.tree) << c.text;
    EXPECT_EQ(c.text.substr(reader.position()), c.rest) << c.text;
  }
}

std::string nested(int levels, const std::string& open, const std::string& inner, const std::string& close) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  text += inner;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(JsonReader, NestingStopsBelowThirtyTwoContainers) {
  for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"k\":", "}"}}) {
    JsonValue deepest;
    EXPECT_TRUE(JsonReader(nested(32, open, "7", close)).parseValue(deepest, 0)) << open;
    const JsonValue* walk = &deepest;
    for (int i = 0; i < 32; ++i) walk = walk->kind == Kind::Array ? &walk->items.at(0) : findMember(*walk, "k");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->number, 7);

    JsonValue tooDeep;
    EXPECT_FALSE(JsonReader(nested(33, open, "7", close)).parseValue(tooDeep, 0)) << open;
    // An empty container holds no value, so one more level of them is still read.
    EXPECT_TRUE(JsonReader(nested(32, open, std::string(open) == "[" ? "[]" : "{}", close)).parseValue(tooDeep, 0));
    EXPECT_FALSE(JsonReader(nested(33, open, std::string(open) == "[" ? "[]" : "{}", close)).parseValue(tooDeep, 0));
  }
  // A caller's depth counts: at depth 32 only a scalar may be read.
  JsonValue value;
  EXPECT_TRUE(JsonReader("1").parseValue(value, 32));
  EXPECT_TRUE(JsonReader("[]").parseValue(value, 32));
  EXPECT_FALSE(JsonReader("[1]").parseValue(value, 32));
  EXPECT_FALSE(JsonReader("1").parseValue(value, 33));
}

TEST(JsonReader, FindMemberTestsTheKind) {
  JsonValue value;
  ASSERT_TRUE(JsonReader("{\"n\":1,\"s\":\"x\",\"o\":{}}").parseValue(value, 0));
  ASSERT_NE(findMember(value, "n"), nullptr);
  EXPECT_EQ(findMember(value, "n")->number, 1);
  EXPECT_NE(findMember(value, "s", Kind::String), nullptr);
  EXPECT_EQ(findMember(value, "s", Kind::Number), nullptr);
  EXPECT_EQ(findMember(value, "missing"), nullptr);
  EXPECT_EQ(findMember(*findMember(value, "s"), "x"), nullptr);  // not an object
  EXPECT_NE(findMember(value, "o", Kind::Object), nullptr);
}

TEST(JsonReader, ParseStringNeedsAQuoteAndAppends) {
  std::string out = "pre:";
  JsonReader notString("abc");
  EXPECT_FALSE(notString.parseString(out));
  EXPECT_EQ(out, "pre:");
  JsonReader quoted("\"abc\" tail");
  EXPECT_TRUE(quoted.parseString(out));
  EXPECT_EQ(out, "pre:abc");
  EXPECT_EQ(quoted.position(), 5u);
}

// readCNumber agrees with strtod (this process runs in the "C" locale) on random texts made of
// the characters numbers are built from.
TEST(JsonNumbers, AgreeWithTheCLibrary) {
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  std::mt19937 random(20240611);
  const std::string alphabet = "0123456789000111+-..eEpPxXabcdefABCDEFinfINFtyAN()_,z";
  for (int round = 0; round < 40000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 14);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    if (round % 7 == 0) text = "0x" + text;
    if (round % 11 == 0) text = std::to_string(random()) + "e" + std::to_string(static_cast<int>(random() % 700) - 350);
    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    const size_t expectedLength = static_cast<size_t>(end - text.c_str());
    double number = 12345.0;
    const size_t length2 = readCNumber(text, number);
    ASSERT_EQ(length2, expectedLength) << text;
    if (expectedLength == 0) continue;
    if (std::isnan(expected)) {
      ASSERT_TRUE(std::isnan(number)) << text;
      ASSERT_EQ(std::signbit(number), std::signbit(expected)) << text;
    } else {
      ASSERT_EQ(std::memcmp(&number, &expected, sizeof number), 0) << text << " " << number << " " << expected;
    }
  }
}

// A locale whose decimal separator is a comma must not change how numbers are read.
TEST(JsonNumbers, IgnoreTheUsersLocale) {
  tovrik::testing::TempFolder folder;
  const tovrik::testing::CommaDecimalLocale locale = tovrik::testing::makeCommaDecimalLocale(folder.path());
  if (locale.name.empty()) GTEST_SKIP() << locale.why;
  tovrik::testing::EnvironmentGuard env;
  for (const auto& [name, value] : locale.environment) env.set(name, value);
  ASSERT_NE(std::setlocale(LC_NUMERIC, locale.name.c_str()), nullptr) << locale.name;
  // The C library itself now reads a comma...
  const double withComma = std::strtod("2,5", nullptr);
  const double withPoint = std::strtod("2.5", nullptr);
  // ...while the reader still reads the JSON form.
  JsonValue value;
  const bool ok = JsonReader("[2.5,1e-3]").parseValue(value, 0);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(withComma, 2.5);
  EXPECT_EQ(withPoint, 2.0);
  ASSERT_TRUE(ok);
  EXPECT_EQ(describe(value), "[2.5,0.001]");
}

int treeDepth(const JsonValue& value) {
  int deepest = 0;
  for (const JsonValue& item : value.items) deepest = std::max(deepest, 1 + treeDepth(item));
  for (const auto& [key, member] : value.members) deepest = std::max(deepest, 1 + treeDepth(member));
  return deepest;
}

// Hostile texts: nothing crashes, the position never leaves the text, and no tree grows deeper
// than the limit.
TEST(JsonReader, SurvivesHostileTexts) {
  std::vector<std::string> texts = {
      std::string(200000, '['),
      std::string(200000, '{'),
      nested(100000, "{\"a\":[", "1", "]}"),
      "\"" + std::string(4 << 20, 'x') + "\"",
      "\"" + std::string(1 << 20, '\\'),
      "[" + std::string(1 << 20, '9') + "]",
      "1e" + std::string(1 << 16, '9'),
      "\"\\u",
      "\"\\u0",
      "{\"\\",
  };
  const std::string seeds[] = {
      "{\"groups\":[{\"id\":1,\"name\":\"G\",\"rows\":[{\"row\":2,\"options\":[\"a\",\"b\"],\"current\":1}]}]}",
      "{\"version\":\"0.3.1\",\"url\":\"https://x/\",\"notes\":[\"\\u00e9\",\"\\n\"]}",
      "[1,-2.5e3,true,false,null,\"\\ud83d\",{\"a\":{\"b\":[[]]}}]",
  };
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string text = seeds[round % 3];
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = random() % text.size();
      switch (random() % 4) {
        case 0:
          text[at] = static_cast<char>(random() % 256);
          break;
        case 1:
          text.erase(at, 1 + random() % 4);
          break;
        case 2:
          text.insert(at, 1, "[]{}\",:\\u0"[random() % 10]);
          break;
        default:
          text.insert(at, text.substr(random() % text.size(), random() % 32));
          break;
      }
    }
    texts.push_back(text);
  }
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 64, '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    texts.push_back(text);
  }
  size_t accepted = 0;
  for (const std::string& text : texts) {
    JsonReader reader(text);
    JsonValue value;
    const bool ok = reader.parseValue(value, 0);
    ASSERT_LE(reader.position(), text.size());
    ASSERT_LE(treeDepth(value), JsonReader::kMaxDepth + 1);
    accepted += ok;
  }
  // The mutations leave some texts readable, so both outcomes were exercised.
  EXPECT_GT(accepted, 0u);
  EXPECT_LT(accepted, texts.size());
  JsonValue big;
  ASSERT_TRUE(JsonReader(texts[3]).parseValue(big, 0));
  EXPECT_EQ(big.text.size(), 4u << 20);
}

}  // namespace
}  // namespace tovrik::launcher
