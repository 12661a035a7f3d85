/*
 * Tests where the disc search finds the game's image and how it chooses among candidates.
 * quickGameId reads an id from where each image format keeps it. scanForDisc walks SearchRoots to
 * a limited depth and fills a DiscSearchResult; the fixture gives it a Downloads and a Documents
 * root in a fresh temporary folder. discSearchRoots builds the roots from the environment, and
 * startDiscSearchThread runs the scan on its own thread, publishing into a shared DiscSearch and
 * printing one line at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <regex>
#include <thread>

#include "disc/disc_search.h"
#include "support/environment_guard.h"
#include "support/image_files.h"
#include "support/named_pipe.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::kMiB;
using tovrik::testing::makeImage;
using tovrik::testing::putBytes;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

TEST(QuickGameId, ReadsTheIdWhereEachFormatKeepsIt) {
  TempFolder folder;
  struct Case {
    const char* what;
    std::string bytes;
    std::uintmax_t offset;
    std::string id;
  } cases[] = {
      {"plain", "GTVE01\x01", 0, "GTVE01"},
      {"CISO", "CISO", 0, ""},  // the id lies in the first block, at 0x8000
      {"WIA", std::string("WIA\x01", 4), 0, ""},
      {"not alphanumeric", "GTV-01", 0, ""},
  };
  for (const Case& c : cases) {
    makeImage(folder / "image", c.bytes, c.offset, 64 * 1024);
    EXPECT_EQ(quickGameId(folder / "image"), c.id) << c.what;
  }
  // Once the id sits at 0x8000, the start of the first block after the header, the CISO image
  // yields it.
  makeImage(folder / "ciso", "CISO", 0, 64 * 1024);
  putBytes(folder / "ciso", "GTVP01", 0x8000);
  EXPECT_EQ(quickGameId(folder / "ciso"), "GTVP01");
  // With version byte 1, WIA and RVZ both keep the id at 0x58.
  for (const char* magic : {"WIA\x01", "RVZ\x01"}) {
    makeImage(folder / "wia", std::string(magic, 4), 0, 4096);
    putBytes(folder / "wia", "GTVE01", 0x58);
    EXPECT_EQ(quickGameId(folder / "wia"), "GTVE01") << magic;
  }
  // Another version byte is no WIA or RVZ header: the id is read at 0 and is no id.
  makeImage(folder / "wia2", std::string("RVZ\x02", 4), 0, 4096);
  putBytes(folder / "wia2", "GTVE01", 0x58);
  EXPECT_EQ(quickGameId(folder / "wia2"), "");
  // Five bytes cannot hold a six-character id; a missing file also gives an empty id rather than
  // an error.
  writeFile(folder / "short", "GTVE0");
  EXPECT_EQ(quickGameId(folder / "short"), "");
  EXPECT_EQ(quickGameId(folder / "missing"), "");
}

struct SearchFixture : ::testing::Test {
  TempFolder root;
  fs::path downloads = root / "Downloads";
  fs::path documents = root / "Documents";
  DiscSearch search;
  DiscSearchResult result;

  // Downloads comes first, so it is searched before Documents; each root reaches one level of
  // subfolders.
  std::vector<SearchRoot> roots() const { return {{downloads, 2, "Downloads"}, {documents, 2, "Documents"}}; }
  bool scan() { return scanForDisc(roots(), 3000, search, result); }
};

TEST_F(SearchFixture, TheUsaDiscWinsOverAEuropeanOneFoundEarlier) {
  // The European disc lies in the root searched first, yet the USA disc deeper in the later root
  // wins; kind reports the id that decided.
  makeImage(downloads / "tovrik-eu.iso", "GTVP01");
  makeImage(documents / "games" / "tovrik.gcm", "GTVE01\x01");
  ASSERT_TRUE(scan());
  EXPECT_EQ(result.image, documents / "games" / "tovrik.gcm");
  EXPECT_EQ(result.foundIn, "Documents");
  EXPECT_EQ(result.kind, "GTVE01");

  fs::remove(documents / "games" / "tovrik.gcm");
  ASSERT_TRUE(scan());
  EXPECT_EQ(result.image, downloads / "tovrik-eu.iso");
  EXPECT_EQ(result.foundIn, "Downloads");
  EXPECT_EQ(result.kind, "GTVP01");
}

TEST_F(SearchFixture, GczImagesCountOnlyByNameAndOnlyWithoutAnIdentifiedOne) {
  // A GCZ's id is not read, so it counts only when its name holds "tovrik", in any letter case,
  // and its kind stays empty.
  makeImage(downloads / "game.gcz", "");
  EXPECT_FALSE(scan());
  makeImage(downloads / "my-Tovrik.GCZ", "");
  ASSERT_TRUE(scan());
  EXPECT_EQ(result.image, downloads / "my-Tovrik.GCZ");
  EXPECT_EQ(result.kind, "");
  // An identified image replaces the GCZ found by name, even a European one in a later root.
  makeImage(documents / "eu.rvz", std::string("RVZ\x01", 4));
  putBytes(documents / "eu.rvz", "GTVP01", 0x58);
  ASSERT_TRUE(scan());
  EXPECT_EQ(result.image, documents / "eu.rvz");
}

TEST_F(SearchFixture, CandidatesNeedTheRightExtensionSizeAndKind) {
  makeImage(downloads / "game.iso", "GTVE01", 0, 10 * kMiB);  // too small for a disc
  makeImage(downloads / "game.bin", "GTVE01");                // not an image extension
  makeImage(downloads / "other.iso", "GZLE01");               // another game
  EXPECT_FALSE(scan());
  makeImage(downloads / "Tovrik.ISO", "GTVE01\x02");  // any revision, any letter case
  EXPECT_TRUE(scan());
  EXPECT_EQ(result.image, downloads / "Tovrik.ISO");
}

TEST_F(SearchFixture, LinksAreNeitherCandidatesNorFoldersToEnterPosix) {
  makeImage(root / "elsewhere" / "game.iso", "GTVE01");
  fs::create_directories(downloads);
  // A link to a file and a link to a folder both lead to a real disc, yet neither is taken.
  fs::create_symlink(root / "elsewhere" / "game.iso", downloads / "linked.iso");
  fs::create_directory_symlink(root / "elsewhere", downloads / "linked-folder");
  EXPECT_FALSE(scan());
  // A root that is itself a link is not searched.
  makeImage(documents / "sub" / "tovrik.iso", "GTVE01");
  fs::create_directory_symlink(documents, root / "documents-link");
  EXPECT_FALSE(scanForDisc({{root / "documents-link", 2, "link"}}, 3000, search, result));
  EXPECT_TRUE(scanForDisc({{documents, 2, "Documents"}}, 3000, search, result));
}

// A named pipe named like a disc is passed over and the search goes on to the disc: the listing
// already tells it from a file, and a pipe put at a file's name after the listing saw the file
// (here: a listing that still calls it a file) is refused when opened, never waited on.
TEST_F(SearchFixture, APipeNamedLikeADiscIsPassedOverPosix) {
  fs::create_directories(downloads);
  tovrik::testing::makeNamedPipe(downloads / "x.iso");
  makeImage(documents / "tovrik.iso", "GTVE01");
  DiscSearchSource stale;
  // This listing reports x.iso as a 100 MiB regular file, as one made before a pipe took the
  // file's place would, so the pipe reaches the open step and must be refused there.
  stale.folders.list = [](const fs::path& folder, const std::function<bool(const ListedEntry&)>& visit) {
    return listFolder(folder, [&](const ListedEntry& entry) {
      ListedEntry seen = entry;
      if (entry.path.filename() == "x.iso") {
        seen.regularFile = true;
        seen.size = 100 * kMiB;
      }
      return visit(seen);
    });
  };
  for (const DiscSearchSource& source : {DiscSearchSource{}, stale}) {
    bool found = false;
    // ended is false if the scan blocked on the pipe; with both sources, the scan must still go on
    // to the Documents disc.
    const bool ended = tovrik::testing::endsWithoutWaitingOn({downloads / "x.iso"}, [&] {
      found = scanForDisc(roots(), 3000, search, result, source);
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(found);
    EXPECT_EQ(result.image, documents / "tovrik.iso");
  }
}

TEST_F(SearchFixture, FoldersEnteredFollowTheDepthAndSkipRules) {
  // Each of these folders sits where a depth-2 root would look, except deep/deeper, one level too
  // far; none of them is entered.
  const char* hidden[] = {".cache", "$RECYCLE.BIN", "AppData", "Windows", "Program Files (x86)", "deep/deeper"};
  for (const char* folder : hidden) makeImage(downloads / folder / "tovrik.iso", "GTVE01");
  EXPECT_FALSE(scan());

  // A root of depth 1 looks only at its own files.
  makeImage(documents / "sub" / "tovrik.iso", "GTVE01");
  EXPECT_FALSE(scanForDisc({{documents, 1, "the launcher's folder"}}, 3000, search, result));
  EXPECT_TRUE(scanForDisc({{documents, 2, "Documents"}}, 3000, search, result));
}

TEST_F(SearchFixture, TheStopFlagEndsTheScanWithNothing) {
  makeImage(downloads / "tovrik.iso", "GTVE01");
  // Setting stop before the scan makes it give up, though a disc is present.
  search.stop = true;
  EXPECT_FALSE(scan());
}

TEST(DiscSearchRoots, TestRootsReplaceEveryOtherPlace) {
  // The value splits at '|' and empty pieces are dropped, so it gives three roots, each labelled
  // with its own text, spaces kept, at depth 2.
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_DISC_ROOTS", "/a|/b c||/d|"}};
  std::vector<SearchRoot> roots = discSearchRoots("/opt/pv");
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[1].folder, "/b c");
  EXPECT_EQ(roots[1].label, "/b c");
  EXPECT_EQ(roots[1].depth, 2);
  EXPECT_EQ(roots[2].folder, "/d");
}

TEST(DiscSearchRoots, TheHomesFoldersThenTheLaunchersPosix) {
  TempFolder home;
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_DISC_ROOTS", std::nullopt}};
  // HOME points at a fresh folder and USER at a name no account has, and the XDG variables are
  // cleared so they cannot redirect the user folders.
  env.set("HOME", home.path().string());
  env.set("USER", "no-such-user-" + home.path().filename().string());
  for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR"})
    env.set(variable, std::nullopt);
  fs::create_directories(home / "Downloads");
  fs::create_directories(home / "Documents");
  const std::vector<SearchRoot> roots = discSearchRoots("/opt/pv");
  ASSERT_EQ(roots.size(), 4u);  // no desktop folder in this home, no mounted drives for this user
  EXPECT_EQ(roots[0].folder, home / "Downloads");
  EXPECT_EQ(roots[0].label, "Downloads");
  EXPECT_EQ(roots[1].label, "Documents");
  // The launcher's folder and its parent follow the user's folders and are searched only at depth
  // 1.
  EXPECT_EQ(roots[2].folder, "/opt/pv");
  EXPECT_EQ(roots[2].depth, 1);
  EXPECT_EQ(roots[2].label, "the launcher's folder");
  EXPECT_EQ(roots[3].folder, "/opt");
  EXPECT_EQ(roots[3].depth, 1);
  EXPECT_EQ(roots[3].label, "the folder above the launcher");
}

// The text as a regular expression that matches it alone (Windows paths hold backslashes).
std::string literally(const std::string& text) {
  std::string pattern;
  for (const char c : text) {
    // Each regular-expression metacharacter gets a backslash.
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

TEST(DiscSearchThread, PublishesItsResultAndItsLine) {
  TempFolder root;
  makeImage(root / "a" / "my-tovrik.gcz", "");
  struct Case {
    std::vector<SearchRoot> roots;
    std::string line;  // a regular expression
    bool found;
  } cases[] = {
      {{{root / "a", 2, "Downloads"}},
       "disc search: a GCZ named " + literally((root / "a" / "my-tovrik.gcz").string()) + " in Downloads \\([0-9]+ ms\\)\n",
       true},
      {{{root / "empty", 2, "Downloads"}}, "disc search: nothing found \\([0-9]+ ms\\)\n", false},
  };
  // The second root does not exist, which ends in nothing found rather than an error.
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    // The thread prints its line to stdout, which is captured here for matching.
    std::shared_ptr<DiscSearch> search = startDiscSearchThread(c.roots);
    // Polls every 5 ms for at most 1000 rounds, about five seconds, until the thread sets
    // finished.
    for (int i = 0; i < 1000 && !search->finished.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(search->finished.load());
    // regex_match must cover the whole output, so that single line with its newline is all that
    // may be printed; only the milliseconds vary.
    EXPECT_TRUE(std::regex_match(out, std::regex(c.line))) << out;
    EXPECT_EQ(search->found, c.found);
    if (c.found) {
      EXPECT_EQ(search->image, root / "a" / "my-tovrik.gcz");
      EXPECT_EQ(search->foundIn, "Downloads");
      EXPECT_EQ(search->kind, "");
    }
  }
}

}  // namespace
}  // namespace tovrik::launcher
