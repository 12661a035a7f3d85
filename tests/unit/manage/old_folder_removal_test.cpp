#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "install/install_layout.h"
#include "manage/folder_rules.h"
#include "manage/old_folder_removal.h"
#include "support/system.h"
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
  std::string whyNot;
  ASSERT_TRUE(tovrik::testing::makeFolderLink(root / "link", old, whyNot)) << whyNot;
  const struct {
    const char* what;
    fs::path named;      // the folder the note names
    std::string note;    // empty: the named folder and a line feed
    std::string marker;  // in the named folder; empty: none
    bool markedForUs;    // the named folder itself may be removed for this installation
  } cases[] = {
      {"a folder without a marker", old, "", "", false},
      {"a folder marked for another installation", old, "", (root / "other").string() + "\n", false},
      {"a marker cut short", old, "", installation.string(), false},
      {"a note cut short", old, old.string(), installation.string() + "\n", true},
      {"the folder that holds the installation", root.path(), "", installation.string() + "\n", false},
      {"a link to a marked folder", root / "link", "", installation.string() + "\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(installation / kOldFolderNote, c.note.empty() ? c.named.string() + "\n" : c.note);
    if (!c.marker.empty()) writeFile(c.named / kBeingRemovedMarker, c.marker);
    EXPECT_EQ(finishOldFolderRemoval(installation), fs::path());
    EXPECT_EQ(readFile(old / "save" / "card0" / "slot"), "save");
    EXPECT_EQ(readFile(installation / "save" / "card0" / "slot"), "save");
    EXPECT_FALSE(fs::exists(installation / kOldFolderNote)) << "a note that removes nothing stays behind";
    if (!c.markedForUs) {
      std::error_code error;
      EXPECT_FALSE(removeMarkedOldFolder(c.named, installation, error));
      EXPECT_EQ(error, std::errc::operation_not_permitted);
      EXPECT_EQ(readFile(old / "save" / "card0" / "slot"), "save");
    }
    fs::remove(c.named / kBeingRemovedMarker);
  }
}

}  // namespace
}  // namespace tovrik::launcher
