/*
 * Checks how the launcher offers, makes and moves its desktop and Start menu shortcuts. Places
 * come from test hooks in the environment, and a fixture supplies the launcher path, the install
 * folder and the link locations. shortcutChoices builds the tick list, and applyShortcutChoices
 * turns a ticked list into links plus a remembered "shortcuts" answer in the launcher conf.
 * shouldAskForShortcuts and shouldOfferShortcutsAgain read that answer back together with whether
 * the links still exist. Results are checked through captured standard output, the conf value and
 * the targets read back from the link files.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "manage/launcher_conf.h"
#include "manage/shortcuts.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/shortcut_file.h"
#include "support/environment_guard.h"
#include "unit/manage/shortcut_fixture.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;


TEST(ShortcutPlaces, ChoicesFollowThePlaces) {
  EnvironmentGuard env;
  clearTestHooks(env);
  // The hook lists the two places as desktop|menu; with both present there are two choices, each
  // ticked by default.
  env.set("CORVEL_LAUNCHER_TEST_SHORTCUTS", "/d|/m");
  std::vector<ChoiceItem> choices = shortcutChoices();
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].label, "Add a desktop shortcut");
  EXPECT_EQ(choices[0].id, 1);
  EXPECT_TRUE(choices[0].checked);
  EXPECT_EQ(choices[1].label, "Add to the Start menu");
  EXPECT_EQ(choices[1].id, 2);
  EXPECT_TRUE(choices[1].checked);

  // An empty desktop side drops that choice, yet the menu keeps id 2: the id belongs to the place,
  // not to its position in the list.
  env.set("CORVEL_LAUNCHER_TEST_SHORTCUTS", "|/m");
  choices = shortcutChoices();
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].id, 2);

  // With no places hook and the press hook set there is nothing to offer, so neither question is
  // asked.
  env.set("CORVEL_LAUNCHER_TEST_SHORTCUTS", std::nullopt);
  env.set("CORVEL_LAUNCHER_TEST_PRESS", "install");
  EXPECT_TRUE(shortcutChoices().empty());
  EXPECT_FALSE(shouldAskForShortcuts("/nowhere/corvel-launcher.exe"));
  EXPECT_FALSE(shouldOfferShortcutsAgain("/nowhere/corvel-launcher.exe"));
}

TEST(SamePath, SameFileOrSameTextIgnoringCaseAndSlashKind) {
  TempFolder folder;
  writeFile(folder / "real" / "file.exe", "x");
  struct Case {
    fs::path first;
    fs::path second;
    bool same;
  } cases[] = {
      {folder / "real" / "file.exe", folder / "real" / ".." / "real" / "." / "file.exe", true},
      {"/Games/PV/Corvel-Launcher.EXE", "/games/pv/corvel-launcher.exe", true},
      {"/games/pv/corvel-launcher.exe", "\\games\\pv\\corvel-launcher.exe", true},
      {"/games/pv/x/../corvel-launcher.exe", "/games/pv/corvel-launcher.exe", true},
      {"/games/pv/corvel-launcher.exe", "/games/pv2/corvel-launcher.exe", false},
      {"", "", false},
      {"/games/pv/corvel-launcher.exe", "", false},
  };
  // The first pair is resolved through a real file; the other paths never exist, so the folding of
  // case, slash kind and dot-dot is done on the text. Two empty paths are not the same, so an
  // unset path never matches anything.
  for (const Case& c : cases) EXPECT_EQ(samePath(c.first, c.second), c.same) << c.first << " | " << c.second;
}

TEST_F(ShortcutFixture, BothTickedMakesValidEntriesAndRemembersAdded) {
  // The fixture starts with no remembered answer, so the first run asks.
  EXPECT_TRUE(shouldAskForShortcuts(launcher));
  ::testing::internal::CaptureStdout();
  const std::string errors = applyShortcutChoices(launcher, shortcutChoices());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(errors, "");
  // Each made link prints one line, desktop first and then Start menu.
  EXPECT_EQ(out, "shortcut: made " + desktopLink().string() + "\nshortcut: made " + menuLink().string() + "\n");
  EXPECT_EQ(readLauncherConf(install, "shortcuts"), "added");
  EXPECT_EQ(readShortcutTarget(desktopLink()), launcher);
  EXPECT_EQ(readShortcutTarget(menuLink()), launcher);
  // No leftover .part file may remain beside the finished desktop link.
  EXPECT_FALSE(fs::exists(fs::path(desktopLink()) += ".part"));
  EXPECT_TRUE(hasShortcutHere(launcher));
  EXPECT_FALSE(shouldAskForShortcuts(launcher));
  EXPECT_FALSE(shouldOfferShortcutsAgain(launcher));

  // After an update the offer comes back when the shortcuts are gone, despite "added".
  fs::remove(desktopLink());
  fs::remove(menuLink());
  // The remembered "added" keeps the first-run question away, while the missing links alone bring
  // back the second offer.
  EXPECT_FALSE(shouldAskForShortcuts(launcher));
  EXPECT_TRUE(shouldOfferShortcutsAgain(launcher));
}

TEST_F(ShortcutFixture, BothUntickedMakesNothingAndRemembersDeclined) {
  std::vector<ChoiceItem> choices = shortcutChoices();
  for (ChoiceItem& choice : choices) choice.checked = false;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(applyShortcutChoices(launcher, choices), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // Not even the place folders are created when nothing is ticked.
  EXPECT_FALSE(fs::exists(desktop));
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_EQ(readLauncherConf(install, "shortcuts"), "declined");
  EXPECT_FALSE(shouldAskForShortcuts(launcher));
  EXPECT_FALSE(shouldOfferShortcutsAgain(launcher));

  // An empty list is a decline as well.
  writeLauncherConf(install, "shortcuts", "added");
  // Declining here overwrites the earlier "added".
  EXPECT_EQ(applyShortcutChoices(launcher, {}), "");
  EXPECT_EQ(readLauncherConf(install, "shortcuts"), "declined");
}

TEST_F(ShortcutFixture, AFailedShortcutIsReportedAndTheAnswerStillKept) {
  // A plain file at the desktop folder's path makes the desktop link fail, while the menu link can
  // still be made.
  writeFile(desktop, "a file where the desktop folder should be");
  ::testing::internal::CaptureStdout();
  const std::string errors = applyShortcutChoices(launcher, shortcutChoices());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(errors.rfind("The shortcut couldn't be saved in " + desktop.string() + " (", 0), 0u) << errors;
  // The error stays on one line so it fits inside the one-line "not made" log entry checked next.
  EXPECT_EQ(errors.find('\n'), std::string::npos);
  EXPECT_NE(out.find("shortcut: not made: " + errors + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("shortcut: made " + menuLink().string() + "\n"), std::string::npos) << out;
  // The answer is kept as "added" although one of the two links failed.
  EXPECT_EQ(readLauncherConf(install, "shortcuts"), "added");
}

TEST_F(ShortcutFixture, MoveRewritesOnlyTheEntriesOfTheOldLauncher) {
  // The new folder name holds $ and %, so the rewritten target must keep such characters
  // literally.
  const fs::path moved = root / "Moved $100%" / "corvel-launcher.exe";
  const fs::path elsewhere = root / "elsewhere" / "corvel-launcher.exe";
  writeFile(elsewhere, "another launcher");
  std::string error;
  ASSERT_TRUE(makeShortcut(desktopLink(), launcher, true, error)) << error;
  ASSERT_TRUE(makeShortcut(menuLink(), elsewhere, false, error)) << error;
  const std::string otherEntry = readFile(menuLink());

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(moveShortcuts(launcher, moved), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "shortcut: moved " + desktopLink().string() + " to " + moved.string() + "\n");
  EXPECT_EQ(readShortcutTarget(desktopLink()), moved);
  EXPECT_EQ(readShortcutTarget(menuLink()), elsewhere);
  // The entry that points elsewhere is left byte for byte as it was.
  EXPECT_EQ(readFile(menuLink()), otherEntry);
}

}  // namespace
}  // namespace tovrik::launcher
