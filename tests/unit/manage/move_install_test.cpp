#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "common/text.h"
#include "manage/move_install.h"
#include "platform/process.h"
#include "support/environment_guard.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

// A small installation: files at two depths, an empty folder and a relative link.
void makeInstall(const fs::path& folder) {
  writeFile(folder / "corvel.exe", "game");
  writeFile(folder / "corvel-launcher.exe", "launcher");
  writeFile(folder / "assets/.tovrik-assets", "GTVE01 revision=1\n");
  writeFile(folder / "assets/dataDir/parms/gamePrms.bin", std::string(5000, 'p'));
  fs::create_directories(folder / "save/card0");
  fs::create_symlink("corvel.exe", folder / "game-link");
}

void expectInstallAt(const fs::path& folder) {
  EXPECT_EQ(readFile(folder / "corvel.exe"), "game");
  EXPECT_EQ(readFile(folder / "assets/dataDir/parms/gamePrms.bin"), std::string(5000, 'p'));
  EXPECT_TRUE(fs::is_directory(folder / "save/card0"));
  EXPECT_TRUE(fs::is_symlink(folder / "game-link"));
  EXPECT_EQ(fs::read_symlink(folder / "game-link"), "corvel.exe");
}


TEST(MoveInstall, WithinOneVolumeTheFolderIsRenamed) {
  TempFolder root;
  makeInstall(root / "old");
  MoveJob job;
  moveInstallFolder(job, root / "old", root / "new/parents/Project Vantrel");
  EXPECT_EQ(job.state.load(), MoveJob::Done);
  EXPECT_EQ(job.progress.load(), 1.0f);
  EXPECT_FALSE(job.copied.load());
  EXPECT_FALSE(fs::exists(root / "old"));
  expectInstallAt(root / "new/parents/Project Vantrel");
}

TEST(MoveInstall, AcrossVolumesTheTreeIsCopiedAndTheOldFolderKept) {
  TempFolder root;
  std::string whyNot;
  const fs::path other = tovrik::testing::otherVolumeFolder(root.path(), whyNot);
  if (other.empty()) GTEST_SKIP() << whyNot;
  makeInstall(root / "old");
  const fs::path target = other / ("vantrel-move-" + root.path().filename().string());
  MoveJob job;
  moveInstallFolder(job, root / "old", target / "Project Vantrel");
  EXPECT_EQ(job.state.load(), MoveJob::Done) << job.errorText();
  EXPECT_EQ(job.progress.load(), 1.0f);
  EXPECT_TRUE(job.copied.load());
  expectInstallAt(target / "Project Vantrel");
  expectInstallAt(root / "old");
  fs::remove_all(target);
}

TEST(MoveInstall, CopyCountsEveryEntryForItsProgress) {
  TempFolder root;
  makeInstall(root / "old");
  MoveJob job;
  copyInstallFolder(job, root / "old", root / "new");
  EXPECT_EQ(job.state.load(), MoveJob::Done) << job.errorText();
  EXPECT_TRUE(job.copied.load());
  EXPECT_EQ(job.progress.load(), 1.0f);
  expectInstallAt(root / "new");
  expectInstallAt(root / "old");

  // An empty installation copies to an empty folder and still ends at 1.
  fs::create_directories(root / "empty");
  MoveJob empty;
  copyInstallFolder(empty, root / "empty", root / "empty-copy");
  EXPECT_EQ(empty.state.load(), MoveJob::Done);
  EXPECT_EQ(empty.progress.load(), 1.0f);
  EXPECT_TRUE(empty.copied.load());
  EXPECT_TRUE(fs::is_directory(root / "empty-copy"));
}

TEST(MoveInstall, AnEntryThatCannotBeCopiedRemovesTheNewFolder) {
  TempFolder root;
  makeInstall(root / "old");
  // A pipe cannot be copied as a file (and unlike a file without read access, not even by root).
  std::string output;
  std::string error;
  ASSERT_TRUE(runCaptured(findProgram("mkfifo"), {(root / "old/save/stuck-pipe").string()}, {}, output, error));
  MoveJob job;
  copyInstallFolder(job, root / "old", root / "new");
  EXPECT_EQ(job.state.load(), MoveJob::Failed);
  EXPECT_EQ(job.errorText().rfind("Could not copy stuck-pipe: ", 0), 0u) << job.errorText();
  EXPECT_GT(job.errorText().size(), std::string("Could not copy stuck-pipe: ").size());
  EXPECT_FALSE(job.copied.load());
  EXPECT_FALSE(fs::exists(root / "new"));
  expectInstallAt(root / "old");
}

TEST(MoveInstall, FailuresBeforeTheCopyNameTheirStep) {
  TempFolder root;
  MoveJob missing;
  copyInstallFolder(missing, root / "no-such-install", root / "new");
  EXPECT_EQ(missing.state.load(), MoveJob::Failed);
  EXPECT_EQ(missing.errorText(), "Could not read the install folder: No such file or directory");
  EXPECT_FALSE(fs::exists(root / "new"));

  makeInstall(root / "old");
  writeFile(root / "blocker", "a file where the new folder's parent should be");
  MoveJob blocked;
  moveInstallFolder(blocked, root / "old", root / "blocker/new");
  EXPECT_EQ(blocked.state.load(), MoveJob::Failed);
  EXPECT_EQ(blocked.errorText().rfind("Could not create the new folder: ", 0), 0u) << blocked.errorText();
  expectInstallAt(root / "old");
  EXPECT_EQ(readFile(root / "blocker"), "a file where the new folder's parent should be");
}

TEST(MoveInstall, ANewFolderThatFilledUpMeanwhileIsNeitherMergedNorRemoved) {
  TempFolder root;
  makeInstall(root / "old");
  writeFile(root / "new/user-file.txt", "the user's");
  MoveJob job;
  copyInstallFolder(job, root / "old", root / "new");
  EXPECT_EQ(job.state.load(), MoveJob::Failed);
  EXPECT_EQ(job.errorText(), "Could not create the new folder: Directory not empty");
  EXPECT_EQ(readFile(root / "new/user-file.txt"), "the user's");
  EXPECT_FALSE(fs::exists(root / "new/corvel.exe"));
  expectInstallAt(root / "old");
}

TEST(MoveInstall, StartedJobRunsOnItsOwnThread) {
  TempFolder root;
  makeInstall(root / "old");
  std::shared_ptr<MoveJob> job = startMoveInstall(root / "old", root / "new");
  ASSERT_NE(job, nullptr);
  EXPECT_NE(job->state.load(), MoveJob::NotStarted);
  for (int i = 0; i < 500 && job->state.load() == MoveJob::Running; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(job->state.load(), MoveJob::Done) << job->errorText();
  expectInstallAt(root / "new");
}

TEST(MoveInstall, StrayFilesOfTheUserKeepTheInstallationWhereItIs) {
  TempFolder root;
  makeInstall(root / "pv");
  fs::remove(root / "pv/game-link");  // a name without an extension is not the installation's own
  std::string message;
  EXPECT_TRUE(checkInstallMovable(root / "pv", message));
  writeFile(root / "pv/Tax return 2024.pdf", "the user's");
  EXPECT_FALSE(checkInstallMovable(root / "pv", message));
  EXPECT_EQ(message, "This folder also holds files that aren't Project Vantrel's (\"Tax return 2024.pdf\"), so Move "
                     "Install would take them along. Install again into a new folder instead (your saves are in "
                     "save\\card0).");
}

TEST(MoveInstall, TheMoveTestTakesItsFolderThroughTheRule) {
  TempFolder root;
  makeInstall(root / "pv");
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_MOVE_TO", (root / "elsewhere").string()}};
  std::string message;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(moveTestDestination(root / "pv", message), root / "elsewhere");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "move: to " + (root / "elsewhere").string() + "\n");
  EXPECT_EQ(message, "");

  env.set("CORVEL_LAUNCHER_TEST_MOVE_TO", (root / "pv/save").string());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(moveTestDestination(root / "pv", message), fs::path());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "move: to  (The new folder cannot be inside the current installation.)\n");
  EXPECT_EQ(message, "The new folder cannot be inside the current installation.");
}

// The test hook ends the launcher with exit code 5 after its line, instead of restarting.
TEST(FinishMoveInstall, UnderTheMoveTestItPrintsAndEndsWithFive) {
  TempFolder root;
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_SHORTCUTS", "home"}};
  const fs::path out = root / "out.txt";
  MoveJob job;
  job.copied = true;
  std::string message;
  EXPECT_EXIT(
      {
        std::freopen(out.c_str(), "w", stdout);
        finishMoveInstall(job, root / "old", root / "new", "corvel-launcher.exe", true, message);
      },
      ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(readFile(out), "move: done (copied); would open " + (root / "new/corvel-launcher.exe").string() + "\n");

  job.copied = false;
  EXPECT_EXIT(
      {
        std::freopen(out.c_str(), "w", stdout);
        finishMoveInstall(job, root / "old", root / "new", "corvel-launcher.exe", true, message);
      },
      ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(readFile(out), "move: done (renamed); would open " + (root / "new/corvel-launcher.exe").string() + "\n");
}

TEST(FinishMoveInstall, StartsTheNewLauncherWithTheOldFolderOnlyAfterACopy) {
  TempFolder root;
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_SHORTCUTS", "home"}};
  // The new launcher records its arguments.
  const fs::path launcher = root / "new/corvel-launcher.exe";
  writeFile(launcher, "#!/bin/sh\nprintf '[%s]' \"$@\" > \"$(dirname \"$0\")/arguments.part\"\n"
                      "mv \"$(dirname \"$0\")/arguments.part\" \"$(dirname \"$0\")/arguments\"\n");
  fs::permissions(launcher, fs::perms::owner_all);
  const auto arguments = [&] {
    for (int i = 0; i < 500 && !fs::exists(root / "new/arguments"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string text = readFile(root / "new/arguments");
    fs::remove(root / "new/arguments");
    return text;
  };
  MoveJob job;
  std::string message;
  job.copied = true;
  EXPECT_EXIT(finishMoveInstall(job, root / "old folder", root / "new", "corvel-launcher.exe", false, message),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(arguments(), "[--moved-from][" + (root / "old folder").string() + "]");
  job.copied = false;
  EXPECT_EXIT(finishMoveInstall(job, root / "old folder", root / "new", "corvel-launcher.exe", false, message),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(arguments(), "[]");

  // A launcher that cannot start leaves this one running with the message for the tab.
  finishMoveInstall(job, root / "old folder", root / "missing", "corvel-launcher.exe", false, message);
  EXPECT_EQ(message, "Moved to " + (root / "missing").string() + ". Open the launcher from there.");
}

}  // namespace
}  // namespace tovrik::launcher
