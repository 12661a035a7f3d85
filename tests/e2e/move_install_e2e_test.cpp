// The hub's Move Install tab end to end, under the test's X display (xvfb-run with Mesa's software
// renderer): the "move" test press with CORVEL_LAUNCHER_TEST_MOVE_TO, which ends the launcher with
// exit code 5 once the move is done, a refused move shown in a snapshot, and the tab's snapshot.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "manage/folder_rules.h"
#include "platform/system_error.h"
#include "steam/steam_library.h"
#include "support/hub_fixture.h"
#include "support/kill_run.h"
#include "support/named_pipe.h"
#include "support/steam_list.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The tab's message colour (255, 140, 102) where the text is solid.
bool isMessageRed(int r, int g, int b) { return r > 225 && g > 115 && g < 165 && b > 75 && b < 130; }

// The green of an idle (secondary) pill's fill, which a greyed pill loses.
bool isButtonGreen(int r, int g, int b) { return g > 55 && g > r + 30 && g > b + 25; }

class MoveRun : public HubTest {
 protected:
  // A move rewrites shortcuts: keep them in the test's own (empty) places.
  MoveRun() { defaultHooks["CORVEL_LAUNCHER_TEST_SHORTCUTS"] = "home"; }

  // A snapshot of the hub at scale 1 with the given hooks; its standard output in `out`.
  Picture snapshot(const fs::path& folder, const std::string& name, Environment hooks, std::string& out) {
    hooks["CORVEL_LAUNCHER_UI_SCALE"] = "1";
    return takeSnapshot(folder / "corvel-launcher.exe", {}, name, hooks, &out);
  }

  // A destination on another volume than the test's folder, where a move has to copy: `prefix`
  // and the test folder's name in the folder otherVolumeFolder finds, removed after the test. An
  // empty path, with `whyNot` set, when this machine offers no other volume.
  fs::path otherVolumeTarget(const std::string& prefix, std::string& whyNot) {
    const fs::path other = otherVolumeFolder(temp.path(), whyNot);
    if (other.empty()) return {};
    otherVolumeTargets_.push_back(other / (prefix + temp.path().filename().string()));
    return otherVolumeTargets_.back();
  }

  void TearDown() override {
    for (const fs::path& target : otherVolumeTargets_) {
      std::error_code ignored;
      fs::remove_all(target, ignored);
    }
  }

 private:
  std::vector<fs::path> otherVolumeTargets_;
};

TEST_F(MoveRun, TheMovePressMovesTheInstallationAndEndsWithFive) {
  const fs::path folder = installedFolder();
  const fs::path target = temp / "elsewhere" / "Games";
  const RunResult run = launch(folder / "corvel-launcher.exe", {},
                               {{"CORVEL_LAUNCHER_TEST_PRESS", "move"}, {"CORVEL_LAUNCHER_TEST_MOVE_TO", target.string()}});
  EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "move: to " + target.string() + "\n")) << run.out;
  // A move renames the folder when the system lets it. Windows may refuse while something in it is
  // open or running, and then the move copies and leaves the old folder for the new launcher's
  // clean-up (--moved-from). Linux always renames.
  const std::string opened = "); would open " + (target / "corvel-launcher.exe").string() + "\n";
  const bool renamed = contains(run.out, "move: done (renamed" + opened);
  const bool mayCopy = std::string(launcher::systemName()) == "Windows";
  EXPECT_TRUE(renamed || (mayCopy && contains(run.out, "move: done (copied" + opened))) << run.out;
  EXPECT_EQ(fs::exists(folder), !renamed);
  EXPECT_TRUE(fs::is_regular_file(target / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
  EXPECT_TRUE(fs::is_regular_file(target / "corvel-launcher.exe"));

  // A folder that holds something gets the installation in a "Project Vantrel" folder inside it.
  const RunResult again = launch(target / "corvel-launcher.exe", {},
                                 {{"CORVEL_LAUNCHER_TEST_PRESS", "move"}, {"CORVEL_LAUNCHER_TEST_MOVE_TO", temp.path().string()}});
  EXPECT_EQ(again.exitCode, 5) << again.out << again.err;
  const fs::path inside = temp / "Project Vantrel";
  EXPECT_TRUE(contains(again.out, "move: to " + inside.string() + "\n")) << again.out;
  EXPECT_TRUE(fs::is_regular_file(inside / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
}

// Steam's entry follows the installation: added, moved, added again from the new place gives one
// entry, at the new folder, and every other entry of the player's list byte for byte.
TEST_F(MoveRun, SteamsEntryFollowsTheMove) {
  const fs::path folder = installedFolder();
  const fs::path steam = temp / "steam";
  const fs::path list = steam / "userdata" / "7" / "config" / "shortcuts.vdf";
  writeFile(list, launcher::writeBinaryVdf(otherGamesList()));
  const Environment withSteam = {{"CORVEL_LAUNCHER_TEST_STEAM_DIR", steam.string()}};
  const auto press = [&](const fs::path& install, Environment hooks) {
    hooks.insert(withSteam.begin(), withSteam.end());
    return launch(install / "corvel-launcher.exe", {}, hooks);
  };

  // The message box that ends Add to Steam is answered with its only button.
  const Environment addToSteam = {{"CORVEL_LAUNCHER_TEST_PRESS", "addsteam"}, {"CORVEL_LAUNCHER_TEST_ANSWER", "0"}};
  const RunResult added = press(folder, addToSteam);
  EXPECT_EQ(added.exitCode, 4) << added.out << added.err;
  EXPECT_TRUE(contains(added.out, "Add to Steam: added to " + list.string() + "\n")) << added.out;

  const fs::path target = temp / "elsewhere" / "Project Vantrel";
  const RunResult moved =
      press(folder, {{"CORVEL_LAUNCHER_TEST_PRESS", "move"}, {"CORVEL_LAUNCHER_TEST_MOVE_TO", target.string()}});
  EXPECT_EQ(moved.exitCode, 5) << moved.out << moved.err;
  EXPECT_TRUE(contains(moved.out, "move: Steam's entry now starts " + (target / "corvel-launcher.exe").string() +
                                      " (in " + list.string() + ")\n"))
      << moved.out;

  const RunResult again = press(target, addToSteam);
  EXPECT_EQ(again.exitCode, 4) << again.out << again.err;
  EXPECT_TRUE(contains(again.out, "Add to Steam: already there (Project Vantrel)\n")) << again.out;

  const launcher::BinaryVdfNode ours =
      launcher::makeShortcutEntry("5", launcher::launcherShortcutRequest(folder));
  EXPECT_EQ(readFile(list), launcher::writeBinaryVdf(otherGamesList(movedEntry(ours, target))));
}

TEST_F(MoveRun, ACopiedMoveLeavesTheOldFolderForTheRestartToRemove) {
  std::string whyNot;
  const fs::path target = otherVolumeTarget("vantrel-move-e2e-", whyNot);
  if (target.empty()) GTEST_SKIP() << whyNot;
  const fs::path folder = installedFolder();

  const RunResult run = launch(folder / "corvel-launcher.exe", {},
                               {{"CORVEL_LAUNCHER_TEST_PRESS", "move"}, {"CORVEL_LAUNCHER_TEST_MOVE_TO", target.string()}});
  EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "move: done (copied); would open " + (target / "corvel-launcher.exe").string() + "\n"))
      << run.out;
  EXPECT_TRUE(fs::is_regular_file(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
  EXPECT_TRUE(fs::is_regular_file(target / "assets" / "dataDir" / "parms" / "gamePrms.bin"));

  // The restart the move would make: the new launcher removes the old folder, then shows the hub.
  const RunResult restart =
      launch(target / "corvel-launcher.exe", {"--moved-from", folder.string()},
             {{"CORVEL_LAUNCHER_SNAPSHOT", (temp / "restart.ppm").string()}, {"CORVEL_LAUNCHER_UI_SCALE", "1"}});
  EXPECT_EQ(restart.exitCode, 0) << restart.out << restart.err;
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_regular_file(target / "corvel-launcher.exe"));
}

// The moved launcher killed while it removes the old folder: what is left of that folder is marked,
// is no installation, and the next start of the moved installation removes it.
TEST_F(MoveRun, AnOldFolderWhoseRemovalWasCutOffIsRemovedByTheNextStart) {
  const fs::path folder = installedFolder();
  const fs::path moved = temp / "moved";
  // What a copying Move leaves: the whole installation in its new place, the old one still there.
  fs::copy(folder, moved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const fs::path launcher = moved / "corvel-launcher.exe";

  const RunResult first = launch(launcher, {"--moved-from", folder.string()},
                                 {{"CORVEL_LAUNCHER_TEST_KILL_AT", "move:old-entry-removed#2"},
                                  {"CORVEL_LAUNCHER_SNAPSHOT", (temp / "first.ppm").string()}});
  EXPECT_TRUE(diedAt(first, "move:old-entry-removed#2"));
  ASSERT_TRUE(fs::is_regular_file(folder / ".project-vantrel-removing"));
  EXPECT_FALSE(fs::is_empty(folder));
  EXPECT_FALSE(launcher::looksLikeInstall(folder));

  const RunResult next = launch(launcher, {}, {{"CORVEL_LAUNCHER_SNAPSHOT", (temp / "next.ppm").string()},
                                               {"CORVEL_LAUNCHER_UI_SCALE", "1"}});
  EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
  EXPECT_TRUE(contains(next.out, "move: removed the rest of the old folder " + launcher::quotedPath(folder) +
                                     ", whose removal was stopped\n"))
      << next.out;
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(moved / ".project-vantrel-old-folder"));
  EXPECT_TRUE(fs::is_regular_file(moved / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
}

// A launcher killed while it copies the installation to another volume leaves a marked, partial
// copy; the next Move to the same folder removes it and puts the installation there, not inside it.
TEST_F(MoveRun, AMoveKilledWhileCopyingIsRedoneInTheSamePlace) {
  std::string whyNot;
  const fs::path target = otherVolumeTarget("vantrel-move-killed-e2e-", whyNot);
  if (target.empty()) GTEST_SKIP() << whyNot;
  const fs::path folder = installedFolder();
  const fs::path launcher = folder / "corvel-launcher.exe";
  const std::uintmax_t launcherSize = fs::file_size(launcher);

  // Killed between two entries, and inside the copy of the launcher's own file: its bytes are
  // written, its rename has not happened. Nothing under its own name in the copy is ever partial.
  const Environment press = {{"CORVEL_LAUNCHER_TEST_PRESS", "move"}, {"CORVEL_LAUNCHER_TEST_MOVE_TO", target.string()}};
  for (const std::string killAt : {"move:entry-copied#5", "move:written corvel-launcher.exe"}) {
    SCOPED_TRACE(killAt);
    Environment killed = press;
    killed["CORVEL_LAUNCHER_TEST_KILL_AT"] = killAt;
    const RunResult first = launch(launcher, {}, killed);
    EXPECT_EQ(first.exitCode, 137) << first.out << first.err;
    EXPECT_TRUE(contains(first.out, "kill point: " + killAt.substr(0, killAt.find('#')) + "\n")) << first.out;
    EXPECT_TRUE(fs::is_regular_file(target / ".project-vantrel-moving"));
    EXPECT_FALSE(fs::exists(target / "corvel.exe"));
    if (fs::exists(target / "corvel-launcher.exe")) {
      EXPECT_EQ(fs::file_size(target / "corvel-launcher.exe"), launcherSize);
    }
    if (killAt.starts_with("move:written")) {
      EXPECT_FALSE(fs::exists(target / "corvel-launcher.exe"));
      EXPECT_EQ(fs::file_size(target / "corvel-launcher.exe.part"), launcherSize);
    }

    const RunResult second = launch(launcher, {}, press);
    EXPECT_EQ(second.exitCode, 5) << second.out << second.err;
    EXPECT_TRUE(contains(second.out, "move: to " + target.string() + "\n")) << second.out;
    EXPECT_TRUE(contains(second.out, "move: removed the unfinished copy " + launcher::quotedPath(target) +
                                         " left by a move that was stopped\n"))
        << second.out;
    EXPECT_TRUE(
        contains(second.out, "move: done (copied); would open " + (target / "corvel-launcher.exe").string() + "\n"))
        << second.out;
    EXPECT_TRUE(fs::is_regular_file(target / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
    EXPECT_EQ(fs::file_size(target / "corvel-launcher.exe"), launcherSize);
    EXPECT_FALSE(fs::exists(target / "corvel-launcher.exe.part"));
    EXPECT_FALSE(fs::exists(target / ".project-vantrel-moving"));
    EXPECT_FALSE(fs::exists(target / "Project Vantrel"));
    EXPECT_TRUE(fs::is_regular_file(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
    // The next round moves again into the same place.
    std::error_code ignored;
    fs::remove_all(target, ignored);
  }
}

// A scripted Move that fails says why and ends the run with code 1 (a named pipe in the install
// folder is no file of an installation, and the copy refuses it).
TEST_F(MoveRun, AFailedScriptedMovePrintsTheFailureAndEndsWithOnePosix) {
  std::string whyNot;
  const fs::path target = otherVolumeTarget("vantrel-move-failed-e2e-", whyNot);
  if (target.empty()) GTEST_SKIP() << whyNot;
  const fs::path folder = installedFolder();
  fs::create_directories(folder / "save");
  makeNamedPipe(folder / "save" / "pipe");
  const RunResult run = launch(folder / "corvel-launcher.exe", {},
                               {{"CORVEL_LAUNCHER_TEST_PRESS", "move"}, {"CORVEL_LAUNCHER_TEST_MOVE_TO", target.string()}});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "move: failed: Could not copy pipe: Operation not supported\n")) << run.out;
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_regular_file(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
}

TEST_F(MoveRun, RefusedMovesShowTheirMessageAndMoveNothing) {
  const fs::path folder = installedFolder();
  std::string out;
  const Picture plain = snapshot(folder, "plain", {{"CORVEL_LAUNCHER_SNAPSHOT_SCREEN", "move"}}, out);

  // Without a destination the rule refuses the current folder; nothing starts.
  snapshot(folder, "unset", {{"CORVEL_LAUNCHER_TEST_PRESS", "move"}}, out);
  EXPECT_TRUE(contains(out, "move: to  (The new folder cannot be inside the current installation.)\n")) << out;
  EXPECT_FALSE(contains(out, "move: done")) << out;

  // A stranger's file in the install folder: "Move" shows the message and nothing moves.
  writeFile(folder / "Tax return.docx", "mine");
  const fs::path target = temp / "moved";
  const Picture refused = snapshot(
      folder, "refused",
      {{"CORVEL_LAUNCHER_TEST_PRESS", "move"}, {"CORVEL_LAUNCHER_TEST_MOVE_TO", target.string()}}, out);
  EXPECT_TRUE(contains(out, "move: to " + target.string() + "\n")) << out;
  EXPECT_FALSE(contains(out, "move: done")) << out;
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_regular_file(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
  // The message's lines under the fields, where the plain tab has none of its colour.
  ASSERT_EQ(refused.width, plain.width);
  EXPECT_GT(refused.count(0, 0, refused.width, refused.height, isMessageRed), 300);
  EXPECT_LT(plain.count(0, 0, plain.width, plain.height, isMessageRed), 30);
}

TEST_F(MoveRun, ClosingTheWindowDuringTheCopyIsRefused) {
  const fs::path folder = installedFolder();
  std::string out;
  const Environment copying = {{"CORVEL_LAUNCHER_SNAPSHOT_SCREEN", "move-progress"}};
  const Picture open = snapshot(folder, "copying", copying, out);
  Environment closing = copying;
  closing["CORVEL_LAUNCHER_TEST_PRESSES"] = "close";
  const Picture refused = snapshot(folder, "closing", closing, out);
  // The close reached the window, which stayed open: the snapshot was still taken after it, and
  // the toast at the bottom says why.
  EXPECT_TRUE(contains(out, "test press: close\n")) << out;
  const int toastOrange = refused.count(400, 684, 780, 724, isHubOrange);
  EXPECT_GT(toastOrange, 300);
  EXPECT_LT(open.count(400, 684, 780, 724, isHubOrange), toastOrange / 10);
}

TEST_F(MoveRun, SnapshotOfTheTab) {
  const fs::path folder = installedFolder();
  std::string out;
  const Picture tab = snapshot(folder, "move", {{"CORVEL_LAUNCHER_SNAPSHOT_SCREEN", "move"}}, out);
  ASSERT_EQ(tab.width, 1180);
  ASSERT_EQ(tab.height, 780);
  // The panel (760 wide, centred) with its dark green fill, and the orange of its border, heading
  // and fields.
  EXPECT_LT(tab.at(590, 590, 0), 40);
  EXPECT_GT(tab.count(210, 260, 970, 660, isHubOrange), 3000);
  // Nothing orange left or right of the panel beyond the background's own.
  EXPECT_GT(tab.count(210, 260, 970, 660, isHubOrange), 5 * tab.count(0, 260, 200, 660, isHubOrange));
  // No copy runs: the progress bar's place (under the fields, left of the button) is empty.
  EXPECT_LT(tab.count(250, 558, 440, 578, isHubOrange), 100);

  // A copy at 42%: the bar's orange fill covers about that share of the bar.
  const Picture copying = snapshot(folder, "move-progress", {{"CORVEL_LAUNCHER_SNAPSHOT_SCREEN", "move-progress"}}, out);
  EXPECT_GT(copying.count(250, 558, 440, 578, isHubOrange), 2500);
  EXPECT_LT(copying.count(480, 558, 740, 578, isHubOrange), 300);
  // Browse is greyed while the copy runs.
  EXPECT_GT(tab.count(830, 485, 930, 516, isButtonGreen), 1000);
  EXPECT_LT(copying.count(830, 485, 930, 516, isButtonGreen), 50);
}

}  // namespace
}  // namespace tovrik::testing
