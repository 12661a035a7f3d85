/*
 * Tests readGameSettings, which picks the answer line out of a game's output and fills a
 * GameSettings from the JSON on that line. The cases fix every field and its default and how
 * members of the wrong kind and non-object items are treated. They also fix how numbers become
 * 32-bit integers, which line counts as the answer, and that a failed read leaves the target as it
 * was.
 */
#include "settings/game_settings.h"

#include <gtest/gtest.h>

#include <climits>

namespace tovrik::launcher {
namespace {

// Every field is set at once. A number sits among the options and among the installed packs, and
// there is an unknown member; all of these must be passed over without failing the read.
const std::string kFull =
    R"({"groups":[{"id":7,"name":"Graphics","rows":[)"
    R"({"row":3,"label":"Scale","help":"How sharp","section":"Display","value":"100%","current":1,)"
    R"("options":["50%","100%",5,"150%"]},)"
    R"({"row":4,"label":"Recenter","value":"Hold grips","action":true,"enabled":false,"picker":2}]}],)"
    R"("texturePacks":{"active":"Sharp","installed":["Sharp",1,"Soft Pack"]},)"
    R"("hdModels":[{"row":1,"name":"Hero","installed":true,"enabled":false},{"row":2,"name":"Rival"}],)"
    R"("message":"Saved.","messageError":true,"unknown":[1,2]})";

TEST(ReadGameSettings, FillsEveryFieldOfTheModel) {
  GameSettings settings;
  std::string error;
  // A line end after the answer is accepted.
  ASSERT_TRUE(readGameSettings(kFull + "\n", settings, error)) << error;
  ASSERT_EQ(settings.groups.size(), 1u);
  const SettingsGroup& group = settings.groups[0];
  EXPECT_EQ(group.id, 7);
  EXPECT_EQ(group.name, "Graphics");
  ASSERT_EQ(group.rows.size(), 2u);
  const SettingsRow& list = group.rows[0];
  EXPECT_EQ(list.row, 3);
  EXPECT_EQ(list.label, "Scale");
  EXPECT_EQ(list.help, "How sharp");
  EXPECT_EQ(list.section, "Display");
  EXPECT_EQ(list.value, "100%");
  EXPECT_TRUE(list.enabled);
  EXPECT_FALSE(list.action);
  EXPECT_EQ(list.picker, 0);
  EXPECT_EQ(list.current, 1);
  EXPECT_EQ(list.options, (std::vector<std::string>{"50%", "100%", "150%"}));  // the number is skipped
  const SettingsRow& action = group.rows[1];
  EXPECT_TRUE(action.action);
  EXPECT_FALSE(action.enabled);
  EXPECT_EQ(action.picker, 2);
  // An absent current reads as -1, not 0, and an absent options list reads as empty.
  EXPECT_EQ(action.current, -1);
  EXPECT_TRUE(action.options.empty());
  EXPECT_EQ(settings.activePack, "Sharp");
  // The number 1 is dropped from the installed list, and the strings keep their order.
  EXPECT_EQ(settings.installedPacks, (std::vector<std::string>{"Sharp", "Soft Pack"}));
  ASSERT_EQ(settings.models.size(), 2u);
  EXPECT_EQ(settings.models[0].row, 1);
  EXPECT_EQ(settings.models[0].name, "Hero");
  EXPECT_TRUE(settings.models[0].installed);
  EXPECT_FALSE(settings.models[0].enabled);
  EXPECT_EQ(settings.models[1].name, "Rival");
  EXPECT_FALSE(settings.models[1].installed);  // defaults: not installed, enabled
  EXPECT_TRUE(settings.models[1].enabled);
  EXPECT_EQ(settings.message, "Saved.");
  EXPECT_TRUE(settings.messageIsError);
}

// Members of the wrong kind take their defaults instead of failing the read. Non-object items in
// groups, rows and hdModels still become default entries, unlike the non-string items skipped in
// string lists.
TEST(ReadGameSettings, DefaultsWrongKindsAndNonObjectItems) {
  const std::string answer =
      R"({"groups":[5,{"rows":["x",{"enabled":"no","action":1,"current":"2","options":"a","label":7}]},)"
      R"({"id":2.9,"rows":{}}],"texturePacks":["a"],"hdModels":[null],"message":3,"messageError":"yes"})";
  GameSettings settings;
  std::string error;
  ASSERT_TRUE(readGameSettings(answer, settings, error)) << error;
  ASSERT_EQ(settings.groups.size(), 3u);
  // The number 5 became a group of its own, which is why there are three groups.
  EXPECT_EQ(settings.groups[0].id, 0);
  EXPECT_EQ(settings.groups[0].name, "");
  EXPECT_TRUE(settings.groups[0].rows.empty());
  ASSERT_EQ(settings.groups[1].rows.size(), 2u);
  for (const SettingsRow& row : settings.groups[1].rows) {
    EXPECT_EQ(row.row, 0);
    EXPECT_EQ(row.label, "");
    EXPECT_TRUE(row.enabled);
    EXPECT_FALSE(row.action);
    EXPECT_EQ(row.current, -1);
    EXPECT_TRUE(row.options.empty());
  }
  // A fractional id is cut to its whole part: 2.9 gives 2.
  EXPECT_EQ(settings.groups[2].id, 2);
  EXPECT_TRUE(settings.groups[2].rows.empty());
  // texturePacks given as an array rather than an object leaves both pack fields empty.
  EXPECT_TRUE(settings.installedPacks.empty());
  EXPECT_EQ(settings.activePack, "");
  ASSERT_EQ(settings.models.size(), 1u);
  EXPECT_EQ(settings.models[0].row, 0);
  EXPECT_TRUE(settings.models[0].enabled);
  EXPECT_EQ(settings.message, "");
  EXPECT_FALSE(settings.messageIsError);
}

TEST(ReadGameSettings, NumbersDropTheirFractionAndStayInRange) {
  // Fractions are cut toward zero and values beyond the int32 range clamp to its ends. nan gives
  // 0, and a hexadecimal text such as 0x10 reads as 16.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"2.9", 2},       {"-2.9", -2},          {"0.5", 0},           {"-1", -1},
      {"1e300", INT_MAX}, {"-1e300", INT_MIN}, {"2147483647.5", INT_MAX}, {"-2147483648", INT_MIN},
      {"nan", 0},       {"-Infinity", INT_MIN}, {"0x10", 16},
  };
  for (const auto& [number, expected] : cases) {
    GameSettings settings;
    std::string error;
    ASSERT_TRUE(readGameSettings(R"({"groups":[{"rows":[{"current":)" + number + "}]}]}", settings, error)) << number;
    EXPECT_EQ(settings.groups.at(0).rows.at(0).current, expected) << number;
  }
}

TEST(ReadGameSettings, FindsTheAnswerLine) {
  const std::string older = R"({"groups":[{"name":"old"}]})";
  const std::string newer = R"({"groups":[{"name":"new"}]})";
  struct Case {
    std::string output;
    std::string groupName;  // empty: the read fails
    std::string error;
  };
  // The answer is the last line that starts with '{', ended by a line break or CRLF. A later line
  // that fails to parse is not passed over for an earlier one, and an answer split over two lines
  // fails.
  const std::vector<Case> cases = {
      {older + "\n" + newer + "\n", "new", ""},
      {"loading...\nassets ok\n" + newer, "new", ""},
      {newer + "\nshutting down\n", "new", ""},
      {newer + "\r\n", "new", ""},
      {older + "\n " + newer + "\n", "old", ""},  // a blank before '{' is not an answer line
      {" " + newer + "\n", "", "the game did not answer with its settings"},
      {"", "", "the game did not answer with its settings"},
      {"\n\n", "", "the game did not answer with its settings"},
      {"[1]\nno answer here\n", "", "the game did not answer with its settings"},
      {newer + "\n{broken\n", "", "could not read the settings sent by the game"},
      {"{\"groups\":[{\"name\":\n\"x\"}]}", "", "could not read the settings sent by the game"},
      {"{}\n", "", "the settings sent by the game have no groups"},
      {"{\"groups\":{}}\n", "", "the settings sent by the game have no groups"},
  };
  for (const Case& c : cases) {
    GameSettings settings;
    // The message set here shows that a failed read leaves the settings as they were.
    settings.message = "untouched";
    std::string error;
    const bool ok = readGameSettings(c.output, settings, error);
    // A case succeeds exactly when it names an expected group.
    EXPECT_EQ(ok, !c.groupName.empty()) << c.output;
    if (ok) {
      ASSERT_EQ(settings.groups.size(), 1u) << c.output;
      EXPECT_EQ(settings.groups[0].name, c.groupName) << c.output;
    } else {
      EXPECT_EQ(error, c.error) << c.output;
      EXPECT_EQ(settings.message, "untouched") << c.output;
    }
  }
}

TEST(ReadGameSettings, AnAnswerWithoutPacksOrModelsHasEmptyLists) {
  GameSettings settings;
  settings.installedPacks = {"stale"};
  settings.models = {HdModel{}};
  std::string error;
  // An empty groups array is accepted, unlike a missing one or an object. Lists left over from an
  // earlier read are cleared.
  ASSERT_TRUE(readGameSettings(R"({"groups":[]})", settings, error)) << error;
  EXPECT_TRUE(settings.groups.empty());
  EXPECT_TRUE(settings.installedPacks.empty());
  EXPECT_TRUE(settings.models.empty());
  EXPECT_EQ(settings.activePack, "");
}

}  // namespace
}  // namespace tovrik::launcher
