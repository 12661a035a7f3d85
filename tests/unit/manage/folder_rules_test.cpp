#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "manage/folder_rules.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

std::string resolved(const std::filesystem::path& chosen) {
  std::filesystem::path folder;
  std::string error;
  return resolveInstallFolder(chosen, folder, error) ? folder.string() : "error: " + error;
}

std::string moved(const std::filesystem::path& current, const std::string& chosen) {
  std::filesystem::path target;
  std::string error;
  return resolveMoveTarget(current, pathFromText(chosen), target, error) ? target.string() : "error: " + error;
}

TEST(FolderRules, LooksLikeInstall) {
  TempFolder folder;
  EXPECT_FALSE(looksLikeInstall(folder.path()));
  for (const char* marker : {"assets/.tovrik-assets", "corvel.exe", "corvel"}) {
    TempFolder install;
    writeFile(install / marker, "x");
    EXPECT_TRUE(looksLikeInstall(install.path())) << marker;
  }
  std::filesystem::create_directory(folder / "corvel.exe");  // a folder of that name is no game
  EXPECT_FALSE(looksLikeInstall(folder.path()));
}

TEST(FolderRules, InstallFolder) {
  TempFolder folder;
  const auto photos = folder / "Photos";
  writeFile(photos / "holiday.jpg", "x");
  const auto update = folder / "update";
  writeFile(update / "corvel.exe", "x");
  const auto dataOnly = folder / "data-only";
  writeFile(dataOnly / "assets/.tovrik-assets", "x");
  const auto older = folder / "older";
  writeFile(older / "holiday.jpg", "x");
  writeFile(older / "Tovrik VR/corvel.exe", "x");
  const auto taken = folder / "taken";
  writeFile(taken / "holiday.jpg", "x");
  writeFile(taken / "Project Vantrel/notes.txt", "x");
  const auto reused = folder / "reused";
  writeFile(reused / "holiday.jpg", "x");
  writeFile(reused / "Project Vantrel/assets/.tovrik-assets", "x");
  std::filesystem::create_directories(folder / "empty");
  writeFile(folder / "file.txt", "x");

  EXPECT_EQ(resolved(""), "error: Choose a folder to install to.");
  EXPECT_EQ(resolved(folder / "new/deeper"), (folder / "new/deeper").string());
  EXPECT_EQ(resolved(folder / "empty"), (folder / "empty").string());
  EXPECT_EQ(resolved(photos), (photos / "Project Vantrel").string());
  EXPECT_EQ(resolved(update), update.string());
  EXPECT_EQ(resolved(dataOnly), dataOnly.string());
  EXPECT_EQ(resolved(older), (older / "Tovrik VR").string());
  EXPECT_EQ(resolved(reused), (reused / "Project Vantrel").string());
  EXPECT_EQ(resolved(taken), "error: That folder already has a \"Project Vantrel\" folder with other files in it. "
                             "Choose another folder.");
  EXPECT_EQ(resolved(folder / "file.txt"), "error: That is a file, not a folder. Choose a folder to install to.");
}

TEST(FolderRules, MoveTarget) {
  TempFolder folder;
  const auto current = folder / "Games/Vantrel";
  writeFile(current / "corvel.exe", "x");
  writeFile(folder / "Other/holiday.jpg", "x");
  writeFile(folder / "Full/Project Vantrel/x.txt", "x");
  const std::string inside = "error: The new folder cannot be inside the current installation.";
  const std::string base = current.string();

  EXPECT_EQ(moved(current, (folder / "New").string()), (folder / "New").string());
  EXPECT_EQ(moved(current, (folder / "Other").string()), (folder / "Other/Project Vantrel").string());
  EXPECT_EQ(moved(current, (folder / "Full").string()),
            "error: That folder already has a \"Project Vantrel\" folder in it. Choose another one.");
  // The installation's own folder (not empty, so its "Project Vantrel" subfolder) and anything in it.
  EXPECT_EQ(moved(current, base), inside);
  EXPECT_EQ(moved(current, ""), inside);  // no folder chosen: never an empty target
  EXPECT_EQ(moved(current, base + "/"), inside);
  EXPECT_EQ(moved(current, base + "/sub"), inside);
  EXPECT_EQ(moved(current, base + "\\sub"), inside);
  EXPECT_EQ(moved(current, asciiLower(base) + "/sub"), inside);
  EXPECT_EQ(moved(current, (folder / "GAMES/VANTREL/Sub").string()), inside);
  EXPECT_EQ(moved(current, (folder / "Games/./Vantrel/../Vantrel/x").string()), inside);
  // A sibling whose name only starts the same is another folder.
  EXPECT_EQ(moved(current, base + "2"), base + "2");
}

TEST(FolderRules, ForeignEntries) {
  TempFolder folder;
  for (const char* own : {"Save/slot1.bin", "README.md", "corvel-launcher.exe", "Thumbs.db", "vr_captures_2024/a.png",
                          "corvel", "corvel.real", "x.unseen", "LICENSES/a", "shader_cache/b", "log.TXT"}) {
    writeFile(folder / own, "x");
  }
  EXPECT_TRUE(listForeignEntries(folder.path(), 3).empty());

  writeFile(folder / "notes", "x");
  EXPECT_EQ(listForeignEntries(folder.path(), 3), std::vector<std::string>{"notes"});
  std::filesystem::create_directory(folder / "Mods");
  writeFile(folder / "trailing.", "x");
  writeFile(folder / "assets", "a file named like an own folder");
  std::filesystem::create_directory_symlink(folder / "Mods", folder / "vr.link.txt");  // a link to a folder
  EXPECT_EQ(listForeignEntries(folder.path(), 10),
            (std::vector<std::string>{"Mods\\", "assets", "notes", "trailing.", "vr.link.txt\\"}));
  // Listing stops once more than the limit are found.
  EXPECT_EQ(listForeignEntries(folder.path(), 1).size(), 2u);
  EXPECT_TRUE(listForeignEntries(folder / "missing", 3).empty());
}

TEST(FolderRules, JoinQuotedNames) {
  EXPECT_EQ(joinQuotedNames({}), "");
  EXPECT_EQ(joinQuotedNames({"a"}), "\"a\"");
  EXPECT_EQ(joinQuotedNames({"a", "b\\"}), "\"a\" and \"b\\\"");
  EXPECT_EQ(joinQuotedNames({"a", "b", "c"}), "\"a\", \"b\" and \"c\"");
  EXPECT_EQ(joinQuotedNames({"a", "b", "c", "d"}), "\"a\", \"b\", \"c\" and more");
}

}  // namespace
}  // namespace tovrik::launcher
