/*
 * Checks the Move Install tab's flow from choosing a destination, through pressing Move, to
 * following the background MoveJob until it finishes. chooseMoveFolder validates the choice and
 * fills tab.moveTo and tab.moveMessage. pressMove checks the install folder and starts a job held
 * in tab.moveJob. followMoveJob reads the job's atomic state, reports the outcome in moveMessage
 * and drops the job once it is Done or Failed. Each test builds a throwaway install under a
 * TempFolder, so real files are moved and checked on disk.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/text.h"
#include "steam/steam_library.h"
#include "ui/move_install_tab.h"
#include "support/environment_guard.h"
#include "support/steam_list.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::movedEntry;
using tovrik::testing::otherGamesList;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

// Lays down what the tests treat as a recognised installation: the two executables, the assets
// marker and an empty save/card0 folder. pressMove accepts a folder holding just these, while an
// extra file such as the document added later makes it refuse.
void makeInstall(const fs::path& folder) {
  writeFile(folder / "corvel.exe", "game");
  writeFile(folder / "corvel-launcher.exe", "launcher");
  writeFile(folder / "assets" / ".tovrik-assets", "GTVE01 revision=1\n");
  fs::create_directories(folder / "save" / "card0");
}

// Polls every 10 ms for at most 500 rounds, so a hung move gives up after about five seconds and
// the following state check reports it instead of blocking the test.
void waitWhileRunning(const MoveJob& job) {
  for (int i = 0; i < 500 && job.state.load() == MoveJob::Running; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(MoveInstallTab, BrowseChoicesGoThroughTheFolderRule) {
  TempFolder root;
  const fs::path install = root / "install";
  makeInstall(install);
  writeFile(root / "busy" / "letter.txt", "hello");

  struct Case {
    std::string chosen;
    std::string moveTo;   // expected afterwards
    std::string message;  // expected afterwards
  };
  const std::string kept = (root / "earlier").string();
  // Every case starts from the same earlier choice. A folder that doesn't exist yet is used as it
  // is, a folder that already holds files gets a Project Vantrel subfolder appended, and the
  // install itself or anything inside it clears moveTo and sets the refusal message.
  const Case cases[] = {
      // A cancelled dialog keeps the earlier choice and message (it is not the current folder).
      {"", kept, "earlier message"},
      {(root / "new").string(), (root / "new").string(), ""},
      {(root / "busy").string(), (root / "busy" / "Project Vantrel").string(), ""},
      {(install / "save").string(), "", "The new folder cannot be inside the current installation."},
      {install.string(), "", "The new folder cannot be inside the current installation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    MoveTabState tab;
    tab.moveTo = kept;
    tab.moveMessage = "earlier message";
    // chooseMoveFolder only records and validates the destination; no case may start a job.
    chooseMoveFolder(tab, install, c.chosen);
    EXPECT_EQ(tab.moveTo, c.moveTo);
    EXPECT_EQ(tab.moveMessage, c.message);
    EXPECT_FALSE(tab.moveJob);
  }
}

TEST(MoveInstallTab, MoveRefusesForeignFilesAndOtherwiseMovesTheFolder) {
  TempFolder root;
  const fs::path install = root / "install";
  makeInstall(install);

  MoveTabState tab;
  pressMove(tab, install);  // no folder chosen: nothing starts
  EXPECT_FALSE(tab.moveJob);

  // A file that isn't part of the installation makes pressMove refuse with a message naming it,
  // and the folder stays where it is.
  writeFile(install / "Tax return.docx", "mine");
  chooseMoveFolder(tab, install, (root / "moved").string());
  ASSERT_EQ(tab.moveTo, (root / "moved").string());
  pressMove(tab, install);
  EXPECT_FALSE(tab.moveJob);
  EXPECT_EQ(tab.moveMessage,
            "This folder also holds files that aren't Project Vantrel's (\"Tax return.docx\"), so Move Install would "
            "take them along. Install again into a new folder instead (your saves are in save\\card0).");
  EXPECT_TRUE(fs::is_directory(install));

  // With the foreign file gone, the same press starts a job and clears the message. Once the job
  // is Done, the old folder is gone and its files sit under the chosen one.
  fs::remove(install / "Tax return.docx");
  pressMove(tab, install);
  ASSERT_TRUE(tab.moveJob);
  EXPECT_EQ(tab.moveMessage, "");
  waitWhileRunning(*tab.moveJob);
  EXPECT_EQ(tab.moveJob->state.load(), MoveJob::Done);
  EXPECT_FALSE(fs::exists(install));
  EXPECT_TRUE(fs::is_regular_file(root / "moved" / "corvel.exe"));
}

TEST(MoveInstallTab, FollowingTheJobShowsFailuresAndAnUnstartableLauncher) {
  TempFolder root;
  // Points the Steam folder lookup at the temp root and leaves the running variable unset, so the
  // shortcut list written below is the one that followMoveJob edits.
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_SHORTCUTS", "home"},
                       {"CORVEL_LAUNCHER_TEST_STEAM_DIR", (root / "Steam").string()},
                       {"CORVEL_LAUNCHER_TEST_STEAM_RUNNING", std::nullopt}};
  // Steam's entry for the old launcher follows only a move that is done.
  const fs::path steamList = root / "Steam" / "userdata" / "7" / "config" / "shortcuts.vdf";
  // The list holds one shortcut entry whose launcher lives in root/old, beside the other games.
  // listBefore lets the test prove that a failed move leaves the file byte for byte as it was.
  const BinaryVdfNode entry = makeShortcutEntry("5", launcherShortcutRequest(root / "old"));
  const std::string listBefore = writeBinaryVdf(otherGamesList(entry));
  writeFile(steamList, listBefore);

  MoveTabState tab;
  tab.moveTo = (root / "new").string();
  tab.moveJob = std::make_shared<MoveJob>();
  // A job that is still Running counts as copying, and following it changes neither the job
  // pointer nor the message.
  tab.moveJob->state = MoveJob::Running;
  EXPECT_TRUE(tab.copying());
  followMoveJob(tab, root / "old", "corvel-launcher.exe");
  EXPECT_TRUE(tab.moveJob);  // still running: nothing changes
  EXPECT_EQ(tab.moveMessage, "");

  {
    // error is written under the job's mutex, as the worker would write it, and state is set
    // afterwards, so whoever sees Failed also sees the text.
    std::lock_guard<std::mutex> hold(tab.moveJob->lock);
    tab.moveJob->error = "Could not copy corvel.exe: Permission denied";
  }
  tab.moveJob->state = MoveJob::Failed;
  EXPECT_FALSE(tab.copying());
  // Following a failed job drops it and shows its error, and the Steam list is left untouched.
  followMoveJob(tab, root / "old", "corvel-launcher.exe");
  EXPECT_FALSE(tab.moveJob);
  EXPECT_EQ(tab.moveMessage, "Could not copy corvel.exe: Permission denied");
  EXPECT_EQ(readFile(steamList), listBefore);

  // Done, but the new folder has no launcher to start: this launcher stays with the message.
  tab.moveJob = std::make_shared<MoveJob>();
  // A fresh job set straight to Done stands for a finished move. followMoveJob rewrites the Steam
  // entry to point at the new folder's launcher and logs that on stdout.
  tab.moveJob->state = MoveJob::Done;
  ::testing::internal::CaptureStdout();
  followMoveJob(tab, root / "old", "corvel-launcher.exe");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(tab.moveJob);
  EXPECT_EQ(tab.moveMessage, "Moved to " + (root / "new").string() + ". Open the launcher from there.");
  EXPECT_NE(out.find("move: Steam's entry now starts " + pathText(root / "new" / "corvel-launcher.exe") + " (in " +
                     pathText(steamList) + ")\n"),
            std::string::npos)
      << out;
  // The whole list must equal the original with only the entry moved to root/new, as movedEntry
  // builds it, so every other entry is unchanged.
  EXPECT_EQ(readFile(steamList), writeBinaryVdf(otherGamesList(movedEntry(entry, root / "new"))));
}

}  // namespace
}  // namespace tovrik::launcher
