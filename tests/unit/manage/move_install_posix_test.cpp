// Links inside an installation, which only Linux tests can make (Windows needs a privilege for them).
#include <gtest/gtest.h>

#include <filesystem>

#include "manage/move_install.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

TEST(MoveInstallPosix, ARelativeLinkMovesAsTheSameLinkByRenameAndByCopy) {
  TempFolder root;
  writeFile(root / "old" / "corvel.exe", "game");
  writeFile(root / "old" / "corvel-launcher.exe", "launcher");
  // A relative target resolves against the link's own folder, so after either move it must still
  // reach the moved game file.
  fs::create_symlink("corvel.exe", root / "old" / "game-link");

  MoveJob copy;
  // The copy runs first: the rename below takes the old folder away, leaving nothing to copy.
  copyInstallFolder(copy, root / "old", root / "copied");
  EXPECT_EQ(copy.state.load(), MoveJob::Done) << copy.errorText();
  MoveJob rename;
  moveInstallFolder(rename, root / "old", root / "renamed" / "Project Vantrel");
  EXPECT_EQ(rename.state.load(), MoveJob::Done) << rename.errorText();

  for (const fs::path& folder : {root / "copied", root / "renamed" / "Project Vantrel"}) {
    EXPECT_TRUE(fs::is_symlink(folder / "game-link")) << folder;
    // The stored link text stays relative, not rewritten to an absolute path.
    EXPECT_EQ(fs::read_symlink(folder / "game-link"), "corvel.exe") << folder;
    // Reading through the link gives the game's contents, so the link resolves inside the new
    // folder.
    EXPECT_EQ(readFile(folder / "game-link"), "game") << folder;
  }
}

}  // namespace
}  // namespace tovrik::launcher
