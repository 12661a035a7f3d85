#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <cstdio>
#include <thread>

#include "common/text.h"
#include "manage/folder_rules.h"
#include "manage/move_install.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/interrupt.h"
#include "platform/process.h"
#include "platform/self.h"
#include "platform/system_error.h"
#include "support/environment_guard.h"
#include "support/file_size_limit.h"
#include "support/process_ids.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

// A small installation: files at two depths and an empty folder (a moved link: see the Linux
// tests).
void makeInstall(const fs::path& folder) {
  writeFile(folder / "corvel.exe", "game");
  writeFile(folder / "corvel-launcher.exe", "launcher");
  writeFile(folder / "assets" / ".tovrik-assets", "GTVE01 revision=1\n");
  writeFile(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin", std::string(5000, 'p'));
  fs::create_directories(folder / "save" / "card0");
}

void expectInstallAt(const fs::path& folder) {
  EXPECT_EQ(readFile(folder / "corvel.exe"), "game");
  EXPECT_EQ(readFile(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin"), std::string(5000, 'p'));
  EXPECT_TRUE(fs::is_directory(folder / "save" / "card0"));
}


TEST(MoveInstall, WithinOneVolumeTheFolderIsRenamed) {
  TempFolder root;
  makeInstall(root / "old");
  MoveJob job;
  moveInstallFolder(job, root / "old", root / "new" / "parents" / "Project Vantrel");
  EXPECT_EQ(job.state.load(), MoveJob::Done);
  EXPECT_EQ(job.progress.load(), 1.0f);
  EXPECT_FALSE(job.copied.load());
  EXPECT_FALSE(fs::exists(root / "old"));
  expectInstallAt(root / "new" / "parents" / "Project Vantrel");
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
  const tovrik::testing::UncopyableEntry stuck(root / "old" / "save" / "stuck-pipe");
  ASSERT_TRUE(stuck.made());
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
  // The system's own answer for a folder that is not there (Windows: the path is not found).
  std::error_code notThere;
  EXPECT_FALSE(listFolder(root / "no-such-install", [](const ListedEntry&) { return true; }, notThere));
  EXPECT_EQ(missing.errorText(), "Could not read the install folder: " + systemErrorText(notThere));
  EXPECT_FALSE(fs::exists(root / "new"));

  makeInstall(root / "old");
  writeFile(root / "blocker", "a file where the new folder's parent should be");
  MoveJob blocked;
  moveInstallFolder(blocked, root / "old", root / "blocker" / "new");
  EXPECT_EQ(blocked.state.load(), MoveJob::Failed);
  EXPECT_EQ(blocked.errorText().rfind("Could not create the new folder: ", 0), 0u) << blocked.errorText();
  expectInstallAt(root / "old");
  EXPECT_EQ(readFile(root / "blocker"), "a file where the new folder's parent should be");
}

TEST(MoveInstall, ANewFolderThatFilledUpMeanwhileIsNeitherMergedNorRemoved) {
  TempFolder root;
  makeInstall(root / "old");
  writeFile(root / "new" / "user-file.txt", "the user's");
  MoveJob job;
  copyInstallFolder(job, root / "old", root / "new");
  EXPECT_EQ(job.state.load(), MoveJob::Failed);
  EXPECT_EQ(job.errorText(), "Could not create the new folder: " +
                                 systemErrorText(std::make_error_code(std::errc::directory_not_empty)));
  EXPECT_EQ(readFile(root / "new" / "user-file.txt"), "the user's");
  EXPECT_FALSE(fs::exists(root / "new" / "corvel.exe"));
  expectInstallAt(root / "old");
}

// A copy that finds the disk full says so with the system's own words (the process's file size
// limit stands in for a full disk: the system refuses the write part-way, as it does then).
TEST(MoveInstall, AFullDiskSaysSoPosix) {
  TempFolder root;
  makeInstall(root / "old");
  MoveJob job;
  copyInstallFolder(job, root / "old", root / "new",
                    [](const fs::path& source, const fs::path& destination, std::error_code& error) {
                      const tovrik::testing::FileSizeLimit full(0);
                      return copyFileContents(source, destination, error);
                    });
  EXPECT_EQ(job.state.load(), MoveJob::Failed);
  const std::string text = job.errorText();
  EXPECT_EQ(text.rfind("Could not copy ", 0), 0u) << text;
  const std::string full = ": File too large";
  ASSERT_GT(text.size(), full.size());
  EXPECT_EQ(text.substr(text.size() - full.size()), full) << text;
  EXPECT_FALSE(fs::exists(root / "new"));
  expectInstallAt(root / "old");
}

// Ctrl-C, a termination request or the window's close stop the copy between entries; the new
// folder goes and the installation stays as it was.
TEST(MoveInstall, AStopRequestCancelsTheCopyAndRemovesTheNewFolder) {
  struct ForgetRequest {
    ~ForgetRequest() { clearInterrupt(); }
  } forget;
  TempFolder root;
  makeInstall(root / "old");
  int copies = 0;
  MoveJob job;
  copyInstallFolder(job, root / "old", root / "new",
                    [&](const fs::path& source, const fs::path& destination, std::error_code& error) {
                      if (++copies == 1) requestInterrupt();
                      return copyFileContents(source, destination, error);
                    });
  clearInterrupt();
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(job.state.load(), MoveJob::Failed);
  EXPECT_EQ(job.errorText(), "The move was cancelled.");
  EXPECT_FALSE(job.copied.load());
  EXPECT_FALSE(fs::exists(root / "new"));
  expectInstallAt(root / "old");
}

constexpr const char* kChildFrom = "VANTREL_TEST_KILLED_MOVE_FROM";
constexpr const char* kChildTo = "VANTREL_TEST_KILLED_MOVE_TO";

// A move whose copy was killed (a power cut, kill -9) leaves a marked copy that is no
// installation; the next move to the same place replaces it and lands where it should.
TEST(MoveInstall, AMoveKilledMidCopyIsReplacedByTheNextOne) {
  if (!environmentValue(kChildFrom).empty()) {
    MoveJob job;
    copyInstallFolder(job, pathFromText(environmentValue(kChildFrom)), pathFromText(environmentValue(kChildTo)));
    std::printf("CHILD-END %d\n", job.state.load());
    return;
  }
  TempFolder root;
  const fs::path from = root / "old";
  makeInstall(from);
  const long ended = tovrik::testing::endedProcessId();
  ASSERT_GT(ended, 0);
  writeFile(root / "games" / "other game.bin", "the user's");
  struct Case {
    const char* what;
    fs::path chosen;  // as picked by the user
    fs::path target;  // where the installation belongs
  };
  const std::vector<Case> cases = {
      {"an empty folder", root / "new", root / "new"},
      {"a folder with other things", root / "games", root / "games" / "Project Vantrel"},
  };
  // Killed between entries, and inside the copy of the launcher's own file (after its bytes were
  // written, before the rename).
  const std::vector<std::string> killPoints = {"move:entry-copied#4", "move:written corvel-launcher.exe"};
  for (const Case& c : cases) for (const std::string& killAt : killPoints) {
    SCOPED_TRACE(killAt);
    // An extraction a killed install left in the installation goes too, rather than travel with it.
    const fs::path extraction = from / ("assets.partial." + std::to_string(ended));
    writeFile(extraction / "dataDir" / "half.bin", "x");
    fs::path target;
    std::string message;
    ASSERT_TRUE(resolveMoveTarget(from, c.chosen, target, message)) << message;
    ASSERT_EQ(target, c.target) << c.what;

    ChildProcess child;
    {
      EnvironmentGuard environment{{kChildFrom, from.string()},
                                   {kChildTo, target.string()},
                                   {"CORVEL_LAUNCHER_TEST_KILL_AT", killAt}};
      ChildOptions options;
      options.program = runningExecutablePath();
      options.arguments = {"--gtest_filter=MoveInstall.AMoveKilledMidCopyIsReplacedByTheNextOne"};
      options.output = StreamMode::Capture;
      std::string error;
      ASSERT_TRUE(child.start(options, error)) << error;
    }
    std::string output;
    while (child.readOutput(output, std::chrono::milliseconds(500))) {
    }
    EXPECT_EQ(child.wait(), 137) << output;
    EXPECT_NE(output.find("kill point: " + killAt.substr(0, killAt.find('#')) + "\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("CHILD-END"), std::string::npos) << output;

    // What the killed copy left: its marker and part of the tree, but none of the files that make
    // a folder an installation.
    EXPECT_TRUE(isUnfinishedMove(target)) << c.what;
    EXPECT_TRUE(isAbandonedMove(target)) << c.what;
    EXPECT_FALSE(looksLikeInstall(target)) << c.what;
    EXPECT_FALSE(fs::exists(target / "corvel.exe")) << c.what;
    EXPECT_FALSE(fs::exists(target / "assets" / ".tovrik-assets")) << c.what;
    // Nothing under its own name is partial: a file is there whole or only under its temporary name.
    if (fs::exists(target / "corvel-launcher.exe")) {
      EXPECT_EQ(readFile(target / "corvel-launcher.exe"), "launcher");
    }
    if (killAt.starts_with("move:written")) {
      EXPECT_FALSE(fs::exists(target / "corvel-launcher.exe")) << c.what;
      EXPECT_EQ(readFile(target / "corvel-launcher.exe.part"), "launcher") << c.what;
    }

    // Picking the same folder again gives the same place, not a folder inside the half copy, and
    // the move replaces the half copy.
    fs::path again;
    ASSERT_TRUE(resolveMoveTarget(from, c.chosen, again, message)) << message;
    EXPECT_EQ(again, c.target) << c.what;
    MoveJob job;
    ::testing::internal::CaptureStdout();
    moveInstallFolder(job, from, again);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(job.state.load(), MoveJob::Done) << job.errorText();
    EXPECT_EQ(out, "move: removed the unfinished install folder " + quotedPath(extraction) +
                       " left by an install that was stopped\nmove: removed the unfinished copy " +
                       quotedPath(again) + " left by a move that was stopped\n");
    expectInstallAt(again);
    EXPECT_FALSE(isUnfinishedMove(again)) << c.what;
    EXPECT_TRUE(looksLikeInstall(again)) << c.what;
    EXPECT_FALSE(fs::exists(again / "Project Vantrel")) << c.what;
    EXPECT_FALSE(fs::exists(again / extraction.filename())) << c.what;
    EXPECT_EQ(readFile(root / "games" / "other game.bin"), "the user's");
    fs::rename(again, from);  // back where the next case starts
  }
}

TEST(MoveInstall, StartedJobRunsOnItsOwnThread) {
  TempFolder root;
  makeInstall(root / "old");
  requestInterrupt();  // left over from earlier work: a new move is not cancelled by it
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
  std::string message;
  EXPECT_TRUE(checkInstallMovable(root / "pv", message));
  writeFile(root / "pv" / "Tax return 2024.pdf", "the user's");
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

  env.set("CORVEL_LAUNCHER_TEST_MOVE_TO", (root / "pv" / "save").string());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(moveTestDestination(root / "pv", message), fs::path());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "move: to  (The new folder cannot be inside the current installation.)\n");
  EXPECT_EQ(message, "The new folder cannot be inside the current installation.");
}

// The test hook ends the launcher with exit code 5 after its line, instead of restarting.
// A death test's child runs the test again from its start on Windows (Linux forks it at the
// statement): the child takes its parent's folder from the environment.
TEST(FinishMoveInstall, UnderTheMoveTestItPrintsAndEndsWithFive) {
  const std::string parentsFolder = environmentValue("VANTREL_TEST_PARENT_FOLDER");
  std::optional<TempFolder> own;
  if (parentsFolder.empty()) own.emplace();
  const fs::path root = own ? own->path() : pathFromText(parentsFolder);
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_SHORTCUTS", "home"}, {"VANTREL_TEST_PARENT_FOLDER", pathText(root)}};
  const fs::path out = root / "out.txt";
  MoveJob job;
  job.copied = true;
  std::string message;
  EXPECT_EXIT(
      {
        std::freopen(pathText(out).c_str(), "wb", stdout);
        finishMoveInstall(job, root / "old", root / "new", "corvel-launcher.exe", true, message);
      },
      ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(readFile(out), "move: done (copied); would open " + (root / "new" / "corvel-launcher.exe").string() + "\n");

  job.copied = false;
  EXPECT_EXIT(
      {
        std::freopen(pathText(out).c_str(), "wb", stdout);
        finishMoveInstall(job, root / "old", root / "new", "corvel-launcher.exe", true, message);
      },
      ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(readFile(out), "move: done (renamed); would open " + (root / "new" / "corvel-launcher.exe").string() + "\n");
}

TEST(FinishMoveInstall, StartsTheNewLauncherWithTheOldFolderOnlyAfterACopyPosix) {
  TempFolder root;
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_SHORTCUTS", "home"}};
  // The new launcher records its arguments.
  const fs::path launcher = root / "new" / "corvel-launcher.exe";
  writeFile(launcher, "#!/bin/sh\nprintf '[%s]' \"$@\" > \"$(dirname \"$0\")/arguments.part\"\n"
                      "mv \"$(dirname \"$0\")/arguments.part\" \"$(dirname \"$0\")/arguments\"\n");
  fs::permissions(launcher, fs::perms::owner_all);
  const auto arguments = [&] {
    for (int i = 0; i < 500 && !fs::exists(root / "new" / "arguments"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string text = readFile(root / "new" / "arguments");
    fs::remove(root / "new" / "arguments");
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
