/*
 * Tests the checks run on a downloaded archive before and after it is unpacked. digestVerdict
 * weighs the download's digest against a listed release digest and a .sha256 file beside it.
 * readZipDirectory reads a zip's central directory, built either by bsdtar or byte by byte with
 * zipBytes, and refuses damaged, ZIP64 and unsafe names. listTarArchive takes the same summary
 * from tar's listing. checkUnpackedTree refuses links and oversized trees in the unpacked folder.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "platform/process.h"
#include "support/environment_guard.h"
#include "support/temp_folder.h"
#include "unit/update/zip_bytes.h"
#include "update/download_archive.h"
#include "update/update_from_download.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::put32;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
using tovrik::testing::ZipEntry;
using tovrik::testing::zipBytes;
using tovrik::testing::ZipLayout;
namespace fs = std::filesystem;

// Sixty-four lower-case hexadecimal digits, passed to digestVerdict as the download's own digest.
// Each case then varies only the sidecar and the release digest.
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Overwrites four bytes at `offset` (negative: from the end) with a little-endian value.
std::string patched32(std::string bytes, long offset, std::uint32_t value) {
  std::string field;
  put32(field, value);
  // A negative offset counts back from the end. With no archive comment, the
  // end-of-central-directory record is the last 22 bytes. So -10 lands on its directory-size field
  // and -6 on its directory-offset field.
  const size_t at = offset < 0 ? bytes.size() - static_cast<size_t>(-offset) : static_cast<size_t>(offset);
  bytes.replace(at, 4, field);
  return bytes;
}

fs::path bsdtar() {
  const fs::path program = systemTarProgram();
  // This is EXPECT rather than ASSERT: a missing tool is reported with its hint, and the empty
  // path is still returned.
  EXPECT_FALSE(program.empty()) << "bsdtar (libarchive-tools) is needed for this test";
  return program;
}

// Archives the folder's content with bsdtar; the format follows the archive's name.
void makeArchive(const fs::path& archive, const fs::path& folder, const std::string& format = "zip") {
  std::string output;
  std::string error;
  // Archiving "." under -C puts the folder itself into the archive as an entry. That is why the
  // listings below count one more than the files and subfolders.
  ASSERT_TRUE(runCaptured(bsdtar(), {"--format", format, "-cf", archive.string(), "-C", folder.string(), "."}, {},
                          output, error))
      << error;
}

// The name is judged, not the whole path. "/d/.zip" fails because its name is only the four
// characters ".zip", and the match ignores letter case.
TEST(IsZipName, LowerCasedNameLongerThanFourEndingInZip) {
  struct Case {
    const char* path;
    bool zip;
  } cases[] = {
      {"/d/ProjectVantrel-0.3.1.zip", true}, {"/d/a.ZIP", true}, {"/d/a.Zip", true}, {".zip", false},
      {"/d/.zip", false},  {"/d/a.zip.part", false}, {"/d/corvel-launcher.exe", false}, {"/d/zip", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isZipName(c.path), c.zip) << c.path;
}

TEST(DigestVerdict, ReleaseDigestThenTheSha256FileBesideIt) {
  TempFolder folder;
  const fs::path download = folder / "pv.zip";
  writeFile(download, "test");
  std::string wrongDigit = kDigest;
  // Changing one character gives a well-formed digest that differs by a single digit.
  wrongDigit[10] = wrongDigit[10] == '0' ? '1' : '0';
  std::string upper = kDigest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  // The cases set the precedence. A release digest equal to the download's wins, whatever the
  // sidecar says. Otherwise the sidecar's first word, after leading blanks and in either letter
  // case, must be exactly 64 hex digits to be compared at all. A release digest of another file
  // falls through to the sidecar.
  struct Case {
    const char* what;
    const char* sidecar;  // null: no .sha256 file
    std::string sidecarText;
    std::string releaseDigest;
    DigestVerdict verdict;
  } cases[] = {
      {"listed by the release check", nullptr, "", kDigest, DigestVerdict::ReleaseListed},
      {"listed, whatever the sidecar says", "x", wrongDigit, kDigest, DigestVerdict::ReleaseListed},
      {"sha256sum's own form", "x", kDigest + "  pv.zip\n", "", DigestVerdict::MatchesSidecar},
      {"upper case", "x", upper + "\n", "", DigestVerdict::MatchesSidecar},
      {"leading blanks", "x", "\n\t " + kDigest, "", DigestVerdict::MatchesSidecar},
      {"a release digest of another file", "x", kDigest, wrongDigit, DigestVerdict::MatchesSidecar},
      {"one wrong digit", "x", wrongDigit + "  pv.zip\n", "", DigestVerdict::DiffersFromSidecar},
      {"no sidecar", nullptr, "", "", DigestVerdict::NothingToCompare},
      {"no sidecar, other release digest", nullptr, "", wrongDigit, DigestVerdict::NothingToCompare},
      {"empty sidecar", "x", "", "", DigestVerdict::NothingToCompare},
      {"63 digits", "x", kDigest.substr(1), "", DigestVerdict::NothingToCompare},
      {"not hexadecimal", "x", kDigest.substr(1) + "g", "", DigestVerdict::NothingToCompare},
      {"digest with a prefix", "x", "SHA256:" + kDigest, "", DigestVerdict::NothingToCompare},
  };
  for (const Case& c : cases) {
    // Each case starts without a sidecar, so a case with none never sees the previous case's file.
    fs::remove(folder / "pv.zip.sha256");
    if (c.sidecar) writeFile(folder / "pv.zip.sha256", c.sidecarText);
    EXPECT_EQ(digestVerdict(download, kDigest, c.releaseDigest), c.verdict) << c.what;
  }
  EXPECT_EQ(verdictWords(DigestVerdict::ReleaseListed), "is the one project-vantrel.example lists");
  EXPECT_EQ(verdictWords(DigestVerdict::DiffersFromSidecar), "DIFFERS from the .sha256 beside it");
}

TEST(ReadZipDirectory, CountsEntriesSizesAndLinksOfARealZip) {
  TempFolder folder;
  writeFile(folder / "in" / "corvel-launcher.exe", std::string(1000, 'L'));
  writeFile(folder / "in" / "vr" / "actions.json", "{}");
  makeArchive(folder / "plain.zip", folder / "in");
  ArchiveSummary summary = readZipDirectory(folder / "plain.zip");
  EXPECT_EQ(summary.error, "");
  EXPECT_EQ(summary.entries, 4u);  // ".", "vr" and the two files
  // 1000 + 2 bytes come from the two files; the two folder entries add nothing.
  EXPECT_EQ(summary.unpackedBytes, 1002u);
  EXPECT_FALSE(summary.hasLink);
}

TEST(ReadZipDirectory, SeesTheLinkInARealZipPosix) {
  TempFolder folder;
  writeFile(folder / "in" / "corvel-launcher.exe", std::string(1000, 'L'));
  // The link's target lies outside the folder. The test only checks that the directory reports a
  // link.
  fs::create_symlink("/etc/passwd", folder / "in" / "link");
  makeArchive(folder / "link.zip", folder / "in");
  const ArchiveSummary summary = readZipDirectory(folder / "link.zip");
  EXPECT_EQ(summary.error, "");
  EXPECT_TRUE(summary.hasLink);
}

TEST(ReadZipDirectory, DamagedAndHostileDirectories) {
  TempFolder folder;
  const std::vector<ZipEntry> two = {{"corvel-launcher.exe", "launcher"}, {"vr/actions.json", "{}"}};
  const std::string good = zipBytes(two);
  // The central directory starts after both local entries: 30 + 19-byte name + 8 data bytes, then
  // 30 + 15 + 2, so 104. In the "name running past" case, 46 + 19 bytes skip the first central
  // header, and 28 more bytes reach the second header's name-length field. Writing 0x0000FFFF
  // there makes the name claim 0xFFFF bytes.
  const size_t directoryStart = 30 * 2 + std::string("corvel-launcher.exe").size() + 8 + 15 + 2;

  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"an empty file", "", "not a zip"},
      {"21 bytes", std::string(21, 'P'), "not a zip"},
      {"no end record", std::string(5000, 'x'), "not a zip (no central directory)"},
      {"0xFFFF entries", zipBytes(two, {0xFFFF, ""}), "a ZIP64 or damaged zip"},
      {"directory size 0xFFFFFFFF", patched32(good, -10, 0xFFFFFFFF), "a ZIP64 or damaged zip"},
      {"directory offset 0xFFFFFFFF", patched32(good, -6, 0xFFFFFFFF), "a ZIP64 or damaged zip"},
      {"directory past the end", patched32(good, -6, 1000), "a ZIP64 or damaged zip"},
      {"an entry of 0xFFFFFFFF bytes", zipBytes({{"big", "x", 0100644, 0xFFFFFFFF}}), "a ZIP64 zip"},
      {"more entries counted than written", zipBytes(two, {3, ""}), "a damaged zip"},
      {"entries but no directory", zipBytes({}, {1, ""}), "a damaged zip"},
      {"a header without its signature", patched32(good, static_cast<long>(directoryStart), 0x12345678),
       "a damaged zip"},
      {"a name running past the directory",
       patched32(good, static_cast<long>(directoryStart + 46 + 19 + 28), 0x0000FFFF), "a damaged zip"},
      {"a name that climbs out", zipBytes({{"vr/../../evil.dll", "x"}}), "a zip with a name that leads outside its folder"},
      {"a Windows-style climb", zipBytes({{"..\\evil.dll", "x"}}), "a zip with a name that leads outside its folder"},
      {"an absolute name", zipBytes({{"/etc/cron.d/evil", "x"}}), "a zip with a name that leads outside its folder"},
      {"a drive name", zipBytes({{"C:/Windows/evil.dll", "x"}}), "a zip with a name that leads outside its folder"},
  };
  for (const Case& c : cases) {
    writeFile(folder / "case.zip", c.bytes);
    const ArchiveSummary summary = readZipDirectory(folder / "case.zip");
    EXPECT_EQ(summary.error, c.error) << c.what;
  }
  // A file that cannot be opened reports the same error as an empty one.
  EXPECT_EQ(readZipDirectory(folder / "missing.zip").error, "not a zip");
}

// An Info-ZIP Unicode path field (0x7075): version 1, the CRC-32 of the plain name, the UTF-8 name.
std::string unicodePathField(const std::string& plainName, const std::string& name) {
  std::string field;
  tovrik::testing::put16(field, 0x7075);
  // The data size counts the version byte and the four-byte CRC before the name: 5 + name length.
  tovrik::testing::put16(field, static_cast<std::uint32_t>(5 + name.size()));
  field += '\x01';
  put32(field, tovrik::testing::crc32(plainName));
  return field + name;
}

// Every name tar would unpack where an earlier entry went, or under a name the directory does not
// show, or read otherwise on another system, refuses the zip before anything is unpacked.
TEST(ReadZipDirectory, NamesThatLandOnOneFileOrReadOtherwiseAreRefused) {
  TempFolder folder;
  const std::string twice = "a zip that names one file twice";
  const std::string twoNames = "a zip that gives a file two different names";
  const std::string notUtf8 = "a zip with a name that is not UTF-8";
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    std::string error;  // empty: read
  };
  // Most cases give two names tar would unpack onto one file: the same bytes, ASCII, Latin or
  // Cyrillic letters differing only in case, a "./" step, a backslash, or a file where a folder
  // goes. Others give a local or Unicode-path name that differs from the directory's, or a name
  // that is not UTF-8 or not marked as UTF-8. The last three cases must read.
  const Case cases[] = {
      {"byte-identical names", {{"corvel-launcher.exe", "real"}, {"corvel-launcher.exe", "#!/bin/sh"}}, twice},
      {"ASCII letters in two cases", {{"Corvel-Launcher.exe", "real"}, {"corvel-launcher.exe", "other"}}, twice},
      {"Latin letters in two cases", {{"vr/É.json", "1"}, {"vr/é.json", "2"}}, twice},
      {"Cyrillic letters in two cases", {{"Я.txt", "1"}, {"я.txt", "2"}}, twice},
      {"a name tar normalises", {{"vr/actions.json", "1"}, {"vr/./actions.json", "2"}}, twice},
      {"a backslash", {{"vr/actions.json", "1"}, {"vr\\actions.json", "2"}}, twice},
      {"a file where a folder goes", {{"vr/", "", 040755}, {"VR", "x"}}, twice},
      {"the name beside the data is another",
       {{.name = "readme.txt", .data = "1", .localName = "corvel-launcher.exe"}}, twoNames},
      {"a Unicode path field beside the data",
       {{.name = "readme.txt", .data = "1", .localExtra = unicodePathField("readme.txt", "corvel-launcher.exe")}},
       twoNames},
      {"a Unicode path field in the directory",
       {{.name = "readme.txt", .data = "1", .centralExtra = unicodePathField("readme.txt", "corvel-launcher.exe")}},
       twoNames},
      {"a name beyond ASCII not marked as UTF-8", {{.name = "é.txt", .data = "1", .flags = 0}}, notUtf8},
      {"a name marked as UTF-8 that is not", {{.name = "\xE9.txt", .data = "1", .flags = 0x0800}}, notUtf8},
      {"a folder named again", {{"vr/", "", 040755}, {"vr/a", "1"}, {"vr/", "", 040755}, {"vr/b", "2"}}, ""},
      {"sharp s and ss", {{"ß", "1"}, {"ss", "2"}}, ""},
      {"marked UTF-8 names", {{"vr/É.json", "1"}, {"Я.txt", "2"}}, ""},
  };
  for (const Case& c : cases) {
    writeFile(folder / "case.zip", zipBytes(c.entries));
    EXPECT_EQ(readZipDirectory(folder / "case.zip").error, c.error) << c.what;
  }
}

TEST(ReadZipDirectory, EndRecordFoundBehindACommentAndEmptyZipsAreEmpty) {
  TempFolder folder;
  // The 65535-byte comment is the longest a 16-bit length allows, so the end record sits 65535 +
  // 22 bytes from the end. Mode 0120777 carries the symbolic-link type bits. "a..b" has its dots
  // inside a name, not as a path step.
  writeFile(folder / "comment.zip",
            zipBytes({{"a..b", "12345"}, {"link", "target", 0120777}}, {-1, std::string(65535, 'c')}));
  ArchiveSummary summary = readZipDirectory(folder / "comment.zip");
  EXPECT_EQ(summary.error, "");
  EXPECT_EQ(summary.entries, 2u);
  // The 5 bytes of "12345" plus the link's 6-byte data "target".
  EXPECT_EQ(summary.unpackedBytes, 11u);
  EXPECT_TRUE(summary.hasLink);

  writeFile(folder / "empty.zip", zipBytes({}));
  summary = readZipDirectory(folder / "empty.zip");
  EXPECT_EQ(summary.error, "");
  EXPECT_EQ(summary.entries, 0u);
}

TEST(ListTarArchive, ReadsTarsVerboseListing) {
  TempFolder folder;
  writeFile(folder / "in" / "corvel-launcher.exe", std::string(1000, 'L'));
  writeFile(folder / "in" / "vr" / "actions.json", "{}");
  // A zip named ".Zip" is not for the zip reader, so tar lists it.
  makeArchive(folder / "pv.Zip", folder / "in");
  ArchiveSummary summary = listTarArchive(folder / "pv.Zip");
  EXPECT_EQ(summary.error, "");
  EXPECT_EQ(summary.entries, 4u);  // ".", "vr" and the two files
  EXPECT_EQ(summary.unpackedBytes, 1002u);
  EXPECT_FALSE(summary.hasLink);

  // A hard link to the first file, archived in pax format, shows as a link in tar's listing. It is
  // removed afterwards so the folder holds only plain files again.
  fs::create_hard_link(folder / "in" / "corvel-launcher.exe", folder / "in" / "hard");
  makeArchive(folder / "hard.tar", folder / "in", "pax");
  summary = listTarArchive(folder / "hard.tar");
  EXPECT_EQ(summary.error, "");
  EXPECT_TRUE(summary.hasLink);
  fs::remove(folder / "in" / "hard");

  writeFile(folder / "noise.tar", std::string(3000, 'n'));
  // Tar cannot read the noise, and its exit status becomes the error text.
  EXPECT_EQ(listTarArchive(folder / "noise.tar").error, "exit status 1");
}

TEST(ListTarArchive, SeesASymbolicLinkPosix) {
  TempFolder folder;
  writeFile(folder / "in" / "corvel-launcher.exe", std::string(1000, 'L'));
  fs::create_symlink("corvel-launcher.exe", folder / "in" / "soft");
  makeArchive(folder / "soft.tar", folder / "in", "pax");
  EXPECT_TRUE(listTarArchive(folder / "soft.tar").hasLink);
}

TEST(CheckUnpackedTree, RefusesSymbolicLinksPosix) {
  TempFolder folder;
  writeFile(folder / "ok" / "corvel-launcher.exe", "x");
  fs::create_symlink("/etc", folder / "ok" / "etc");
  std::string message;
  EXPECT_FALSE(checkUnpackedTree(folder / "ok", message));
  EXPECT_EQ(message,
            "That file holds links, which a Project Vantrel download never does: it isn't one. Download it again "
            "from project-vantrel.example.");
}

TEST(CheckUnpackedTree, RefusesHardLinksAndOversizedTrees) {
  TempFolder folder;
  writeFile(folder / "ok" / "corvel-launcher.exe", "x");
  std::string message;
  EXPECT_TRUE(checkUnpackedTree(folder / "ok", message));

  // A hard link is refused like a symbolic one, with the same wording. It is removed again before
  // the size check.
  fs::create_hard_link(folder / "ok" / "corvel-launcher.exe", folder / "ok" / "twin");
  message.clear();
  EXPECT_FALSE(checkUnpackedTree(folder / "ok", message));
  EXPECT_NE(message.find("holds links"), std::string::npos);
  fs::remove(folder / "ok" / "twin");

  // 5000 entries pass, the 5001st does not.
  for (int i = 1; i < 5000; ++i) fs::create_directory(folder / "ok" / std::to_string(i));
  // One file and folders 1 to 4999 make the 5000 entries that still pass.
  EXPECT_TRUE(checkUnpackedTree(folder / "ok", message));
  fs::create_directory(folder / "ok" / "one-more");
  EXPECT_FALSE(checkUnpackedTree(folder / "ok", message));
  EXPECT_EQ(message, "That file unpacks to far more than a Project Vantrel download: it isn't one.");
}

}  // namespace
}  // namespace tovrik::launcher
