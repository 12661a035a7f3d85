// The hub's SDL-free text rules: scripted answers of the question box, fitting texts into
// fields, and the notes renderer's reading of release notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/environment_guard.h"
#include "ui/release_notes.h"
#include "ui/scripted_answers.h"
#include "ui/text_fit.h"

namespace tovrik::launcher {
namespace {

// Every byte ten units wide.
const TextWidth tenPerByte = [](const std::string& text) { return 10.0f * static_cast<float>(text.size()); };

std::vector<ChoiceItem> shortcutBoxes() {
  return {{"Add a desktop shortcut", false, 1}, {"Add to the Start menu", true, 2}};
}

TEST(ScriptedAnswersTest, AnswersInOrderThenOne) {
  ScriptedAnswers script("0,1", "");
  ASSERT_TRUE(script.answering());
  EXPECT_EQ(script.nextAnswer(), 0);
  EXPECT_EQ(script.nextAnswer(), 1);
  EXPECT_EQ(script.nextAnswer(), 1);
  EXPECT_EQ(script.nextAnswer(), 1);

  ScriptedAnswers other("1,0,x", "");
  EXPECT_EQ(other.nextAnswer(), 1);
  EXPECT_EQ(other.nextAnswer(), 0);
  EXPECT_EQ(other.nextAnswer(), 0);  // not a number: read as 0

  EXPECT_FALSE(ScriptedAnswers("", "1").answering());
}

TEST(ScriptedAnswersTest, BoxGroupsAreUsedOnePerQuestionWithBoxes) {
  ScriptedAnswers script("", "1,0;0");
  std::vector<ChoiceItem> first = shortcutBoxes();
  script.tickBoxes(first);
  EXPECT_TRUE(first[0].checked);
  EXPECT_FALSE(first[1].checked);

  std::vector<ChoiceItem> second = shortcutBoxes();
  script.tickBoxes(second);
  EXPECT_FALSE(second[0].checked);
  EXPECT_TRUE(second[1].checked);  // no item for it: unchanged

  std::vector<ChoiceItem> third = shortcutBoxes();
  script.tickBoxes(third);  // no group left: unchanged
  EXPECT_FALSE(third[0].checked);
  EXPECT_TRUE(third[1].checked);

  ScriptedAnswers none("", "");
  std::vector<ChoiceItem> untouched = shortcutBoxes();
  none.tickBoxes(untouched);
  EXPECT_TRUE(untouched[1].checked);
}

TEST(ScriptedAnswersTest, ReadsTheEnvironment) {
  testing::EnvironmentGuard guard{{"CORVEL_LAUNCHER_TEST_ANSWER", "0"}, {"CORVEL_LAUNCHER_TEST_BOXES", "0,1"}};
  ScriptedAnswers script = ScriptedAnswers::fromEnvironment();
  EXPECT_TRUE(script.answering());
  std::vector<ChoiceItem> boxes = shortcutBoxes();
  script.tickBoxes(boxes);
  EXPECT_FALSE(boxes[0].checked);
  EXPECT_TRUE(boxes[1].checked);
  EXPECT_EQ(script.nextAnswer(), 0);
}

TEST(ScriptedAnswersTest, AskLine) {
  const std::vector<ChoiceItem> boxes = shortcutBoxes();
  EXPECT_EQ(scriptedAskLine("Shortcuts", "Start it.", &boxes, "OK"),
            "ask: Shortcuts | Start it. [ ] Add a desktop shortcut [x] Add to the Start menu -> OK");
  EXPECT_EQ(scriptedAskLine("Installation did not finish", "No disc.", nullptr, "Close"),
            "ask: Installation did not finish | No disc. -> Close");
}

TEST(FitTextTest, KeepsTheEndOfLongTexts) {
  struct Case {
    std::string text;
    float width;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"C:\\Games", 80, "C:\\Games"},                    // exactly fits
      {"C:\\Games\\Tovrik.iso", 100, "...rik.iso"},  // "..." + 7 bytes = 100
      {"abcdef", 59, "...ef"},
      {"abcdef", 35, "..."},  // even "...f" is too wide
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fitTextToWidth(c.text, c.width, tenPerByte), c.expected) << c.text;

  // A cut never lands inside a UTF-8 character.
  // "...\xA9z" would fit 55 but starts inside the two-byte character.
  EXPECT_EQ(fitTextToWidth("abc\xC3\xA9z", 55, tenPerByte), "...z");
  EXPECT_EQ(fitTextToWidth("abc\xC3\xA9z", 59, tenPerByte), "...z");
  EXPECT_EQ(fitTextToWidth("abcd\xC3\xA9z", 60, tenPerByte), "...\xC3\xA9z");
}

TEST(WrapTextToWidthTest, BreaksAtBlanksAndKeepsNamesWhole) {
  struct Case {
    std::string text;
    float width;  // ten units per byte
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"short", 100, "short"},
      {"one two three", 70, "one two\nthree"},
      // A host name with its dot and hyphen stays on one line whole.
      {"Download it from project-vantrel.example today", 240, "Download it from\nproject-vantrel.example\ntoday"},
      // The text's own line breaks stay; a paragraph wraps on its own.
      {"ab cd\nef gh ij", 50, "ab cd\nef gh\nij"},
      // A path wider than a line breaks after its separators, a plain word where the line is full.
      {"in /home/player/Games/Tovrik.iso", 120, "in\n/home/\nplayer/\nGames/\nTovrik.iso"},
      {"C:\\Games\\Tovrik", 70, "C:\\\nGames\\\nTovrik"},
      {"abcdefghij", 40, "abcd\nefgh\nij"},
      {"", 50, ""},
      {"no width", 0, "no width"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapTextToWidth(c.text, c.width, tenPerByte), c.expected) << c.text;
  // A break never lands inside a UTF-8 character.
  EXPECT_EQ(wrapTextToWidth("ab\xC3\xA9" "cd", 30, tenPerByte), "ab\n\xC3\xA9" "c\nd");
}

TEST(ReleaseNotesTest, Blocks) {
  const std::string notes =
      "# Version 0.3.1\r\n"
      "Better **hands** and\n"
      "  a `fix`.\n"
      "\n"
      "## Changes\n"
      "- See [the site](https://example.org/a) now\n"
      "  * nested item\n"
      "    continued here\n"
      "\n"
      "After.\n";
  const std::vector<NoteBlock> blocks = parseNotes(notes);
  using Kind = NoteBlock::Kind;
  struct Expected {
    Kind kind;
    int level;
    std::string text;
  };
  const std::vector<Expected> expected = {
      {Kind::Heading, 1, "Version 0.3.1"},
      {Kind::Paragraph, 0, "Better hands and a fix."},
      {Kind::Paragraph, 0, ""},
      {Kind::Heading, 2, "Changes"},
      {Kind::Bullet, 0, "See the site now"},
      {Kind::Bullet, 1, "nested item continued here"},
      {Kind::Paragraph, 0, ""},
      {Kind::Paragraph, 0, "After."},
  };
  ASSERT_EQ(blocks.size(), expected.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].kind, expected[i].kind) << i;
    EXPECT_EQ(blocks[i].level, expected[i].level) << i;
    EXPECT_EQ(blocks[i].text, expected[i].text) << i;
  }
}

TEST(ReleaseNotesTest, InlineMarksAndBrokenLinks) {
  EXPECT_EQ(removeInlineMarks("**a** `b` [c](d) [e] (f) [g](h"), "a b c [e] (f) [g](h");
  EXPECT_EQ(removeInlineMarks("[**x**](y)"), "x");
  // A heading after text starts a new block; text after a heading does not join it.
  const std::vector<NoteBlock> blocks = parseNotes("text\n## H\nmore");
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[2].text, "more");
  EXPECT_TRUE(parseNotes("").empty());
}

}  // namespace
}  // namespace tovrik::launcher
