// The disc search's Windows forms: drive letters, reparse points and files whose data is elsewhere.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/text.h"
#include "disc/disc_search.h"
#include "platform/folder_listing.h"
#include "platform/windows/folder_listing_rules.h"
#include "support/image_files.h"
#include "support/made_up_folders.h"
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

// NTFS takes any UTF-16 units as a name, a lone surrogate included; UTF-8 has no form for one.
const std::wstring kLone(1, static_cast<wchar_t>(0xD800));

// Waits for a search thread to end by itself; false after 30 seconds.
bool finishes(const DiscSearch& search) {
  for (int waited = 0; !search.finished.load() && waited < 30000; waited += 20) ::Sleep(20);
  return search.finished.load();
}

// Over a made-up listing, since Wine cannot store such names: a folder, a GCZ named "tovrik" and
// two USA discs (one of them inside that folder) named with a lone surrogate, and a European disc
// beside them. The USA discs would end the search at once and the GCZ would be its last resort;
// all are passed over, since nothing could be installed from them, and the search ends by itself.
TEST(WindowsDiscSearch, NamesWithALoneSurrogateAreLeftOutAndTheSearchFinishes) {
  const fs::path downloads = L"C:\\Users\\Player\\Downloads";
  const fs::path folder = downloads / (L"discs" + kLone);
  testing::MadeUpFolders folders;
  folders.addFolder(folder);
  folders.addFile(folder / L"tovrik.iso", 16 * testing::kMiB);
  folders.addFile(downloads / (L"tovrik" + kLone + L".gcz"), 16 * testing::kMiB);
  folders.addFile(downloads / (L"usa" + kLone + L".iso"), 16 * testing::kMiB);
  folders.addFile(downloads / L"europe.iso", 16 * testing::kMiB);
  DiscSearchSource source{folders.view(), [](const fs::path& image) {
                            return image.filename() == L"europe.iso" ? "GTVP01" : "GTVE01";
                          }};

  // On the search's own thread, as the hub starts it.
  const std::shared_ptr<DiscSearch> search = startDiscSearchThread({{downloads, 2, "Downloads"}}, source);
  ASSERT_TRUE(finishes(*search));
  EXPECT_TRUE(search->found);
  EXPECT_EQ(search->image, downloads / L"europe.iso");
  EXPECT_EQ(search->kind, "GTVP01");
  EXPECT_EQ(search->foundIn, "Downloads");

  // Alone, such names leave nothing found; a root named so is passed over the same way.
  testing::MadeUpFolders odd;
  odd.addFile(downloads / (L"tovrik" + kLone + L".gcz"), 16 * testing::kMiB);
  odd.addFile(folder / L"tovrik.iso", 16 * testing::kMiB);
  for (const fs::path& root : {downloads, folder}) {
    const std::shared_ptr<DiscSearch> alone =
        startDiscSearchThread({{root, 2, "Downloads"}}, {odd.view(), [](const fs::path&) { return "GTVE01"; }});
    ASSERT_TRUE(finishes(*alone)) << pathText(root);
    EXPECT_FALSE(alone->found) << pathText(root);
  }
}

// The same on the disk, where the system keeps such names (Windows itself; Wine stores names in
// UTF-8 and refuses them).
TEST(WindowsDiscSearch, RealNamesWithALoneSurrogateAreLeftOut) {
  TempFolder scratch;
  const fs::path downloads = scratch / "Downloads";
  fs::create_directories(downloads);
  const fs::path folder = downloads / (L"discs" + kLone);
  if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
    GTEST_SKIP() << "this system cannot store a name with a lone surrogate (error " << ::GetLastError() << ")";
  }
  for (const fs::path& file : {folder / L"tovrik.iso", downloads / (L"usa" + kLone + L".iso"),
                               downloads / (L"tovrik" + kLone + L".gcz")}) {
    const HANDLE made =
        ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
    ::CloseHandle(made);
    makeImage(file, "GTVE01");
  }
  makeImage(downloads / "europe.iso", "GTVP01");
  const std::shared_ptr<DiscSearch> search = startDiscSearchThread({{downloads, 2, "Downloads"}});
  ASSERT_TRUE(finishes(*search));
  EXPECT_TRUE(search->found);
  EXPECT_EQ(search->image, downloads / "europe.iso");
}

}  // namespace
}  // namespace tovrik::launcher
