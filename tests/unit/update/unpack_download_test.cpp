/*
 * Checks that unpackDownload unpacks a zip into the cache's update folder only when the launcher
 * file lies at the top or up to two folders down, and that it reports either the folder found or a
 * message. Each test builds its archives in a fresh temporary root. Ordinary archives are made by
 * the system tar through zipFolder, and hostile ones byte by byte through zipBytes. Every refusal
 * is checked three ways: unpack returns false, the message is exact, and the update folder does
 * not exist afterwards.
 */
#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/system_error.h"
#include "support/cache_folder.h"
#include "support/environment_guard.h"
#include "support/temp_folder.h"
#include "unit/update/zip_bytes.h"
#include "update/download_archive.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
using tovrik::testing::ZipEntry;
using tovrik::testing::zipBytes;
namespace fs = std::filesystem;

// The launcher file name handed to unpackDownload; the cases below place files relative to it.
const std::string kLauncher = "corvel-launcher.exe";
// Appended only to refusals of unreadable or linked archives, not to the size, count or empty-file
// messages.
const std::string kSiteHint = " Download it again from project-vantrel.example.";

// Members initialise in declaration order, so root and env exist before cache is pointed below
// root through env.
struct UnpackFixture : ::testing::Test {
  TempFolder root;
  EnvironmentGuard env;
  const fs::path cache = tovrik::testing::useCacheBelow(env, root / "cache");
  fs::path downloadFolder;
  std::string message;

  // Runs tar with "-C folder ." so entry names are relative to the folder. An ASSERT failure here
  // returns only from this helper, not from the test.
  void zipFolder(const fs::path& archive, const fs::path& folder) {
    std::string output;
    std::string error;
    ASSERT_TRUE(runCaptured(systemTarProgram(), {"--format", "zip", "-cf", archive.string(), "-C", folder.string(), "."},
                            {}, output, error))
        << error;
  }
  // Fills downloadFolder and message as outputs; true means the launcher was found and unpacked.
  bool unpack(const fs::path& archive) { return unpackDownload(archive, kLauncher, downloadFolder, message); }
  fs::path update() const { return cache / "update"; }
};

// The launcher three folders down is not found, and neither is a folder carrying the launcher's
// name. A file whose name only begins with the launcher name does count, and its folder is chosen.
TEST_F(UnpackFixture, FindsTheLauncherAtTheTopOrUpToTwoFoldersDown) {
  struct Case {
    const char* launcherAt;
    const char* found;  // below the update folder; null: not found
  } cases[] = {
      {"corvel-launcher.exe", ""},
      {"ProjectVantrel-0.3.1/corvel-launcher.exe", "ProjectVantrel-0.3.1"},
      {"outer/ProjectVantrel-0.3.1/corvel-launcher.exe", "outer/ProjectVantrel-0.3.1"},
      {"outer/inner/ProjectVantrel/corvel-launcher.exe", nullptr},
      {"pv/corvel-launcher.exe.real", "pv"},
      {"pv/corvel-launcher.exe/not-a-file", nullptr},
  };
  // Each case starts from an empty content folder and no earlier zip, so the archive holds only
  // this case's files.
  for (const Case& c : cases) {
    const fs::path content = root / "content";
    fs::remove_all(content);
    writeFile(content / c.launcherAt, "launcher");
    writeFile(content / "README.txt", "read me");
    fs::remove(root / "pv.zip");
    zipFolder(root / "pv.zip", content);
    const bool found = unpack(root / "pv.zip");
    EXPECT_EQ(found, c.found != nullptr) << c.launcherAt << ": " << message;
    if (c.found) {
      // An empty found string means update() itself, because update() / "" would gain a trailing
      // separator and compare unequal.
      EXPECT_EQ(downloadFolder, *c.found ? update() / c.found : update()) << c.launcherAt;
      EXPECT_EQ(message, "");
      // The README sits at the archive's top, so it lands directly in update() wherever the
      // launcher is: the whole archive is unpacked, not just the launcher's folder.
      EXPECT_EQ(readFile(update() / "README.txt"), "read me");
    } else {
      EXPECT_EQ(message,
                "That file has no Project Vantrel launcher in it: choose the Project Vantrel download itself.");
      EXPECT_FALSE(fs::exists(update()));
    }
  }
}

// A stale launcher in an older subfolder must be gone, not found alongside the new one.
TEST_F(UnpackFixture, AnEarlierUpdateFolderIsEmptiedFirst) {
  writeFile(update() / "stale" / "corvel-launcher.exe", "old launcher");
  writeFile(root / "content" / "new" / "corvel-launcher.exe", "new launcher");
  zipFolder(root / "pv.zip", root / "content");
  ASSERT_TRUE(unpack(root / "pv.zip")) << message;
  EXPECT_EQ(downloadFolder, update() / "new");
  EXPECT_FALSE(fs::exists(update() / "stale"));
}

// A ".Zip" name goes through tar's listing rather than the zip directory, and must still be found.
TEST_F(UnpackFixture, AZipNamedDotZipInOtherCaseIsListedByTar) {
  writeFile(root / "content" / "corvel-launcher.exe", "launcher");
  zipFolder(root / "pv.Zip", root / "content");
  ASSERT_TRUE(unpack(root / "pv.Zip")) << message;
  EXPECT_EQ(downloadFolder, update());
}

TEST_F(UnpackFixture, RefusalsBeforeAnythingIsUnpacked) {
  // A link as a Unix archiver stores it: its mode says so, its data is the target.
  writeFile(root / "link.zip", zipBytes({{"corvel-launcher.exe", "launcher"}, {"passwd", "/etc/passwd", 0120777}}));

  // 5001 entries get the same refusal as the huge claimed sizes below.
  std::vector<ZipEntry> many;
  for (int i = 0; i < 5001; ++i) many.push_back({"f" + std::to_string(i), ""});
  writeFile(root / "many.zip", zipBytes(many));
  // Each entry holds one byte but declares 0x7FFFFFFF, so the claims together come to about 4 GiB.
  writeFile(root / "huge-claim.zip", zipBytes({{"a", "x", 0100644, 0x7FFFFFFF}, {"b", "x", 0100644, 0x7FFFFFFF}}));
  // The end record's count of 0xFFFF is a ZIP64 marker.
  writeFile(root / "zip64.zip", zipBytes({{"a", "x"}}, {0xFFFF, ""}));
  // Relative to root/cache/update, "../../outside.dll" would land at root/outside.dll, which is
  // checked after the loop.
  writeFile(root / "climb.zip", zipBytes({{"../../outside.dll", "x"}}));
  writeFile(root / "empty.zip", "");
  // 600 MB without using the disk: the size alone refuses it.
  writeFile(root / "large.zip", "");
  fs::resize_file(root / "large.zip", 600ull * 1024 * 1024);

  struct Case {
    const char* file;
    std::string message;
  } cases[] = {
      {"large.zip", "That file is far larger than a Project Vantrel download (they are well under 100 MB)."},
      {"empty.zip", "The file can't be read: it is empty."},
      {"missing.zip", "The file can't be read: " + systemErrorText(std::make_error_code(std::errc::no_such_file_or_directory))},
      {"link.zip", "That file holds links, which a Project Vantrel download never does: it isn't one." + kSiteHint},
      {"many.zip", "That file unpacks to far more than a Project Vantrel download: it isn't one."},
      {"huge-claim.zip", "That file unpacks to far more than a Project Vantrel download: it isn't one."},
      {"zip64.zip", "The download couldn't be read (a ZIP64 or damaged zip)." + kSiteHint},
      {"climb.zip", "The download couldn't be read (a zip with a name that leads outside its folder)." + kSiteHint},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(unpack(root / c.file)) << c.file;
    EXPECT_EQ(message, c.message) << c.file;
    EXPECT_FALSE(fs::exists(update())) << c.file;
  }
  EXPECT_FALSE(fs::exists(root / "outside.dll"));
}

// A zip that names one file twice would be unpacked with its last copy (a launcher replaced by
// whatever came second): it is refused before anything is unpacked, whether the zip's directory
// or tar's listing (a zip named ".Zip") gives the names.
TEST_F(UnpackFixture, ANameGivenTwiceIsRefusedBeforeAnythingIsUnpacked) {
  // The zip-directory path and tar's listing (for ".Zip") word the same refusal differently.
  const std::string launcherTwice = "(a zip that names one file twice).";
  const std::string listedTwice = "(an archive that names one file twice).";
  struct Case {
    const char* file;
    std::vector<ZipEntry> entries;
    std::string why;
  };
  // Names that differ only in letter case count as one, including non-ASCII letters such as É and
  // é. local-names has distinct directory names but the same local name twice.
  const Case cases[] = {
      {"same.zip", {{kLauncher, "launcher"}, {kLauncher, "#!/bin/sh\necho replaced\n"}}, launcherTwice},
      {"case.zip", {{"pv/" + kLauncher, "launcher"}, {"PV/Corvel-Launcher.exe", "other"}}, launcherTwice},
      {"letters.zip", {{"pv/" + kLauncher, "launcher"}, {"pv/É.txt", "1"}, {"pv/é.txt", "2"}}, launcherTwice},
      {"local-names.zip",
       {{.name = "a.txt", .data = "launcher", .localName = kLauncher},
        {.name = "b.txt", .data = "#!/bin/sh", .localName = kLauncher}},
       "(a zip that gives a file two different names)."},
      {"same.Zip", {{kLauncher, "launcher"}, {kLauncher, "#!/bin/sh\necho replaced\n"}}, listedTwice},
      {"case.Zip", {{"pv/" + kLauncher, "launcher"}, {"PV/Corvel-Launcher.exe", "other"}}, listedTwice},
  };
  for (const Case& c : cases) {
    writeFile(root / c.file, zipBytes(c.entries));
    EXPECT_FALSE(unpack(root / c.file)) << c.file;
    EXPECT_EQ(message, "The download couldn't be read " + c.why + kSiteHint) << c.file;
    EXPECT_FALSE(fs::exists(update())) << c.file;
    // A refusal never sets downloadFolder.
    EXPECT_EQ(downloadFolder, fs::path()) << c.file;
  }
}

TEST_F(UnpackFixture, SizesThatLieStopTheUnpackingAndLeaveNothing) {
  const std::string holdsMore = "The download couldn't be read (the zip holds more than its directory says)." + kSiteHint;
  // The directory says 10 bytes where 100000 follow (the local header says 10 too).
  writeFile(root / "lying.zip", zipBytes({{"corvel-launcher.exe", std::string(100000, 'x'), 0100644, 10}}));
  EXPECT_FALSE(unpack(root / "lying.zip"));
  EXPECT_EQ(message, holdsMore);
  EXPECT_FALSE(fs::exists(update()));

  // Only the directory understates: the local header names all 100000 bytes.
  std::string bytes = zipBytes({{"corvel-launcher.exe", std::string(100000, 'x')}});
  // "PK\x01\x02" is the central header signature. Offsets 20 and 24 follow the 4-byte signature,
  // four 2-byte fields, date and the 4-byte CRC, and are the compressed and uncompressed sizes;
  // both are overwritten with 10, little-endian.
  const size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  for (const size_t at : {central + 20, central + 24}) bytes.replace(at, 4, std::string("\x0a\0\0\0", 4));
  writeFile(root / "understated.zip", bytes);
  EXPECT_FALSE(unpack(root / "understated.zip"));
  EXPECT_EQ(message, holdsMore);
  EXPECT_FALSE(fs::exists(update()));
}

}  // namespace
}  // namespace tovrik::launcher
