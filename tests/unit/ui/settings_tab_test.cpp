// The Settings tab's rules that need no window: which rows offer a list, the page buttons'
// height, the two-press "Reset all", the commands of the pack and model controls and the status
// bar's order.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/settings_tab.h"

namespace tovrik::launcher {
namespace {

using Arguments = std::vector<std::string>;

// As built, this row offers a list. Each case below changes one field of it.
SettingsRow listRow() {
  SettingsRow row;
  row.row = 7;
  row.value = "High";
  row.current = 1;
  row.options = {"Low", "High"};
  return row;
}

TEST(SettingsTabRows, OnlyEnabledPlainRowsWithACurrentOptionOfferAList) {
  struct Case {
    const char* what;
    void (*change)(SettingsRow&);
    bool list;
    bool onlyInGame;
  };
  // Pickers and action rows never offer a list, and they are only in game while enabled. A
  // disabled row is neither.
  const Case cases[] = {
      {"plain list", [](SettingsRow&) {}, true, false},
      {"no current option", [](SettingsRow& r) { r.current = -1; }, false, false},
      {"no options", [](SettingsRow& r) { r.options.clear(); }, false, false},
      {"picker", [](SettingsRow& r) { r.picker = 3; }, false, true},
      {"action", [](SettingsRow& r) { r.action = true; }, false, true},
      {"disabled", [](SettingsRow& r) { r.enabled = false; }, false, false},
      {"disabled picker", [](SettingsRow& r) { r.enabled = false; r.picker = 2; }, false, false},
  };
  for (const Case& c : cases) {
    SettingsRow row = listRow();
    c.change(row);
    EXPECT_EQ(rowOffersList(row), c.list) << c.what;
    EXPECT_EQ(rowOnlyInGame(row), c.onlyInGame) << c.what;
  }
}

TEST(SettingsTabPages, ButtonsShareTheHeightBetween44And50) {
  // The three values fit a per-button share of the height held between 44 and 50: 282 / 6 = 47.
  EXPECT_FLOAT_EQ(pageButtonHeight(1000, 6), 50);  // three groups in a tall window: never more than 50
  EXPECT_FLOAT_EQ(pageButtonHeight(282, 6), 47);
  EXPECT_FLOAT_EQ(pageButtonHeight(100, 6), 44);   // too little room: the list scrolls
}

TEST(SettingsTabPages, PresetsApplyOnceAndThePageIsHeld) {
  SettingsTabState tab;
  tab.preset = SettingsPreset::Launcher;
  // The numbers fit pages counted as the game's groups followed by fixed pages. With 3 groups the
  // Launcher preset lands on page 5, and with 2 groups TexturePacks lands on page 2.
  settlePage(tab, 3);
  EXPECT_EQ(tab.page, 5);
  tab.page = 1;
  settlePage(tab, 3);
  EXPECT_EQ(tab.page, 1);  // the preset is spent

  tab.preset = SettingsPreset::TexturePacks;
  settlePage(tab, 2);
  EXPECT_EQ(tab.page, 2);

  // An out-of-range page is clamped, not reset. With 1 group the highest page is 3, and a negative
  // page becomes 0.
  tab.page = 9;  // the game now describes fewer groups
  settlePage(tab, 1);
  EXPECT_EQ(tab.page, 3);
  tab.page = -2;
  settlePage(tab, 1);
  EXPECT_EQ(tab.page, 0);
}

TEST(SettingsTabReset, ASecondPressWithinThreeSecondsResets) {
  SettingsTabState tab;
  std::optional<GameCommand> pending;
  // The first press only arms the confirmation: it returns false, sets three seconds and queues
  // nothing.
  EXPECT_FALSE(pressResetAll(tab, pending));
  EXPECT_FLOAT_EQ(tab.resetConfirm, 3.0f);
  EXPECT_FALSE(pending);
  tickResetConfirm(tab, 2.9f);
  // Only 2.9 of the 3 seconds have passed, so this second press resets and disarms.
  EXPECT_TRUE(pressResetAll(tab, pending));
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->arguments, Arguments{"--settings-reset"});
  EXPECT_EQ(pending->statusText, "Saving...");
  EXPECT_FLOAT_EQ(tab.resetConfirm, 0);

  // Waiting longer disarms it: the next press arms again and sends nothing.
  pending.reset();
  pressResetAll(tab, pending);
  // Forty ticks of 0.1 use 4 seconds, more than the 3 that were armed.
  for (int i = 0; i < 40; ++i) tickResetConfirm(tab, 0.1f);
  EXPECT_FLOAT_EQ(tab.resetConfirm, 0);  // never below zero
  EXPECT_FALSE(pressResetAll(tab, pending));
  EXPECT_FALSE(pending);
}

TEST(SettingsTabCommands, ControlsQueueTheGameCommandsWithTheirStatus) {
  struct Case {
    void (*queue)(std::optional<GameCommand>&);
    Arguments arguments;
    const char* status;
  };
  // queueModelEnable writes the model's number and the last HdModel field inverted: true sends "0"
  // and false sends "1". An empty pack name is still passed on as an empty argument.
  const Case cases[] = {
      {[](std::optional<GameCommand>& p) { queueSettingsSet(p, 2, 14, 3); }, {"--settings-set", "2", "14", "3"},
       "Saving..."},
      {[](std::optional<GameCommand>& p) { queuePackActivation(p, "Hi Res Pack v2"); },
       {"--texpack-activate", "Hi Res Pack v2"}, "Saving..."},
      {[](std::optional<GameCommand>& p) { queuePackActivation(p, ""); }, {"--texpack-activate", ""}, "Saving..."},
      {[](std::optional<GameCommand>& p) { queuePackInstall(p, "/tmp/my packs/a.zip"); },
       {"--texpack-install", "/tmp/my packs/a.zip"}, "Installing the pack..."},
      {[](std::optional<GameCommand>& p) { queueModelEnable(p, HdModel{4, "Vesker", true, true}); },
       {"--hdmodel-enable", "4", "0"}, "Saving..."},
      {[](std::optional<GameCommand>& p) { queueModelEnable(p, HdModel{5, "Pello", true, false}); },
       {"--hdmodel-enable", "5", "1"}, "Saving..."},
      {[](std::optional<GameCommand>& p) { queueModelInstall(p, 5, "/tmp/pello.zip"); },
       {"--hdmodel-install", "5", "/tmp/pello.zip"}, "Converting the model..."},
  };
  for (const Case& c : cases) {
    std::optional<GameCommand> pending;
    c.queue(pending);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->arguments, c.arguments);
    EXPECT_EQ(pending->statusText, c.status);
  }
}

TEST(SettingsTabStatus, HelpThenStatusThenErrorThenMessage) {
  SettingsClient client("game", "folder");
  client.status = "Installing the pack...";
  client.error = "Could not read the game's settings (exit status 3).";
  client.settings.message = "Pack installed.";

  // The help text wins whenever it is not empty, whatever the client holds.
  StatusLine line = settingsStatusLine("Frames per second.", true, client);
  EXPECT_EQ(line.text, "Frames per second.");
  EXPECT_FALSE(line.isError);
  // With the second argument true, the client's status comes before its error. With it false, the
  // error shows and is flagged.
  line = settingsStatusLine("", true, client);
  EXPECT_EQ(line.text, "Installing the pack...");
  EXPECT_FALSE(line.isError);
  line = settingsStatusLine("", false, client);
  EXPECT_EQ(line.text, client.error);
  EXPECT_TRUE(line.isError);

  // Without an error the settings message shows, flagged as an error only when messageIsError is
  // set. With nothing left, the line is empty.
  client.error.clear();
  line = settingsStatusLine("", false, client);
  EXPECT_EQ(line.text, "Pack installed.");
  EXPECT_FALSE(line.isError);
  client.settings.messageIsError = true;
  EXPECT_TRUE(settingsStatusLine("", false, client).isError);
  client.settings.message.clear();
  EXPECT_EQ(settingsStatusLine("", false, client).text, "");
}

}  // namespace
}  // namespace tovrik::launcher
