// The rows of the failure table that only Windows has: a drive letter without its drive (a USB
// drive that was chosen, then unplugged). The system says the path or the device is not there;
// the standard library used to call it a name too long.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "install/install_assets.h"
#include "install/install_layout.h"
#include "manage/folder_rules.h"
#include "manage/move_install.h"
#include "platform/file_facts.h"
#include "platform/system_error.h"
#include "support/system.h"
#include "support/temp_folder.h"
#include "unit/install/disc_builder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

TEST(FolderFailuresWindows, ADriveThatIsNotThereIsToldInTheSystemsWords) {
  const fs::path missing = tovrik::testing::folderOnAMissingDrive();
  ASSERT_FALSE(missing.empty()) << "every drive letter from D to Z is taken";
  TempFolder root;
  writeFile(root / "installed" / "corvel.exe", "game");
  writeFile(root / "installed" / "assets" / ".tovrik-assets", "GTVE01 revision=1\n");
  writeFile(root / "disc.iso", tovrik::testing::buildDisc(tovrik::testing::gameTree()));

  enum class Step { Move, Install, Finish };
  const struct Case {
    const char* what;
    Step step;
    const char* prefix;
  } cases[] = {
      {"a move", Step::Move, "Could not create the new folder: "},
      {"an install", Step::Install, "Could not create the install folder: "},
      {"the finishing step", Step::Finish, "Could not create the install folder: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string message;
    if (c.step == Step::Move) {
      MoveJob job;
      moveInstallFolder(job, root / "installed", missing);
      EXPECT_EQ(job.state.load(), MoveJob::Failed);
      message = job.errorText();
    } else if (c.step == Step::Install) {
      ::testing::internal::CaptureStdout();
      EXPECT_FALSE(installAssets(root / "disc.iso", missing, message, {}));
      ::testing::internal::GetCapturedStdout();
    } else {
      EXPECT_FALSE(installLauncherAndGame(root / "installed", missing, message));
    }
    ASSERT_EQ(message.rfind(c.prefix, 0), 0u) << message;
    const std::string reason = message.substr(std::string(c.prefix).size());
    // An unplugged drive whose letter is still given is "not ready"; a letter without a drive is
    // a path that is not there (Wine calls it a file that is not there).
    EXPECT_TRUE(reason == systemErrorText(ERROR_PATH_NOT_FOUND) || reason == systemErrorText(ERROR_NOT_READY) ||
                reason == systemErrorText(ERROR_FILE_NOT_FOUND))
        << reason;
    EXPECT_NE(reason, systemErrorText(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_TRUE(isRegularFile(root / "installed" / "corvel.exe"));
  }
}

// The game could not start in a folder longer than Windows allows a current folder: the install
// and move rules refuse it with the limit, before anything is written.
TEST(FolderFailuresWindows, TheRulesRefuseAFolderTheGameCannotStartIn) {
  TempFolder root;
  writeFile(root / "installed" / "corvel.exe", "game");
  const fs::path tooLong = root / std::wstring(300, L'x');
  fs::path folder;
  std::string error;
  EXPECT_FALSE(resolveInstallFolder(tooLong, folder, error));
  const std::string limit = " characters long; the game can only start from a folder of at most 258 characters on "
                            "Windows. Choose a shorter folder.";
  EXPECT_EQ(error.rfind("That folder is ", 0), 0u) << error;
  EXPECT_NE(error.find(limit), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(resolveMoveTarget(root / "installed", tooLong, folder, error));
  EXPECT_NE(error.find(limit), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(tooLong));
  // A folder that fits is taken.
  EXPECT_TRUE(resolveInstallFolder(root / std::wstring(20, L'y'), folder, error)) << error;
}

}  // namespace
}  // namespace tovrik::launcher
