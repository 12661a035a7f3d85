// The disc search's Windows forms: drive letters, reparse points and files whose data is elsewhere.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "common/text.h"
#include "disc/disc_search.h"
#include "platform/folder_listing.h"
#include "platform/windows/folder_listing_rules.h"
#include "support/image_files.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using testing::makeImage;
using testing::TempFolder;

// What a listing entry's attributes and reparse tag make of it, as FindFirstFileExW gives them.
TEST(WindowsListingFacts, AttributesAndTagsSayWhatAnEntryIs) {
  constexpr unsigned long kCloudTag = 0x9000001A;  // IO_REPARSE_TAG_CLOUD_1: a placeholder, no link
  constexpr unsigned long kDedupTag = 0x80000013;  // IO_REPARSE_TAG_DEDUP: data deduplication
  constexpr unsigned long kWslLinkTag = 0xA000001D;  // IO_REPARSE_TAG_LX_SYMLINK: a name surrogate
  constexpr unsigned long kRecallOnOpen = 0x00040000;
  constexpr unsigned long kRecallOnDataAccess = 0x00400000;
  struct Case {
    const char* what;
    unsigned long attributes;
    unsigned long tag;
    bool tagKnown;
    bool folder, link, notLocal;
  } cases[] = {
      {"plain file", FILE_ATTRIBUTE_ARCHIVE, 0, true, false, false, false},
      {"plain folder", FILE_ATTRIBUTE_DIRECTORY, 0, true, true, false, false},
      {"junction", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT, true, true, true, false},
      {"folder symbolic link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, true, true, true, false},
      {"file symbolic link", FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, true, false, true, false},
      {"other name surrogate", FILE_ATTRIBUTE_REPARSE_POINT, kWslLinkTag, true, false, true, false},
      {"Wine's Unix link (tag 0)", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0, true, true, true, false},
      {"root with attributes only", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0, false, true, true, false},
      {"unknown tag of a cloud root", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, kCloudTag, false, true, true, false},
      {"deduplicated file", FILE_ATTRIBUTE_REPARSE_POINT, kDedupTag, true, false, false, false},
      {"cloud placeholder", FILE_ATTRIBUTE_REPARSE_POINT | kRecallOnDataAccess, kCloudTag, true, false, false, true},
      {"cloud folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | kRecallOnOpen, kCloudTag, true, true, false, true},
      {"offline file", FILE_ATTRIBUTE_OFFLINE, 0, true, false, false, true},
  };
  for (const Case& c : cases) {
    const windows::ListingFacts facts = windows::listingFacts(c.attributes, c.tag, c.tagKnown);
    EXPECT_EQ(facts.folder, c.folder) << c.what;
    EXPECT_EQ(facts.link, c.link) << c.what;
    EXPECT_EQ(facts.notLocal, c.notLocal) << c.what;
  }
}

TEST(WindowsDiscSearch, ADiscAtTheRootOfALocalDriveIsFoundAndNamedWithItsLetter) {
  TempFolder scratch;
  std::string whyNot;
  const fs::path elsewhere = testing::otherVolumeFolder(scratch.path(), whyNot);
  if (elsewhere.empty()) GTEST_SKIP() << whyNot;
  const fs::path root = elsewhere.root_path();
  const std::string letter = pathText(root).substr(0, 2);
  const std::string label = "drive " + letter;
  const std::vector<LocalDrive> drives = localDrives();
  const auto drive = std::find_if(drives.begin(), drives.end(), [&](const LocalDrive& d) { return d.root == root; });
  std::string listed;
  for (const LocalDrive& d : drives) listed += " " + d.label;
  ASSERT_NE(drive, drives.end()) << "the drive " << letter << " is not among the local drives:" << listed;
  EXPECT_EQ(drive->label, label);
  // Every local drive is a root of the search, after the user's folders and the launcher's.
  const std::vector<SearchRoot> roots = discSearchRoots(scratch.path());
  EXPECT_TRUE(std::any_of(roots.begin(), roots.end(), [&](const SearchRoot& r) {
    return r.folder == root && r.depth == 2 && r.label == label;
  }));

  const fs::path image = root / ("vantrel-search-" + std::to_string(::GetCurrentProcessId()) + ".iso");
  makeImage(image, "GTVE01");
  DiscSearch search;
  DiscSearchResult result;
  const bool found = scanForDisc({{drive->root, 2, drive->label}}, 3000, search, result);
  std::error_code ignored;
  fs::remove(image, ignored);
  ASSERT_TRUE(found);
  EXPECT_EQ(result.image, image);
  EXPECT_EQ(result.foundIn, label);
}

TEST(WindowsDiscSearch, AJunctionIsNeverFollowed) {
  TempFolder scratch;
  const fs::path target = scratch / "elsewhere";
  makeImage(target / "tovrik.iso", "GTVE01");
  const fs::path downloads = scratch / "Downloads";
  fs::create_directories(downloads);
  std::string whyNot;
  ASSERT_TRUE(testing::makeFolderLink(downloads / "linked", target, whyNot)) << whyNot;
  ASSERT_TRUE(testing::makeFolderLink(scratch / "elsewhere-link", target, whyNot)) << whyNot;
  const std::optional<ListedEntry> entry = lookUpEntry(downloads / "linked");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->link);

  DiscSearch search;
  DiscSearchResult result;
  EXPECT_FALSE(scanForDisc({{downloads, 2, "Downloads"}}, 3000, search, result));
  // A root that is itself a junction is not searched either.
  EXPECT_FALSE(scanForDisc({{scratch / "elsewhere-link", 2, "link"}}, 3000, search, result));
  EXPECT_TRUE(scanForDisc({{target, 2, "the folder itself"}}, 3000, search, result));
}

}  // namespace
}  // namespace tovrik::launcher
