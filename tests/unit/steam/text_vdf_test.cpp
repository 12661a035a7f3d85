/*
 * Tests readTextVdf, which parses quoted key/value text with nested brace blocks into a vector of
 * TextVdfNode trees. The first test checks the tree built from a realistic file. The second walks
 * a table of accepted and refused inputs. The third feeds random bytes and very deep nesting,
 * where the parser must simply return. The table test shows the caller's vector is left untouched
 * when parsing fails and replaced when it succeeds.
 */
#include "steam/text_vdf.h"

#include <gtest/gtest.h>

#include <random>

namespace tovrik::launcher {
namespace {

using namespace std::string_literals;

// Wraps one leaf pair in `levels` blocks, each keyed "k": 16 levels are accepted and 17 refused.
// For example, levels 2 gives "\"k\" {\n\"k\" {\n\"leaf\" \"v\"\n}\n}\n".
std::string nestedBlocks(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "\"k\" {\n";
  text += "\"leaf\" \"v\"\n";
  for (int i = 0; i < levels; ++i) text += "}\n";
  return text;
}

TEST(ReadTextVdf, ReadsLoginUsersShapedFiles) {
  // Two root entries: a block holding one block of two pairs, then a plain pair after the closing
  // brace, so the parser must climb back to the root level after nested blocks.
  const std::string text =
      "\"users\"\n{\n\t\"76561198000000001\"\n\t{\n\t\t\"AccountName\"\t\t\"ana\"\n"
      "\t\t\"MostRecent\"\t\t\"1\"\n\t}\n}\n\"other\" \"value\"\n";
  std::vector<TextVdfNode> root;
  ASSERT_TRUE(readTextVdf(text, root));
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root[0].key, "users");
  EXPECT_TRUE(root[0].isBlock);
  ASSERT_EQ(root[0].children.size(), 1u);
  const TextVdfNode& user = root[0].children[0];
  EXPECT_EQ(user.key, "76561198000000001");
  EXPECT_TRUE(user.isBlock);
  ASSERT_EQ(user.children.size(), 2u);
  EXPECT_EQ(user.children[1].key, "MostRecent");
  EXPECT_EQ(user.children[1].value, "1");
  EXPECT_FALSE(user.children[1].isBlock);
  EXPECT_FALSE(root[1].isBlock);
  EXPECT_EQ(root[1].value, "value");
}

TEST(ReadTextVdf, FollowsItsRulesForStringsCommentsAndStructure) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::vector<std::pair<std::string, std::string>> topLevel;  // key and value of each root entry
  } cases[] = {
      {"empty data", "", true, {}},
      {"only blanks and comments", " \t\r\n// a comment\n  // another", true, {}},
      {"escaped quote", R"("k" "a\"b")", true, {{"k", "a\"b"}}},
      {"backslash n is the letter n", R"("k" "a\nb")", true, {{"k", "anb"}}},
      {"escaped backslash", R"("k" "a\\b")", true, {{"k", "a\\b"}}},
      {"comment after a value", "\"k\" \"v\" // note \"x\" {\n\"k2\" \"v2\"", true, {{"k", "v"}, {"k2", "v2"}}},
      {"comment between key and value", "\"k\" // note\n \"v\"", true, {{"k", "v"}}},
      {"value without its closing quote at the end", "\"k\" \"abc", true, {{"k", "abc"}}},
      {"trailing backslash at the end", "\"k\" \"abc\\", true, {{"k", "abc"}}},
      {"a NUL ends the file", "\"k\" \"v\"\0garbage"s, true, {{"k", "v"}}},
      {"16 nested blocks", nestedBlocks(16), true, {{"k", ""}}},
      {"single slash where a key is expected", "/ \"k\" \"v\"", false, {}},
      {"unquoted key", "k \"v\"", false, {}},
      {"key without a value", "\"k\"", false, {}},
      {"key and blanks without a value", "\"k\"  \n ", false, {}},
      {"key followed by a brace", "\"k\" }", false, {}},
      {"key followed by a NUL", "\"k\" \0"s, false, {}},
      {"closing brace at the top", "}", false, {}},
      {"unclosed block", "\"a\" { \"b\" \"c\"", false, {}},
      {"unclosed value in a block", "\"a\" { \"b\" \"c", false, {}},
      {"NUL inside a block", "\"a\" { \0 }"s, false, {}},
      {"17 nested blocks", nestedBlocks(17), false, {}},
  };
  for (const Case& c : cases) {
    // A sentinel node is put in first. On failure it must survive, so the caller's data is
    // untouched; on success the size check shows the vector was replaced, not appended to.
    std::vector<TextVdfNode> root(1, TextVdfNode{"kept", "", {}, false});
    EXPECT_EQ(readTextVdf(c.text, root), c.ok) << c.what;
    if (!c.ok) {
      ASSERT_EQ(root.size(), 1u) << c.what;
      EXPECT_EQ(root[0].key, "kept") << c.what;
      continue;
    }
    // Only top-level keys and values are compared; a block's value is expected to be empty, as the
    // 16-level case shows.
    ASSERT_EQ(root.size(), c.topLevel.size()) << c.what;
    for (std::size_t i = 0; i < root.size(); ++i) {
      EXPECT_EQ(root[i].key, c.topLevel[i].first) << c.what;
      EXPECT_EQ(root[i].value, c.topLevel[i].second) << c.what;
    }
  }
}

TEST(ReadTextVdf, SurvivesRandomBytesAndDeepNesting) {
  // The fixed seed makes all 20000 rounds the same on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  // The s suffix keeps the NUL in the alphabet. Mixing in the format's own punctuation makes many
  // random texts close enough to parse.
  const std::string alphabet = "\"{}/\\ \n\tab\0"s;
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::size_t length = random() % 48;
    for (std::size_t i = 0; i < length; ++i) {
      // Every third round draws arbitrary bytes instead of alphabet characters.
      text += round % 3 == 0 ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
    }
    std::vector<TextVdfNode> root;
    if (readTextVdf(text, root)) ++accepted;
  }
  // At least one random text must parse, so the loop reaches accepting paths as well as refusals.
  EXPECT_GT(accepted, 0);

  std::vector<TextVdfNode> root;
  std::string deep;
  // 200000 open blocks are far past the 16-level limit; the call must return false rather than run
  // out of stack.
  for (int i = 0; i < 200000; ++i) deep += "\"k\"{";
  EXPECT_FALSE(readTextVdf(deep, root));
}

}  // namespace
}  // namespace tovrik::launcher
