#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "install/install_layout.h"
#include "manage/folder_rules.h"
#include "manage/old_folder_removal.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

void makeInstallation(const fs::path& folder) {
  writeFile(folder / "assets" / ".tovrik-assets", "GTVE01 revision=1\n");
  writeFile(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin", "parms");
  writeFile(folder / "corvel.exe", "game");
  writeFile(folder / "save" / "card0" / "slot", "save");
}

class OldFolderRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    makeInstallation(installation);
    makeInstallation(old);
  }

  // A start whose note names `named` (with `note` as the note's whole text, when given) while
  // `named` holds `marker` (when given): nothing is removed, and the note goes. `markedForUs`: the
  // folder itself is marked for this installation, and may still be removed as such.
  void expectNothingRemoved(const fs::path& named, const std::string& note, const std::string& marker,
                            bool markedForUs) {
    writeFile(installation / kOldFolderNote, note.empty() ? named.string() + "\n" : note);
    if (!marker.empty()) writeFile(named / kBeingRemovedMarker, marker);
    EXPECT_EQ(finishOldFolderRemoval(installation), fs::path());
    EXPECT_EQ(readFile(old / "save" / "card0" / "slot"), "save");
    EXPECT_EQ(readFile(installation / "save" / "card0" / "slot"), "save");
    EXPECT_FALSE(fs::exists(installation / kOldFolderNote)) << "a note that removes nothing stays behind";
    if (!markedForUs) {
      std::error_code error;
      EXPECT_FALSE(removeMarkedOldFolder(named, installation, error));
      EXPECT_EQ(error, std::errc::operation_not_permitted);
      EXPECT_EQ(readFile(old / "save" / "card0" / "slot"), "save");
    }
    fs::remove(named / kBeingRemovedMarker);
  }

  TempFolder root;
  const fs::path installation = root / "new";
  const fs::path old = root / "old";
};

TEST_F(OldFolderRemoval, AMarkedFolderIsNoInstallationAndTheNextStartRemovesTheRest) {
  std::error_code error;
  ASSERT_TRUE(markOldFolderForRemoval(old, installation, error)) << error.message();
  EXPECT_EQ(readFile(installation / kOldFolderNote), old.string() + "\n");
  EXPECT_EQ(readFile(old / kBeingRemovedMarker), installation.string() + "\n");
  // Both files are the installations' own, and the old folder, whole as it still is, is none.
  EXPECT_TRUE(listForeignEntries(installation, 3).empty());
  EXPECT_TRUE(listForeignEntries(old, 3).empty());
  EXPECT_FALSE(looksLikeInstall(old));
  EXPECT_FALSE(hasGameData(old));
  EXPECT_TRUE(looksLikeInstall(installation));

  // A removal cut off half-way, then the next start.
  fs::remove_all(old / "save");
  EXPECT_EQ(finishOldFolderRemoval(installation), old);
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(installation / kOldFolderNote));
  EXPECT_TRUE(hasGameData(installation));
  EXPECT_EQ(finishOldFolderRemoval(installation), fs::path());
}

TEST_F(OldFolderRemoval, OnlyAFolderMarkedForThisInstallationIsRemoved) {
  makeInstallation(root / "other");
  const std::string forUs = installation.string() + "\n";
  const struct {
    const char* what;
    fs::path named;      // the folder the note names
    std::string note;    // empty: the named folder and a line feed
    std::string marker;  // in the named folder; empty: none
    bool markedForUs;
  } cases[] = {
      {"a folder without a marker", old, "", "", false},
      {"a folder marked for another installation", old, "", (root / "other").string() + "\n", false},
      {"a marker cut short", old, "", installation.string(), false},
      {"a note cut short", old, old.string(), forUs, true},
      {"the folder that holds the installation", root.path(), "", forUs, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectNothingRemoved(c.named, c.note, c.marker, c.markedForUs);
  }
}

TEST_F(OldFolderRemoval, ALinkToAMarkedFolderIsNeverFollowedPosix) {
  fs::create_directory_symlink(old, root / "link");
  expectNothingRemoved(root / "link", "", installation.string() + "\n", false);
}

}  // namespace
}  // namespace tovrik::launcher
