/*
 * Tests the launcher's Add to Steam feature against a made-up Steam folder. It covers finding the
 * Steam folder and the account whose shortcuts.vdf is edited, appending the launcher's entry to
 * that binary list, taking an entry along when an installation moves, and the boxes and printed
 * lines the hub and the installer produce. The AddToSteamTest fixture points the launcher at a
 * temporary Steam through environment variables held by an EnvironmentGuard member. ScriptedBox
 * stands in for the question box and records every box shown. Most tests write a list, call
 * addShortcutToSteam, moveShortcutInSteam or the hub's button, and compare the file byte for byte
 * with lists built by writeBinaryVdf. They also check where the ".before-project-vantrel" copy and
 * the temporary list may exist afterwards.
 */
#include "steam/add_to_steam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "common/text.h"
#include "platform/process.h"
#include "platform/self.h"
#include "platform/system_error.h"
#include "support/environment_guard.h"
#include "support/system.h"
#include "support/run_program.h"
#include "support/steam_list.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using tovrik::testing::EnvironmentGuard;
using tovrik::testing::movedEntry;
using tovrik::testing::otherGamesList;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// The sign-in id at offset zero from this base. Offset 0 would name the folder "0", and the case
// that uses this id expects the search to skip it and fall back to userdata.
constexpr const char* kSteamIdBase = "76561197960265728";

// The temporary name this process writes a new list under.
fs::path temporaryListOf(const fs::path& list) {
  // The name ends in this process's id, so a test can place a folder at exactly the path the code
  // under test writes its new list to, and make that write fail.
  return fs::path(list) += ".project-vantrel-new." + std::to_string(currentProcessId());
}

// A question box that records what it was shown and answers with the first button.
class ScriptedBox : public QuestionBox {
 public:
  // What one call to ask received. withChoices records only whether a choice list was passed, not
  // its items.
  struct Shown {
    std::string title, text, firstButton, secondButton;
    bool errorStyle = false;
    bool withChoices = false;
  };
  using QuestionBox::ask;
  // Always answers 0, the first button, so any path that asks a question goes on as if the first
  // offer was taken.
  int ask(const std::string& title, const std::string& text, const std::string& firstButton,
          const std::string& secondButton, bool errorStyle, std::vector<ChoiceItem>* choices) override {
    shown.push_back({title, text, firstButton, secondButton, errorStyle, choices != nullptr});
    return 0;
  }
  std::vector<Shown> shown;
};

// Builds a text loginusers.vdf with one block per id. Every block gets the same AccountName, and
// MostRecent is taken as given ("1" or "0" in the cases).
std::string loginUsers(const std::vector<std::pair<std::string, std::string>>& idsAndMostRecent) {
  std::string text = "\"users\"\n{\n";
  for (const auto& [id, mostRecent] : idsAndMostRecent) {
    text += "\t\"" + id + "\"\n\t{\n\t\t\"AccountName\"\t\"someone\"\n\t\t\"MostRecent\"\t\"" + mostRecent + "\"\n\t}\n";
  }
  return text + "}\n";
}

// A made-up Steam folder in a temporary folder, with the environment that makes the launcher use
// it and keeps it away from any real Steam.
class AddToSteamTest : public ::testing::Test {
 protected:
  // Each environment entry either sets a variable or, with std::nullopt, leaves it unset, so
  // Steam-running, press and SteamOS settings from the outer environment cannot reach the tests.
  // HOME points into the temporary folder, so only a Steam made there can be found.
  AddToSteamTest()
      : steam(root / "Steam"),
        install(root / "Games" / "Project Vantrel"),
        env{{"CORVEL_LAUNCHER_TEST_STEAM_DIR", pathText(root / "Steam")},
            {"CORVEL_LAUNCHER_TEST_STEAM_RUNNING", std::nullopt},
            {"CORVEL_LAUNCHER_TEST_PRESS", std::nullopt},
            {"TOVRIK_TEST_STEAMOS", std::nullopt},
            {"SteamOS", std::nullopt},
            {"SteamDeck", std::nullopt},
            {"HOME", pathText(root / "home")}} {
    // Only the Steam folder itself is made. Accounts come from account(), so a test that makes
    // none sees a Steam without userdata.
    fs::create_directories(steam);
  }

  // An account folder userdata/<number> with its config folder.
  fs::path account(const std::string& number) {
    const fs::path folder = steam / "userdata" / number;
    fs::create_directories(folder / "config");
    return folder;
  }
  // Only builds the path and creates nothing; the list file stays absent until a test or the
  // launcher writes it.
  fs::path listOf(const std::string& number) { return steam / "userdata" / number / "config" / "shortcuts.vdf"; }

  // Runs the launcher's own request for this installation against the made-up Steam directly, with
  // no box and nothing printed.
  AddToSteamResult add(bool checkOnly = false) {
    return addShortcutToSteam(steam, checkOnly, launcherShortcutRequest(install));
  }

  // Runs the hub's button and returns what it printed.
  std::string pressInHub(ScriptedBox& box) {
    ::testing::internal::CaptureStdout();
    // The hub takes no Steam folder argument and finds Steam through the environment the fixture
    // set.
    addToSteamFromHub(box, install);
    return ::testing::internal::GetCapturedStdout();
  }

  std::string launcherExe() const { return "\"" + pathText(install / "corvel-launcher.exe") + "\""; }

  // Declared before steam, install and env because members are initialized in declaration order
  // and their initializers read root.
  TempFolder root;
  fs::path steam;
  fs::path install;
  EnvironmentGuard env;
};

// A list of entries "0" to "4" for other programs, after a root value of Steam's that the launcher
// does not interpret.
std::string listOfFive() { return writeBinaryVdf(otherGamesList()); }

// Worked numbers: 76561197960266729 minus the base 76561197960265728 is 1001, so that sign-in
// names folder "1001", and ...266730 names "1002". 76561197960265729 gives 1, which has no folder,
// so the next marked id is taken.
TEST_F(AddToSteamTest, FindsTheMostRecentSignInFirstThenTheNewestUserdataFolder) {
  account("0");  // what the SteamID64 base itself would point to
  const fs::path first = account("1001");
  const fs::path second = account("1002");
  // at(m) is the time m minutes before now.
  const auto at = [](int minutes) { return fs::file_time_type::clock::now() - std::chrono::minutes(minutes); };

  struct Case {
    const char* what;
    std::string loginUsers;  // empty: no file
    fs::path expected;
  } cases[] = {
      {"two marked most recent: the first whose folder exists",
       loginUsers({{"76561197960266729", "1"}, {"76561197960266730", "1"}}), first},
      {"the first marked has no folder", loginUsers({{"76561197960265729", "1"}, {"76561197960266730", "1"}}), second},
      {"not marked most recent", loginUsers({{"76561197960266729", "0"}}), second},
      {"at the SteamID64 base", loginUsers({{kSteamIdBase, "1"}}), second},
      {"below the base", loginUsers({{"1001", "1"}}), second},
      {"a key too long for a number", loginUsers({{"765611979602657280000000", "1"}}), second},
      {"a file that does not parse", "\"users\" {", second},
      {"no file", "", second},
  };
  // userdata fallback: 1002's localconfig.vdf is newest, although the folder of 1001 is newer.
  writeFile(first / "config" / "localconfig.vdf", "x");
  writeFile(second / "config" / "localconfig.vdf", "x");
  // 1001's localconfig.vdf is 30 minutes old and 1002's is 10, but 1001's folder is touched 1
  // minute ago. The fallback still expects 1002, so a localconfig.vdf time takes the place of the
  // folder time.
  tovrik::testing::setModifiedTime(first / "config" / "localconfig.vdf", at(30));
  tovrik::testing::setModifiedTime(second / "config" / "localconfig.vdf", at(10));
  tovrik::testing::setModifiedTime(first, at(1));
  for (const Case& c : cases) {
    // An empty loginUsers text means the file is removed. The "no file" case comes after cases
    // that wrote it.
    if (c.loginUsers.empty()) fs::remove(steam / "config" / "loginusers.vdf");
    else writeFile(steam / "config" / "loginusers.vdf", c.loginUsers);
    fs::path found;
    std::string error;
    // ASSERT stops at the first case that finds no account, and c.what names the failing case in
    // the output.
    ASSERT_TRUE(findSteamAccount(steam, found, error)) << c.what;
    EXPECT_EQ(found, c.expected / "config" / "shortcuts.vdf") << c.what;
  }
}

TEST_F(AddToSteamTest, UserdataFallbackUsesFolderTimesAndNeverTheFolderZero) {
  const auto at = [](int minutes) { return fs::file_time_type::clock::now() - std::chrono::minutes(minutes); };
  // Folder "0" gets the newest localconfig.vdf of all and must still never be picked. Neither
  // "abc", which is not a number, nor userdata/3000, which is a file, may be picked.
  const fs::path zero = account("0");
  const fs::path older = account("2001");
  const fs::path newer = account("2002");
  account("abc");
  writeFile(steam / "userdata" / "3000", "a file, not a folder");
  writeFile(zero / "config" / "localconfig.vdf", "x");
  tovrik::testing::setModifiedTime(zero / "config" / "localconfig.vdf", at(0));
  // Without localconfig.vdf the folder's own time counts.
  tovrik::testing::setModifiedTime(older, at(20));
  // 2002's folder time is 5 minutes ago against 20 for 2001, so 2002 is expected.
  tovrik::testing::setModifiedTime(newer, at(5));

  fs::path found;
  std::string error;
  ASSERT_TRUE(findSteamAccount(steam, found, error));
  EXPECT_EQ(found, newer / "config" / "shortcuts.vdf");

  // On equal times the folder listed first stays.
  const auto tie = at(3);
  tovrik::testing::setModifiedTime(older, tie);
  tovrik::testing::setModifiedTime(newer, tie);
  fs::path listedFirst;
  // The expected winner comes from the same directory listing the search walks, since that order
  // is up to the file system.
  for (const auto& entry : fs::directory_iterator(steam / "userdata")) {
    const std::string name = entry.path().filename().string();
    if (name == "2001" || name == "2002") {
      listedFirst = entry.path();
      break;
    }
  }
  ASSERT_TRUE(findSteamAccount(steam, found, error));
  EXPECT_EQ(found, listedFirst / "config" / "shortcuts.vdf");

  // With 2001 and 2002 gone only "0" and "abc" remain, neither of which counts. The error is the
  // same text the hub shows for no account.
  fs::remove_all(older);
  fs::remove_all(newer);
  EXPECT_FALSE(findSteamAccount(steam, found, error));
  EXPECT_EQ(error,
            "Steam has no account on this computer yet. Start Steam and sign in once, close it, then press Add to Steam "
            "again.");
}

// Account 42 is found through its sign-in: 76561197960265770 minus the base is 42.
TEST_F(AddToSteamTest, WithoutAListCreatesItWithEntryZeroAndNoCopy) {
  account("42");
  writeFile(steam / "config" / "loginusers.vdf", loginUsers({{"76561197960265770", "1"}}));
  const AddToSteamResult result = add();
  ASSERT_EQ(result.status, AddToSteamStatus::Added) << result.message;
  EXPECT_EQ(result.shortcutsPath, listOf("42"));

  // The expected file is a root holding only a "shortcuts" map with entry "0".
  BinaryVdfNode shortcuts;
  shortcuts.name = "shortcuts";
  shortcuts.children.push_back(makeShortcutEntry("0", launcherShortcutRequest(install)));
  EXPECT_EQ(readFile(listOf("42")), writeBinaryVdf({shortcuts}));
  // With no list before there is nothing to copy, so no ".before-project-vantrel" file appears.
  EXPECT_FALSE(fs::exists(fs::path(listOf("42")) += ".before-project-vantrel"));
  EXPECT_FALSE(fs::exists(fs::path(listOf("42")) += ".project-vantrel-new"));

  // The account folder may lack its config folder entirely.
  fs::remove_all(steam / "userdata" / "42" / "config");
  // Adding again over the same account folder, now without config, expects the same single-entry
  // list.
  ASSERT_EQ(add().status, AddToSteamStatus::Added);
  EXPECT_EQ(readFile(listOf("42")), writeBinaryVdf({shortcuts}));
}

// The old list ends with two closing bytes: the shortcuts map's and the root's. writeBinaryVdf of
// one entry ends with its own closing byte followed by the root's. That is why two bytes are cut
// from the old list and one from the entry.
TEST_F(AddToSteamTest, AppendsEntryFiveKeepsEveryOtherByteAndACopyOfTheOldList) {
  account("7");
  // Five entries named "0" to "4", so the new one must be named "5".
  const std::string before = listOfFive();
  writeFile(listOf("7"), before);
  // A stale copy from an earlier add, which must be replaced by the list as it stands now.
  writeFile(fs::path(listOf("7")) += ".before-project-vantrel", "an older copy");

  ASSERT_EQ(add().status, AddToSteamStatus::Added);
  const std::string entry = writeBinaryVdf({makeShortcutEntry("5", launcherShortcutRequest(install))});
  // The old bytes up to the list's end byte, the new entry, then the two end bytes.
  EXPECT_EQ(readFile(listOf("7")), before.substr(0, before.size() - 2) + entry.substr(0, entry.size() - 1) + "\x08\x08");
  // The copy now holds the list exactly as it was before this add.
  EXPECT_EQ(readFile(fs::path(listOf("7")) += ".before-project-vantrel"), before);
  EXPECT_FALSE(fs::exists(fs::path(listOf("7")) += ".project-vantrel-new"));
}

TEST_F(AddToSteamTest, AListWithoutAShortcutsMapOrAnEmptyFileGetsOne) {
  account("7");
  BinaryVdfNode other;
  other.type = binary_vdf_type::Text;
  other.name = "note";
  other.text = "kept";
  // A list whose root holds only a text value named note.
  writeFile(listOf("7"), writeBinaryVdf({other}));
  ASSERT_EQ(add().status, AddToSteamStatus::Added);
  BinaryVdfNode shortcuts;
  shortcuts.name = "shortcuts";
  shortcuts.children.push_back(makeShortcutEntry("0", launcherShortcutRequest(install)));
  // The text value stays first, and a new shortcuts map follows it.
  EXPECT_EQ(readFile(listOf("7")), writeBinaryVdf({other, shortcuts}));

  // An empty file is taken as a list with no root values.
  writeFile(listOf("7"), "");
  ASSERT_EQ(add().status, AddToSteamStatus::Added);
  EXPECT_EQ(readFile(listOf("7")), writeBinaryVdf({shortcuts}));
  // Even the empty old file is copied, so the copy exists and is empty.
  EXPECT_EQ(readFile(fs::path(listOf("7")) += ".before-project-vantrel"), "");
}

TEST_F(AddToSteamTest, TheSecondPressFindsTheEntryAndWritesNothing) {
  account("7");
  ScriptedBox box;
  // The first press adds the entry and shows its own box, which is why two boxes are counted
  // below.
  EXPECT_EQ(pressInHub(box), "Add to Steam: added to " + pathText(listOf("7")) + "\n");
  const std::string written = readFile(listOf("7"));
  // The write time is kept to show that the second press did not rewrite the file, not even with
  // the same bytes.
  const auto time = fs::last_write_time(listOf("7"));

  const AddToSteamResult again = add();
  EXPECT_EQ(again.status, AddToSteamStatus::AlreadyThere);
  EXPECT_EQ(again.existingName, "Project Vantrel");
  // existingName and existingVr describe the entry found in the list, here the one the first press
  // wrote.
  EXPECT_TRUE(again.existingVr);
  EXPECT_EQ(pressInHub(box), "Add to Steam: already there (Project Vantrel)\n");
  ASSERT_EQ(box.shown.size(), 2u);
  EXPECT_EQ(box.shown[1].title, "Already in Steam");
  EXPECT_EQ(box.shown[1].text, "Project Vantrel is already in your Steam library. Nothing was changed.");
  EXPECT_FALSE(box.shown[1].errorStyle);
  EXPECT_EQ(readFile(listOf("7")), written);
  EXPECT_EQ(fs::last_write_time(listOf("7")), time);
  // Neither press makes a copy: the first had no list to copy and the second writes nothing.
  EXPECT_FALSE(fs::exists(fs::path(listOf("7")) += ".before-project-vantrel"));
}

// Move Install takes the entry along: only its program and start folder change (the appid, under
// which Steam keeps the player's artwork and play time, stays), every other entry stays byte for
// byte, and Add to Steam from the moved installation then finds it.
TEST_F(AddToSteamTest, AMoveTakesTheEntryAlongAndAddingAgainFindsIt) {
  account("7");
  writeFile(listOf("7"), listOfFive());
  ASSERT_EQ(add().status, AddToSteamStatus::Added);
  // The five other entries with ours as "5" last, as otherGamesList lays them out.
  const std::string added = writeBinaryVdf(otherGamesList(makeShortcutEntry("5", launcherShortcutRequest(install))));
  ASSERT_EQ(readFile(listOf("7")), added);

  const fs::path moved = root / "Elsewhere" / "Project Vantrel";
  const ShortcutRequest request = launcherShortcutRequest(moved);
  // The third argument is the launcher the entry starts before the move; the request describes the
  // moved installation.
  const SteamEntryMoveResult result = moveShortcutInSteam(steam, false, install / "corvel-launcher.exe", request);
  ASSERT_EQ(result.status, SteamEntryMoveStatus::Moved) << result.message;
  EXPECT_EQ(result.shortcutsPath, listOf("7"));
  // movedEntry builds the expected entry from the old one and the new folder.
  const std::string after =
      writeBinaryVdf(otherGamesList(movedEntry(makeShortcutEntry("5", launcherShortcutRequest(install)), moved)));
  EXPECT_EQ(readFile(listOf("7")), after);
  EXPECT_EQ(readFile(fs::path(listOf("7")) += ".before-project-vantrel"), added);
  // The temporary list was renamed into place, so nothing is left under its name.
  EXPECT_FALSE(fs::exists(temporaryListOf(listOf("7"))));

  // Adding from the moved installation finds the moved entry instead of adding a second one.
  const AddToSteamResult again = addShortcutToSteam(steam, false, request);
  EXPECT_EQ(again.status, AddToSteamStatus::AlreadyThere);
  EXPECT_EQ(again.existingName, "Project Vantrel");
  // Nothing is left to move the second time.
  EXPECT_EQ(moveShortcutInSteam(steam, false, install / "corvel-launcher.exe", request).status,
            SteamEntryMoveStatus::NothingToMove);
  EXPECT_EQ(readFile(listOf("7")), after);
}

// Which entry a move takes along: ours (by name) for the old launcher, as the system compares
// paths; nothing else, and never while Steam runs.
TEST_F(AddToSteamTest, AMoveTakesOnlyOurEntryForTheOldLauncher) {
  account("7");
  const fs::path old = root / "Old" / "Project Vantrel";
  const fs::path moved = root / "New" / "Project Vantrel";
  const fs::path oldLauncher = old / "corvel-launcher.exe";
  // Every case entry is named "5" and made with the last request field true; only the name and
  // program vary.
  const auto entry = [](const std::string& name, const fs::path& program) {
    return makeShortcutEntry("5", {name, program, "", true});
  };
  // Overwrites child 2, the Exe value in these entries, to test how the stored program text is
  // read. The by-value parameter leaves the passed entry unchanged.
  const auto withExe = [](BinaryVdfNode made, const std::string& exe) {
    made.children.at(2).text = exe;
    return made;
  };
  // Only on Windows are folder names compared without regard to case. On Windows the case with the
  // capitalized folder expects a move; elsewhere it expects nothing.
  const bool namesIgnoreCase = std::string(systemName()) == "Windows";
  struct Case {
    const char* what;
    BinaryVdfNode entry;
    bool checkOnly;
    SteamEntryMoveStatus expected;
  } cases[] = {
      {"ours", entry("Project Vantrel", oldLauncher), false, SteamEntryMoveStatus::Moved},
      {"ours, written with blanks and a dot part",
       withExe(entry("Project Vantrel", oldLauncher),
               "  \"" + pathText(root / "Old" / "." / "Project Vantrel" / "corvel-launcher.exe") + "\" "),
       false, SteamEntryMoveStatus::Moved},
      {"ours, the folder in other letters",
       entry("Project Vantrel", root / "Old" / "PROJECT VANTREL" / "corvel-launcher.exe"), false,
       namesIgnoreCase ? SteamEntryMoveStatus::Moved : SteamEntryMoveStatus::NothingToMove},
      {"ours while Steam runs", entry("Project Vantrel", oldLauncher), true, SteamEntryMoveStatus::SteamRunning},
      {"another name for the old launcher", entry("Vantrel VR", oldLauncher), false,
       SteamEntryMoveStatus::NothingToMove},
      {"ours for another installation", entry("Project Vantrel", root / "Kept" / "corvel-launcher.exe"), false,
       SteamEntryMoveStatus::NothingToMove},
  };
  for (const Case& c : cases) {
    // Each case writes its own list, so the result of one case cannot reach the next.
    const std::string before = writeBinaryVdf(otherGamesList(c.entry));
    writeFile(listOf("7"), before);
    const SteamEntryMoveResult result =
        moveShortcutInSteam(steam, c.checkOnly, oldLauncher, launcherShortcutRequest(moved));
    EXPECT_EQ(result.status, c.expected) << c.what << ": " << result.message;
    // Only a Moved result may change the file; every other result must leave the bytes as written.
    const bool written = c.expected == SteamEntryMoveStatus::Moved;
    EXPECT_EQ(readFile(listOf("7")), written ? writeBinaryVdf(otherGamesList(movedEntry(c.entry, moved))) : before)
        << c.what;
  }

  // A failure on the way leaves the list as it was, and says so.
  const std::string before = writeBinaryVdf(otherGamesList(entry("Project Vantrel", oldLauncher)));
  writeFile(listOf("7"), before);
  // A folder with a file inside, at the temporary name, makes writing the new list fail.
  writeFile(temporaryListOf(listOf("7")) / "in the way", "");
  const SteamEntryMoveResult failed = moveShortcutInSteam(steam, false, oldLauncher, launcherShortcutRequest(moved));
  EXPECT_EQ(failed.status, SteamEntryMoveStatus::Failed);
  // rfind with position 0 returns 0 only when the message begins with the text.
  EXPECT_EQ(failed.message.rfind("could not write " + pathText(temporaryListOf(listOf("7"))), 0), 0u) << failed.message;
  EXPECT_EQ(readFile(listOf("7")), before);
  // remove_all clears the blocking folder and its file for the steps below.
  fs::remove_all(temporaryListOf(listOf("7")));

  // Without Steam or an account there is nothing to move.
  EXPECT_EQ(moveShortcutInSteam(root / "missing", false, oldLauncher, launcherShortcutRequest(moved)).status,
            SteamEntryMoveStatus::NothingToMove);
  fs::remove_all(steam / "userdata");
  EXPECT_EQ(moveShortcutInSteam(steam, false, oldLauncher, launcherShortcutRequest(moved)).status,
            SteamEntryMoveStatus::NothingToMove);
}

// Steam ran during the move, so the entry still starts the old launcher, which is gone: Add to
// Steam from the moved installation points that entry here instead of adding a second one.
TEST_F(AddToSteamTest, AMoveWhileSteamRunsIsFinishedByAddToSteamLater) {
  account("7");
  writeFile(listOf("7"), listOfFive());
  ASSERT_EQ(add().status, AddToSteamStatus::Added);
  const std::string added = readFile(listOf("7"));
  const fs::path old = install;
  const fs::path moved = root / "Elsewhere" / "Project Vantrel";
  // A file in the old installation, so the rename moves a real folder and the old launcher is
  // really gone afterwards.
  writeFile(old / "corvel-launcher.exe", "launcher");
  fs::create_directories(moved.parent_path());
  fs::rename(old, moved);
  // From here the fixture's add and hub press act for the moved installation.
  install = moved;

  // The test variable makes the launcher treat Steam as running, so moveSteamEntry only prints
  // what to do.
  env.set("CORVEL_LAUNCHER_TEST_STEAM_RUNNING", "1");
  ::testing::internal::CaptureStdout();
  moveSteamEntry(old, moved);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "move: Steam runs, so its entry still starts " + pathText(old / "corvel-launcher.exe") +
                "; close Steam, then press Add to Steam in the moved launcher to point it at " + pathText(moved) +
                "\n");
  ScriptedBox box;
  EXPECT_EQ(pressInHub(box), "Add to Steam: Steam is running; nothing changed\n");
  // The list still holds the entry for the old launcher.
  EXPECT_EQ(readFile(listOf("7")), added);

  // With Steam closed, the press finds the entry whose launcher is gone and points it here instead
  // of adding.
  env.set("CORVEL_LAUNCHER_TEST_STEAM_RUNNING", "0");
  EXPECT_EQ(pressInHub(box), "Add to Steam: the entry now starts " + pathText(moved / "corvel-launcher.exe") +
                                 " (it started " + pathText(old / "corvel-launcher.exe") + ", which is gone)\n");
  EXPECT_EQ(readFile(listOf("7")),
            writeBinaryVdf(otherGamesList(movedEntry(makeShortcutEntry("5", launcherShortcutRequest(old)), moved))));
  ASSERT_EQ(box.shown.size(), 2u);
  EXPECT_EQ(box.shown[1].title, "Updated in Steam");
  EXPECT_EQ(box.shown[1].text, "Project Vantrel's entry in your Steam library started " +
                                   pathText(old / "corvel-launcher.exe") +
                                   ", which isn't there any more. It starts this launcher now; its launch options and "
                                   "the rest of what you set for it in Steam stay as they were.");
  EXPECT_FALSE(box.shown[1].errorStyle);
  // A further press finds the redirected entry as already there.
  EXPECT_EQ(pressInHub(box), "Add to Steam: already there (Project Vantrel)\n");
}

// An entry is taken over only when it is surely ours and its launcher surely gone; otherwise Add
// to Steam adds its own beside it and leaves it byte for byte.
TEST_F(AddToSteamTest, AddToSteamLeavesEveryOtherEntryThatLooksAbandonedAlone) {
  account("7");
  const fs::path gone = root / "Old" / "Project Vantrel" / "corvel-launcher.exe";
  // Only root/Old is made, not the launcher's own folder. The "Unplugged" case, whose whole path
  // is absent, is not taken over either.
  fs::create_directories(root / "Old");
  const fs::path kept = root / "Kept" / "Project Vantrel" / "corvel-launcher.exe";
  // A real file, so that entry's launcher still exists.
  writeFile(kept, "a second installation's launcher");
  const auto entry = [](const std::string& name, const fs::path& program) {
    return makeShortcutEntry("5", {name, program, "", true});
  };
  BinaryVdfNode numberExe = entry("Project Vantrel", gone);
  // Exe is replaced by an Int32 value 7, so this entry has no text path at all.
  numberExe.children.at(2) = BinaryVdfNode{binary_vdf_type::Int32, "Exe", "", 7, "", {}};
  struct Case {
    const char* what;
    BinaryVdfNode entry;
  } cases[] = {
      {"another name", entry("Vantrel VR", gone)},
      {"its launcher is still there", entry("Project Vantrel", kept)},
      {"on a drive that is not there", entry("Project Vantrel", root / "Unplugged" / "PV" / "corvel-launcher.exe")},
      {"another program", entry("Project Vantrel", root / "Old" / "Project Vantrel" / "corvel.exe")},
      {"a relative path", entry("Project Vantrel", fs::path("Project Vantrel") / "corvel-launcher.exe")},
      {"an Exe that is a number", numberExe},
  };
  for (const Case& c : cases) {
    writeFile(listOf("7"), writeBinaryVdf(otherGamesList(c.entry)));
    const AddToSteamResult result = add();
    EXPECT_EQ(result.status, AddToSteamStatus::Added) << c.what << ": " << result.message;
    BinaryVdfList expected = otherGamesList(c.entry);
    // expected.back() is the shortcuts map, last in the root. The new entry follows the case's
    // entry "5", so it is named "6".
    expected.back().children.push_back(makeShortcutEntry("6", launcherShortcutRequest(install)));
    EXPECT_EQ(readFile(listOf("7")), writeBinaryVdf(expected)) << c.what;
  }
}

// A by-hand entry for this launcher under another name must be reported as already there, under
// its own name.
TEST_F(AddToSteamTest, AnEntryAddedByHandIsNamedInTheMessage) {
  account("7");
  BinaryVdfNode shortcuts;
  shortcuts.name = "shortcuts";
  // Made with the last request field false, unlike the launcher's own entries.
  BinaryVdfNode byHand = makeShortcutEntry("0", {"Vantrel VR", install / "corvel-launcher.exe", "", false});
  for (auto& child : byHand.children) {
    // The Exe is lower-cased with asciiLower and padded with blanks; the test expects it to be
    // recognized as this launcher on every system.
    if (child.name == "Exe") child.text = "  " + asciiLower(child.text) + " ";
  }
  shortcuts.children.push_back(byHand);
  const std::string before = writeBinaryVdf({shortcuts});
  writeFile(listOf("7"), before);

  // Steam running does not stop the check.
  env.set("CORVEL_LAUNCHER_TEST_STEAM_RUNNING", "1");
  ScriptedBox box;
  EXPECT_EQ(pressInHub(box), "Add to Steam: already there (Vantrel VR)\n");
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].title, "Already in Steam");
  // Unlike the launcher's own entry, this one gets the tip about Include in VR Library.
  EXPECT_EQ(box.shown[0].text,
            "Project Vantrel is already in your Steam library (as \"Vantrel VR\"). Nothing was changed.\n\nTo start it "
            "from SteamVR's library in the headset too, tick \"Include in VR Library\" in its Properties in Steam.");
  EXPECT_EQ(readFile(listOf("7")), before);
}

// For each system kind, a running Steam gives one OK box with no second button and no choices. The
// list and its copy stay untouched.
TEST_F(AddToSteamTest, SteamRunningChangesNothingAndSaysWhatToDo) {
  account("7");
  const std::string before = listOfFive();
  writeFile(listOf("7"), before);
  // Steam counts as running for every case.
  env.set("CORVEL_LAUNCHER_TEST_STEAM_RUNNING", "1");

  struct Case {
    const char* what;
    std::optional<std::string> steamDeck, steamOS, testSteamOS;
    std::string title;
    bool warning;
    std::string textStart;
  } cases[] = {
      {"desktop", {}, {}, {}, "Close Steam first", false,
       "Steam keeps its list of games while it runs and writes it back when it closes, so it has to be closed while "
       "Project Vantrel is added. Close Steam (Steam > Exit, or its icon by the clock > Exit), then press Add to Steam "
       "again. Nothing was changed."},
      {"Steam Deck", "1", {}, {}, "Couldn't add it to Steam", true,
       "Steam runs and couldn't be asked to add Project Vantrel. Nothing was changed.\n\nIn Desktop Mode you can add it "
       "by hand: in Steam, Games > Add a Non-Steam Game to My Library, then Browse to corvel-launcher.exe in " +
           pathText(install) + "."},
      {"SteamOS turned off by the test variable", {}, "1", "0", "Close Steam first", false, ""},
  };
  // In the last case TOVRIK_TEST_STEAMOS "0" overrides SteamOS "1", so the desktop box is
  // expected. Its empty textStart skips the text check.
  for (const Case& c : cases) {
    // Each case sets or clears all three SteamOS variables, so nothing carries over from the
    // previous case.
    env.set("SteamDeck", c.steamDeck);
    env.set("SteamOS", c.steamOS);
    env.set("TOVRIK_TEST_STEAMOS", c.testSteamOS);
    ScriptedBox box;
    EXPECT_EQ(pressInHub(box), "Add to Steam: Steam is running; nothing changed\n") << c.what;
    ASSERT_EQ(box.shown.size(), 1u) << c.what;
    EXPECT_EQ(box.shown[0].title, c.title) << c.what;
    EXPECT_EQ(box.shown[0].errorStyle, c.warning) << c.what;
    EXPECT_EQ(box.shown[0].firstButton, "OK");
    EXPECT_EQ(box.shown[0].secondButton, "");
    EXPECT_FALSE(box.shown[0].withChoices);
    if (!c.textStart.empty()) {
      EXPECT_EQ(box.shown[0].text, c.textStart) << c.what;
    }
  }
  EXPECT_EQ(readFile(listOf("7")), before);
  EXPECT_FALSE(fs::exists(fs::path(listOf("7")) += ".before-project-vantrel"));
  std::string command = "untouched";
  // Under this test environment, asking the running Steam to add fails and empties the command,
  // replacing the "untouched" text.
  EXPECT_FALSE(askRunningSteamToAdd(install / "corvel-launcher.exe", command));
  EXPECT_EQ(command, "");
}

// If Steam's appconfig.json lists the game's own VR manifest, the added message tells the player
// to remove that second entry.
TEST_F(AddToSteamTest, AddedMessageWarnsAboutTheGamesOwnVrEntry) {
  account("7");
  // manifest_paths names a file TovrikVR.VRManifest, which makes the added box carry the paragraph
  // about the game's own entry.
  writeFile(steam / "config" / "appconfig.json", R"({"manifest_paths": ["/games/pv/TovrikVR.VRManifest"]})");
  ScriptedBox box;
  // The printed line is not checked here; only the box is.
  pressInHub(box);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].title, "Added to Steam");
  EXPECT_FALSE(box.shown[0].errorStyle);
  EXPECT_EQ(box.shown[0].text,
            "Project Vantrel is in your Steam library now, and in SteamVR's library in the headset. Start it from there "
            "once Steam runs: Steam opens this launcher, where you press Play (or Host or Join in the Online tab).\n\n"
            "To go straight into the game when you play alone, give it the launch option --play in Steam (Properties "
            "of Project Vantrel, Launch Options).\n\nThe game's own entry is in SteamVR's library too, so the headset "
            "would show Project Vantrel twice. Remove that one in the game: F1 > VR > Remove from SteamVR Library.");

  EXPECT_TRUE(isVrManifestListed(steam));
  // Another manifest file, or a Steam folder that does not exist, reads as not listed.
  writeFile(steam / "config" / "appconfig.json", R"({"manifest_paths": ["/other/app.vrmanifest"]})");
  EXPECT_FALSE(isVrManifestListed(steam));
  EXPECT_FALSE(isVrManifestListed(root / "nowhere"));
}

// Each missing piece gives its own printed line and an error-styled box.
TEST_F(AddToSteamTest, NoSteamFolderAndNoAccountAreWarnings) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string log, title, text;
  } cases[] = {
      {"no Steam folder", [&] { env.set("CORVEL_LAUNCHER_TEST_STEAM_DIR", pathText(root / "missing")); },
       "Add to Steam: no Steam folder\n", "Steam not found",
       "Steam isn't installed on this computer, or this launcher can't find it. Install Steam and sign in once, then "
       "press Add to Steam again."},
      {"no account", [&] { env.set("CORVEL_LAUNCHER_TEST_STEAM_DIR", pathText(steam)); }, "Add to Steam: no account\n", "No Steam account",
       "Steam has no account on this computer yet. Start Steam and sign in once, close it, then press Add to Steam "
       "again."},
  };
  // setUp changes the Steam folder variable. The second case sets it back after the first pointed
  // it elsewhere; the made-up Steam has no userdata, hence no account.
  for (const Case& c : cases) {
    c.setUp();
    ScriptedBox box;
    EXPECT_EQ(pressInHub(box), c.log) << c.what;
    ASSERT_EQ(box.shown.size(), 1u) << c.what;
    EXPECT_EQ(box.shown[0].title, c.title) << c.what;
    EXPECT_EQ(box.shown[0].text, c.text) << c.what;
    EXPECT_TRUE(box.shown[0].errorStyle) << c.what;
  }
  // An empty Steam path gives NoSteamFolder at once.
  EXPECT_EQ(addShortcutToSteam({}, false, launcherShortcutRequest(install)).status, AddToSteamStatus::NoSteamFolder);
  // No press made userdata in the made-up Steam.
  EXPECT_FALSE(fs::exists(steam / "userdata"));
}

// The reader's reason for refusing a list is passed through to the printed line, the box and the
// result message. The file keeps its bytes.
TEST_F(AddToSteamTest, AListInAnUnknownFormIsLeftAloneWithTheReadersReason) {
  account("7");
  // Kept for the second half: one byte after the end must be refused, not dropped.
  const std::string before = listOfFive() + "\x05";  // one stray byte after the list's end
  // A shortcuts map holding one value with type byte 0x05, which the reader reports as unknown.
  // The explicit lengths keep the embedded NUL bytes in the strings.
  const std::string unknownType = std::string("\x00shortcuts\x00", 11) + "\x05" + std::string("x\x00", 2) + "\x08\x08";
  writeFile(listOf("7"), unknownType);

  ScriptedBox box;
  EXPECT_EQ(pressInHub(box),
            "Add to Steam: failed: Steam's list of non-Steam games is in a form this launcher doesn't know (an unknown "
            "value type (0x05))\n");
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].title, "Couldn't add it to Steam");
  EXPECT_TRUE(box.shown[0].errorStyle);
  EXPECT_EQ(box.shown[0].text,
            "Project Vantrel couldn't be added to Steam: Steam's list of non-Steam games is in a form this launcher "
            "doesn't know (an unknown value type (0x05)). Nothing was changed.\n\nYou can add it by hand: in Steam, "
            "Games > Add a Non-Steam Game to My Library, then Browse to corvel-launcher.exe in " +
                pathText(install) + ".");
  // The unknown list is left as written.
  EXPECT_EQ(readFile(listOf("7")), unknownType);

  writeFile(listOf("7"), before);
  const AddToSteamResult result = add();
  EXPECT_EQ(result.status, AddToSteamStatus::Failed);
  EXPECT_EQ(result.message,
            "Steam's list of non-Steam games is in a form this launcher doesn't know (there is more after the end of "
            "the list)");
  EXPECT_EQ(readFile(listOf("7")), before);
  // The refusal comes before any copy or temporary file is made.
  EXPECT_FALSE(fs::exists(fs::path(listOf("7")) += ".before-project-vantrel"));
  EXPECT_FALSE(fs::exists(fs::path(listOf("7")) += ".project-vantrel-new"));
}

// A root entry named "shortcuts" that is not a map cannot take the new entry: the list is refused
// as unknown, every press, and never reported as added.
TEST_F(AddToSteamTest, AShortcutsEntryThatIsNotAMapIsRefusedAsUnknown) {
  account("7");
  // Values of other types named like the list. Types 0x07 and 0x03 get raw payloads of 8 and 4
  // bytes, matching the case names.
  const auto node = [](std::uint8_t type, const std::string& name) {
    BinaryVdfNode made;
    made.type = type;
    made.name = name;
    if (type == 0x07) made.raw = std::string(8, '\x01');
    if (type == 0x03) made.raw = std::string(4, '\x02');
    if (type == binary_vdf_type::Text) made.text = "not a list";
    if (type == binary_vdf_type::Int32) made.number = 7;
    return made;
  };
  BinaryVdfNode map = node(binary_vdf_type::Map, "shortcuts");
  map.children.push_back(makeShortcutEntry("0", {"Other", "/games/other.sh", "", false}));
  struct Case {
    const char* what;
    BinaryVdfList root;
    const char* name;  // as the file spells it
  };
  // The names differ in case, so an entry named Shortcuts or SHORTCUTS still counts as the list
  // and is refused. The reason quotes each name as the file spells it.
  const std::vector<Case> cases = {
      {"text", {node(binary_vdf_type::Text, "shortcuts")}, "shortcuts"},
      {"integer", {node(binary_vdf_type::Int32, "Shortcuts")}, "Shortcuts"},
      {"8-byte value", {node(0x07, "SHORTCUTS")}, "SHORTCUTS"},
      {"4-byte value", {node(0x03, "shortcuts")}, "shortcuts"},
      // The last of several entries of that name is the list.
      {"a map, then a text", {map, node(binary_vdf_type::Text, "shortcuts")}, "shortcuts"},
  };
  for (const Case& c : cases) {
    const std::string before = writeBinaryVdf(c.root);
    writeFile(listOf("7"), before);
    const std::string reason =
        std::string("Steam's list of non-Steam games is in a form this launcher doesn't know (its \"") + c.name +
        "\" entry is not a map)";
    // Two presses in a row, so the first refusal leaves nothing behind that changes the second.
    for (int press = 0; press < 2; ++press) {
      const AddToSteamResult result = add();
      EXPECT_EQ(result.status, AddToSteamStatus::Failed) << c.what;
      EXPECT_EQ(result.message, reason) << c.what;
    }
    ScriptedBox box;
    EXPECT_EQ(pressInHub(box), "Add to Steam: failed: " + reason + "\n") << c.what;
    ASSERT_EQ(box.shown.size(), 1u) << c.what;
    EXPECT_EQ(box.shown[0].title, "Couldn't add it to Steam") << c.what;
    EXPECT_TRUE(box.shown[0].errorStyle) << c.what;
    EXPECT_EQ(readFile(listOf("7")), before) << c.what;
    EXPECT_FALSE(fs::exists(fs::path(listOf("7")) += ".before-project-vantrel")) << c.what;
    // Neither the copy nor the temporary list exists after a refusal.
    EXPECT_FALSE(fs::exists(temporaryListOf(listOf("7")))) << c.what;
  }
}

// Each later step that can fail leaves Steam's list byte for byte as it was.
TEST_F(AddToSteamTest, EveryFailingStepLeavesTheListAsItWas) {
  account("7");
  const fs::path list = listOf("7");
  const fs::path copy = fs::path(list) += ".before-project-vantrel";
  // The name this process writes the new list under, blocked in one case below.
  const fs::path temporary = temporaryListOf(list);
  const std::string before = listOfFive();

  struct Case {
    const char* what;
    std::function<void()> setUp;
    ShortcutRequest request;
    std::string messageStart;
  } cases[] = {
      {"the new list does not read back", [] {},
       {std::string("Project\0Vantrel", 15), install / "corvel-launcher.exe", "", true},
       "the new list did not read back (an unknown value type (0x56))"},
      {"the copy cannot be made", [&] { writeFile(copy / "in the way", ""); }, launcherShortcutRequest(install),
       "could not keep a copy of Steam's list as " + pathText(copy) + " ("},
      {"the temporary file cannot be written", [&] { writeFile(temporary / "in the way", ""); },
       launcherShortcutRequest(install), "could not write " + pathText(temporary)},
  };
  // The first case's name keeps a NUL after "Project" through the explicit length 15. The written
  // name ends there, so reading back takes the next byte, 'V' (0x56), as a value type, and the add
  // fails before the list is replaced.
  for (const Case& c : cases) {
    writeFile(list, before);
    c.setUp();
    const AddToSteamResult result = addShortcutToSteam(steam, false, c.request);
    EXPECT_EQ(result.status, AddToSteamStatus::Failed) << c.what;
    EXPECT_EQ(result.message.substr(0, c.messageStart.size()), c.messageStart) << c.what << ": " << result.message;
    EXPECT_EQ(readFile(list), before) << c.what;
    // Clears whatever each case left at the copy and temporary names, so the next case starts from
    // the same state.
    fs::remove_all(copy);
    fs::remove_all(temporary);
  }

  // A list that cannot be read at all.
  fs::remove(list);
  // A folder with a file inside stands where the list should be.
  fs::create_directories(list / "a folder");
  const AddToSteamResult unreadable = add();
  EXPECT_EQ(unreadable.status, AddToSteamStatus::Failed);
  EXPECT_EQ(unreadable.message, "Steam's list of non-Steam games could not be read (" + pathText(list) +
                                    "): it is not a file (a folder, a pipe or a device stands there)");
}

// Whether this process may write into a folder without write permission (root may).
bool permissionsAreIgnored(const fs::path& scratch) {
  const fs::path folder = scratch / "probe";
  fs::create_directories(folder);
  // The owner may read and enter the folder but not write in it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // Creating the file succeeds only if write permission is not enforced, as for root.
  const bool written = static_cast<bool>(std::ofstream(folder / "file"));
  // Write permission is restored first, so remove_all can delete the probe.
  fs::permissions(folder, fs::perms::owner_all);
  fs::remove_all(folder);
  return written;
}

// Makes the folder of Steam's list read-only: the copy cannot be made there, and when the copy and
// the temporary file already exist (writable), the final rename is what fails.
TEST(AddToSteamReadOnlyFolder, LeavesTheListAsItWasPosix) {
  TempFolder scratch;
  // When permissions are ignored, the read-only folder could not make any step fail, so the checks
  // below would mean nothing.
  if (permissionsAreIgnored(scratch.path())) {
    // Run this very test again as an unprivileged user, for whom permissions hold.
    if (tovrik::testing::runningUnprivileged()) FAIL() << "permissions are ignored even unprivileged";
    const auto run = tovrik::testing::rerunUnprivileged("AddToSteamReadOnlyFolder.LeavesTheListAsItWasPosix");
    // Without a way to rerun unprivileged, the test is skipped with the reason.
    if (!run.ran) GTEST_SKIP() << run.why;
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }

  const fs::path steam = scratch / "Steam";
  const fs::path config = steam / "userdata" / "7" / "config";
  const fs::path list = config / "shortcuts.vdf";
  const std::string before = listOfFive();
  writeFile(list, before);
  const ShortcutRequest request = launcherShortcutRequest(scratch / "game");
  // Read and enter, but no write, for the owner.
  const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;

  // With the config folder read-only the lock file cannot be created, and that is the first step
  // to fail.
  fs::permissions(config, readOnly);
  AddToSteamResult result = addShortcutToSteam(steam, false, request);
  EXPECT_EQ(result.status, AddToSteamStatus::Failed);
  EXPECT_EQ(result.message, "could not lock Steam's list (Permission denied)");
  EXPECT_EQ(readFile(list), before);

  // With the lock file there (as a launcher that added before leaves it), the copy is what fails.
  fs::permissions(config, fs::perms::owner_all);
  // The lock file sits next to the list, under the list's name plus ".project-vantrel-lock".
  writeFile(fs::path(list) += ".project-vantrel-lock", "");
  fs::permissions(config, readOnly);
  result = addShortcutToSteam(steam, false, request);
  EXPECT_EQ(result.status, AddToSteamStatus::Failed);
  EXPECT_EQ(result.message, "could not keep a copy of Steam's list as " + pathText(fs::path(list) += ".before-project-vantrel") + " (Permission denied)");
  EXPECT_EQ(readFile(list), before);

  // The copy and the new list are made new under names of their own and renamed into place: files
  // left at their names are never written into, so in a read-only folder the copy fails still, and
  // the older copy stays as it was.
  fs::permissions(config, fs::perms::owner_all);
  writeFile(fs::path(list) += ".before-project-vantrel", "an older copy");
  writeFile(temporaryListOf(list), "");
  fs::permissions(config, readOnly);
  result = addShortcutToSteam(steam, false, request);
  EXPECT_EQ(result.status, AddToSteamStatus::Failed);
  EXPECT_EQ(result.message, "could not keep a copy of Steam's list as " + pathText(fs::path(list) += ".before-project-vantrel") + " (Permission denied)");
  EXPECT_EQ(readFile(list), before);
  // The older copy keeps its text, so nothing was written into it.
  EXPECT_EQ(readFile(fs::path(list) += ".before-project-vantrel"), "an older copy");
  // Write permission is restored so the temporary folder can be removed.
  fs::permissions(config, fs::perms::owner_all);
}

// A test that presses Add to Steam without a made-up Steam only shows a notice.
TEST_F(AddToSteamTest, APressWithoutAMadeUpSteamLeavesTheRealOneAlone) {
  // A Steam in the home folder that the launcher would otherwise find.
  const fs::path homeSteam = root / "home" / ".steam" / "steam";
  fs::create_directories(homeSteam / "userdata" / "7" / "config");
  // Unsetting the test Steam folder would let the launcher look under HOME, where a Steam with an
  // account now stands.
  env.set("CORVEL_LAUNCHER_TEST_STEAM_DIR", std::nullopt);
  env.set("CORVEL_LAUNCHER_TEST_PRESS", "steam");
  ScriptedBox box;
  // Nothing is printed; the box carries the notice instead.
  EXPECT_EQ(pressInHub(box), "");
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].title, "Add to Steam");
  EXPECT_EQ(box.shown[0].text, "(a test without CORVEL_LAUNCHER_TEST_STEAM_DIR: the real Steam is left alone)");
  // The home Steam's account gets no list.
  EXPECT_FALSE(fs::exists(homeSteam / "userdata" / "7" / "config" / "shortcuts.vdf"));
}

// The made-up home's Steam above is one the launcher would find on Linux, so the test shows that
// the test run keeps it away.
TEST_F(AddToSteamTest, TheHomesSteamWouldBeFoundWithoutATestFolderPosix) {
  const fs::path homeSteam = root / "home" / ".steam" / "steam";
  fs::create_directories(homeSteam / "userdata" / "7" / "config");
  // findSteamFolder follows HOME, which the fixture points into the temporary folder.
  EXPECT_EQ(findSteamFolder(), homeSteam);
}

// addToSteamAtInstall returns the sentence the installer shows and prints one line for each
// outcome.
TEST_F(AddToSteamTest, AtTheEndOfAnInstallReturnsTheSentenceForEachOutcome) {
  const std::string fallback =
      "Press Add to Steam in its launcher, then play it from Steam (Game Mode too), so the controllers work.";
  const auto atInstall = [&] {
    ::testing::internal::CaptureStdout();
    std::string sentence = addToSteamAtInstall(install);
    return std::make_pair(sentence, ::testing::internal::GetCapturedStdout());
  };

  // No account yet, so nothing is added.
  EXPECT_EQ(atInstall(), std::make_pair(fallback, std::string("install: not added to Steam\n")));  // no account
  account("7");
  env.set("CORVEL_LAUNCHER_TEST_STEAM_RUNNING", "1");
  // Steam running stops the add, and no list file appears.
  EXPECT_EQ(atInstall(), std::make_pair(fallback, std::string("install: not added to Steam\n")));
  EXPECT_FALSE(fs::exists(listOf("7")));
  env.set("CORVEL_LAUNCHER_TEST_STEAM_RUNNING", "0");
  EXPECT_EQ(atInstall(), std::make_pair(std::string("It is in your Steam library now, under Non-Steam: play it from "
                                                    "there (Game Mode too), so the controllers work."),
                                        "install: added to Steam (" + pathText(listOf("7")) + ")\n"));
  env.set("CORVEL_LAUNCHER_TEST_STEAM_RUNNING", "1");
  // Once the list holds the entry, a running Steam does not stop the already-in-Steam answer.
  EXPECT_EQ(atInstall(), std::make_pair(std::string("It is in your Steam library already: play it from there (Game "
                                                    "Mode too), so the controllers work."),
                                        std::string("install: already in Steam\n")));

  // An installation removed by hand before this one: its entry now starts the new launcher.
  const fs::path removed = root / "Removed" / "Project Vantrel";
  // Only root/Removed is made, so the old entry's launcher is missing while a folder above it
  // exists, and the entry is taken over.
  fs::create_directories(removed.parent_path());
  writeFile(listOf("7"), writeBinaryVdf(otherGamesList(makeShortcutEntry("5", launcherShortcutRequest(removed)))));
  env.set("CORVEL_LAUNCHER_TEST_STEAM_RUNNING", "0");
  EXPECT_EQ(atInstall(), std::make_pair(std::string("It is in your Steam library now, under Non-Steam: play it from "
                                                    "there (Game Mode too), so the controllers work."),
                                        "install: Steam's entry now starts " +
                                            pathText(install / "corvel-launcher.exe") + " (it started " +
                                            pathText(removed / "corvel-launcher.exe") + ", which is gone)\n"));
}

TEST_F(AddToSteamTest, OnSteamOSATestWithoutAMadeUpSteamLeavesTheRealOneAlonePosix) {
  // Without a made-up Steam, a test run never touches the real one, whatever the variable holds.
  env.set("CORVEL_LAUNCHER_TEST_STEAM_DIR", std::nullopt);
  // An empty value counts as SteamOS (see the IsSteamOS cases), so this run takes the SteamOS path
  // and still leaves the real Steam alone.
  env.set("TOVRIK_TEST_STEAMOS", "");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(addToSteamAtInstall(install),
            "Press Add to Steam in its launcher, then play it from Steam (Game Mode too), so the controllers work.");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "install: SteamOS, a test without a made-up Steam: the real Steam is left alone\n");
}

// Places are checked in order, and a place counts only if a folder stands there.
TEST(FindSteamFolder, TakesTheFirstInstallPlaceThatIsAFolderPosix) {
  TempFolder home;
  EnvironmentGuard env{{"HOME", home.path().string()}};
  // A fresh HOME holds no Steam.
  EXPECT_EQ(findSteamFolder(), fs::path());
  // A file at ~/.steam/steam is passed over.
  writeFile(home / ".steam" / "steam", "a file, not a folder");
  EXPECT_EQ(findSteamFolder(), fs::path());
  fs::create_directories(home / ".local" / "share" / "Steam");
  EXPECT_EQ(findSteamFolder(), home / ".local" / "share" / "Steam");
  // Steam's own link from ~/.steam/steam to its folder comes first.
  fs::remove(home / ".steam" / "steam");
  // Once ~/.steam/steam is a link to the folder, it is returned as the link's path, not the folder
  // it points to.
  fs::create_directory_symlink(home / ".local" / "share" / "Steam", home / ".steam" / "steam");
  EXPECT_EQ(findSteamFolder(), home / ".steam" / "steam");
}

TEST(IsSteamOS, FollowsTheTestVariableThenSteamsOwn) {
  struct Case {
    std::optional<std::string> test, steamOS, steamDeck;
    bool expected;
  } cases[] = {
      {{}, {}, {}, false},          {{}, "1", {}, true},          {{}, {}, "1", true},
      {{}, "true", "yes", false},   {"0", "1", "1", false},       {"1", {}, {}, true},
      {"yes", "0", {}, true},       {"", "1", {}, true},
  };
  // By the expected results, a set test variable decides alone: any value but "0" means SteamOS,
  // even an empty one. Without it, SteamOS or SteamDeck set to "1" means SteamOS, while "true" and
  // "yes" do not.
  for (const Case& c : cases) {
    // The guard lives for one iteration and sets or clears all three variables for that case.
    EnvironmentGuard env{{"TOVRIK_TEST_STEAMOS", c.test}, {"SteamOS", c.steamOS}, {"SteamDeck", c.steamDeck}};
    // Unset variables are printed as "-" to name the failing case.
    EXPECT_EQ(isSteamOS(), c.expected) << c.test.value_or("-") << " " << c.steamOS.value_or("-") << " "
                                       << c.steamDeck.value_or("-");
  }
}

}  // namespace
}  // namespace tovrik::launcher
