// Failures of an install and a move into a folder the player chose: told in the system's own words,
// and the player's folder is never removed (only what the launcher put into it). The same table on
// both systems; the missing drive's rows are Windows' own (folder_failures_windows_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "common/text.h"
#include "install/install_assets.h"
#include "manage/move_install.h"
#include "platform/file_facts.h"
#include "platform/folder_listing.h"
#include "platform/system_error.h"
#include "support/system.h"
#include "support/temp_folder.h"
#include "unit/install/disc_builder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

void makeInstall(const fs::path& folder) {
  writeFile(folder / "corvel.exe", "game");
  writeFile(folder / "assets" / ".tovrik-assets", "GTVE01 revision=1\n");
  writeFile(folder / "save" / "card0" / "slot.sav", "the player's save");
}

bool isEmptyFolder(const fs::path& folder) {
  bool empty = true;
  return isFolder(folder) && listFolder(folder, [&](const ListedEntry&) { return empty = false; }) && empty;
}

std::string words(std::errc error) { return systemErrorText(std::make_error_code(error)); }

TEST(FolderFailures, TheSystemsWordsAndThePlayersFolderStays) {
  TempFolder root;
  {
    fs::create_directories(root / "probe");
    const tovrik::testing::FolderWithoutWriting probe(root / "probe");
    if (!probe.holds()) {
      // Root writes into any folder on Linux: this very test runs again as an unprivileged user.
      if (tovrik::testing::runningUnprivileged()) FAIL() << probe.why();
      const auto run = tovrik::testing::rerunUnprivileged("FolderFailures.TheSystemsWordsAndThePlayersFolderStays");
      if (!run.ran) GTEST_SKIP() << probe.why() << "; " << run.why;
      EXPECT_TRUE(run.passed) << run.output;
      return;
    }
  }
  const fs::path from = root / "installed";
  makeInstall(from);
  writeFile(root / "disc.iso", tovrik::testing::buildDisc(tovrik::testing::gameTree()));

  enum class Step { MoveCopy, Install };
  struct Case {
    const char* what;
    Step step;
    bool readOnlyTarget;
    bool fileInUse;
    std::string message;  // the failure's whole text
  } cases[] = {
      {"a move into an empty folder the player cannot write", Step::MoveCopy, true, false,
       "Could not create the new folder: " + words(std::errc::permission_denied)},
      {"an install into an empty folder the player cannot write", Step::Install, true, false,
       "Extraction failed: Could not create the game data folder: " + words(std::errc::permission_denied)},
      {"a move while a file of the installation is in use", Step::MoveCopy, false, true,
       "Could not copy stuck.bin: " + words(tovrik::testing::uncopyableEntryError())},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = root / ("chosen " + std::to_string(++index));
    fs::create_directories(target);
    std::string message;
    {
      std::optional<tovrik::testing::FolderWithoutWriting> readOnly;
      if (c.readOnlyTarget) readOnly.emplace(target);
      std::optional<tovrik::testing::UncopyableEntry> inUse;
      if (c.fileInUse) inUse.emplace(from / "save" / "stuck.bin");
      if (c.step == Step::MoveCopy) {
        // The copy a move across volumes makes (a rename would not write into the folder).
        MoveJob job;
        copyInstallFolder(job, from, target);
        EXPECT_EQ(job.state.load(), MoveJob::Failed);
        message = job.errorText();
      } else {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(installAssets(root / "disc.iso", target, message, {}));
        ::testing::internal::GetCapturedStdout();
      }
    }
    EXPECT_EQ(message, c.message);
    // The folder the player chose is there and as it was: empty.
    EXPECT_TRUE(isEmptyFolder(target));
    EXPECT_EQ(readFile(from / "save" / "card0" / "slot.sav"), "the player's save");
    EXPECT_EQ(readFile(from / "corvel.exe"), "game");
  }
}

}  // namespace
}  // namespace tovrik::launcher
