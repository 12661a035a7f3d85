/*
 * Exercises the folder helpers on a real temporary tree. It covers createFolders and its report of
 * whether it made the folder, emptyFolder, removeTree and removePath on read-only content and
 * links, and walkTree's visiting order and early stop. Each test builds its tree with writeFile,
 * runs the helper, then inspects the result with isFolder, lookUpEntry, listFolder or readFile.
 * Failures must carry a system error whose text is more than the bare word "error".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/file_facts.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/system_error.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

TEST(CreateFolders, MakesWhatIsMissingAndSaysWhetherItMadeTheFolder) {
  TempFolder root;
  struct Case {
    const char* what;
    fs::path folder;
    bool made;
  } cases[] = {
      {"a folder with missing parents", root / "a" / "b" / "c", true},
      {"the same folder again", root / "a" / "b" / "c", false},
      {"a parent of it", root / "a", false},
      {"a trailing separator", root / "a" / "d" / "", true},
  };
  // The cases share one tree and run in order: the second and third find folders that the first
  // one made.
  for (const Case& c : cases) {
    std::error_code error;
    // made starts as the opposite of the expected answer, so the check below fails unless
    // createFolders writes it.
    bool made = !c.made;
    EXPECT_TRUE(createFolders(c.folder, error, &made)) << c.what << ": " << error.message();
    EXPECT_FALSE(error) << c.what;
    EXPECT_EQ(made, c.made) << c.what;
    EXPECT_TRUE(isFolder(c.folder)) << c.what;
  }
}

// A file where a folder should be is the system's own refusal, and nothing is made below it.
TEST(CreateFolders, AFileInTheWayIsTheSystemsRefusal) {
  TempFolder root;
  writeFile(root / "file", "the user's");
  for (const fs::path& folder : {root / "file", root / "file" / "below"}) {
    std::error_code error;
    // made starts true, so the check proves that a refusal sets it to false.
    bool made = true;
    EXPECT_FALSE(createFolders(folder, error, &made)) << pathText(folder);
    EXPECT_FALSE(made);
    EXPECT_TRUE(error) << pathText(folder);
    // The text must not be the bare word "error", so the message comes from the system.
    EXPECT_NE(systemErrorText(error), "error");
  }
  // The failed creation must not replace or overwrite the file that stood in the way.
  EXPECT_EQ(readFile(root / "file"), "the user's");
}

TEST(RemoveTree, RemovesEverythingReadOnlyFilesToo) {
  TempFolder root;
  writeFile(root / "tree" / "a" / "b" / "file.bin", "x");
  writeFile(root / "tree" / "top.txt", "y");
  fs::permissions(root / "tree" / "top.txt", fs::perms::owner_read);  // Windows: the read-only attribute

  std::error_code error;
  // emptyFolder removes the contents, the read-only file included, but keeps the folder itself.
  EXPECT_TRUE(emptyFolder(root / "tree", error)) << error.message();
  EXPECT_TRUE(isFolder(root / "tree"));
  bool empty = true;
  // The callback records that some entry exists; the assignment also makes it return false.
  listFolder(root / "tree", [&](const ListedEntry&) { return empty = false; });
  EXPECT_TRUE(empty);

  writeFile(root / "tree" / "again" / "file.bin", "x");
  fs::permissions(root / "tree" / "again" / "file.bin", fs::perms::owner_read);
  EXPECT_TRUE(removeTree(root / "tree", error)) << error.message();
  EXPECT_FALSE(lookUpEntry(root / "tree"));
  // What is not there is removed already.
  EXPECT_TRUE(removeTree(root / "tree", error)) << error.message();
  // removePath on a path that is already gone also counts as success.
  EXPECT_TRUE(removePath(root / "tree", error)) << error.message();
}

// Removal never goes through a link: what it leads to stays whole. (Under Wine a folder link is a
// Unix link, which Windows' calls cannot remove at all; on Windows RemoveDirectoryW removes a
// junction itself.)
TEST(RemoveTree, RemovesALinkButNeverWhatItLeadsTo) {
  TempFolder root;
  writeFile(root / "outside" / "keep.txt", "the user's");
  writeFile(root / "tree" / "a" / "file.bin", "x");
  std::string whyNot;
  ASSERT_TRUE(tovrik::testing::makeFolderLink(root / "tree" / "a" / "link", root / "outside", whyNot)) << whyNot;
  std::error_code error;
  // The result is checked only off Windows, where the folder link itself may not be removable.
  const bool removed = removeTree(root / "tree", error);
  EXPECT_EQ(readFile(root / "outside" / "keep.txt"), "the user's");
  // The real file beside the link is removed even where the link itself may stay.
  EXPECT_FALSE(lookUpEntry(root / "tree" / "a" / "file.bin"));
  if (std::string(systemName()) != "Windows") {
    EXPECT_TRUE(removed) << error.message();
    EXPECT_FALSE(lookUpEntry(root / "tree"));
  }
}

TEST(WalkTree, AFolderComesBeforeItsEntriesAndLinksAreNotEntered) {
  TempFolder root;
  writeFile(root / "outside" / "not-walked.txt", "x");
  writeFile(root / "tree" / "sub" / "deeper" / "file.bin", "x");
  std::string whyNot;
  ASSERT_TRUE(tovrik::testing::makeFolderLink(root / "tree" / "link", root / "outside", whyNot)) << whyNot;
  std::vector<std::string> seen;
  std::error_code error;
  ASSERT_TRUE(walkTree(root / "tree", [&](const ListedEntry& entry) {
    // Paths are made relative to the tree and links are tagged, so the list shows both what was
    // visited and which entries were links. Nothing under outside may appear, because the link is
    // not entered.
    seen.push_back(pathText(entry.path.lexically_relative(root / "tree")) + (entry.link ? " (link)" : ""));
    return true;
  }, error)) << error.message();
  // Sorting discards the walk's own order, which is checked separately below.
  std::sort(seen.begin(), seen.end());
  const std::vector<std::string> expected = {"link (link)", "sub", tovrik::testing::nativePath("sub/deeper"),
                                             tovrik::testing::nativePath("sub/deeper/file.bin")};
  EXPECT_EQ(seen, expected);

  // A folder is visited before what it holds, and a visit that says stop ends the walk.
  std::vector<std::string> order;
  ASSERT_TRUE(walkTree(root / "tree" / "sub", [&](const ListedEntry& entry) {
    order.push_back(pathText(entry.path.filename()));
    // Returning false after the first entry, deeper, must end the walk before deeper/file.bin, and
    // the walk still reports success.
    return order.size() < 1;
  }, error));
  EXPECT_EQ(order, std::vector<std::string>{"deeper"});

  EXPECT_FALSE(walkTree(root / "missing", [](const ListedEntry&) { return true; }, error));
  EXPECT_TRUE(error);
  EXPECT_NE(systemErrorText(error), "error");
}

}  // namespace
}  // namespace tovrik::launcher
