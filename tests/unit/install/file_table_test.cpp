/*
 * Tests for extracting the disc's file table. They cover the name rules and how raw names are
 * decoded, each validation message for a damaged table, the limits on the table's size and on name
 * length and nesting, a nested tree with its progress callback, and refusal of a name given twice
 * in one folder. Images come from buildDisc; a test patches single fields with putBig32 and
 * entryAt, then runs extractBytes (a string stream) or extractDisc and walkDiscTree (a file).
 * Failures are checked for their exact text and for what was left on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "install/file_table.h"
#include "platform/system_error.h"
#include "support/temp_folder.h"
#include "unit/install/disc_builder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::buildDisc;
using tovrik::testing::DiscNode;
using tovrik::testing::entryAt;
using tovrik::testing::gameTree;
using tovrik::testing::kTableOffset;
using tovrik::testing::putBig32;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// The string's length is passed as both size arguments, and no entry callback is given unless one
// is asked for.
bool extractBytes(const std::string& disc, const std::filesystem::path& target, std::string& error,
                  const FstEntryCallback& onEntry = {}) {
  std::istringstream stream(disc);
  return extractFileTable(stream, disc.size(), disc.size(), target, error, onEntry, true);
}

TEST(DiscNames, SafetyRules) {
  struct Case {
    std::string name;
    bool safe;
  };
  // isSafeDiscName refuses empty names, "." and "..", a trailing dot or space, '/', '\\', ':',
  // '*', '?', '"', '<', '>', '|' and bytes below 0x20. It also refuses AUX, CON, NUL, PRN, COM1-9
  // and LPT1-9 in any case, even with an extension or with spaces before it. COM0, lpt10, CONSOLE,
  // com1x, a leading dot, an inner space and bytes above 0x7F pass.
  const Case cases[] = {
      {"gamePrms.bin", true}, {"COM0", true},        {"CONSOLE", true},     {"lpt10", true},       {"com1x", true},
      {"\x83\x65", true},     {"caf\xE9", true},     {".hidden", true},     {"a b", true},         {"", false},
      {".", false},           {"..", false},         {"name.", false},      {"name ", false},      {"a/b", false},
      {"a\\b", false},        {"../up", false},      {"aux.txt", false},    {"Com3", false},       {"LPT9.bin", false},
      {"con .dat", false},    {"NUL", false},        {"prn.", false},       {"a:b", false},        {"a*b", false},
      {"a?b", false},         {"a\"b", false},       {"a<b", false},        {"a>b", false},        {"a|b", false},
      {"tab\tname", false},   {"bell\x07", false},   {"\x1F", false},       {"lpt1 .x", false},
  };
  for (const Case& test : cases) EXPECT_EQ(isSafeDiscName(test.name), test.safe) << test.name;
}

TEST(DiscNames, Readings) {
  struct Case {
    std::string raw;
    std::string text;
  };
  // discNameText keeps valid UTF-8, converts valid Shift-JIS to UTF-8, and otherwise takes each
  // byte as the code point of the same value: 0xE9 becomes C3 A9.
  const Case cases[] = {
      {"plain.txt", "plain.txt"},
      {"m\xC3\xBAsica.txt", "m\xC3\xBAsica.txt"},                                   // UTF-8 as it is
      {"\x83\x65\x83\x58\x83\x67.bmg", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.bmg"},  // Shift-JIS
      {"caf\xE9.txt", "caf\xC3\xA9.txt"},                                           // neither: byte for byte
      // A surrogate is not UTF-8. Nor is it Shift-JIS on Linux, so it is read byte for byte there;
      // Windows' code page 932 has the NEC and IBM rows from 0xED on, and reads it as a kanji.
      {"\xED\xA0\x80x", std::string(systemName()) == "Windows" ? "\xE6\x81\x9D\xC2\x80x" : "\xC3\xAD\xC2\xA0\xC2\x80x"},
  };
  for (const Case& test : cases) EXPECT_EQ(discNameText(test.raw), test.text) << test.raw;
}

TEST(FileTable, ValidationMessages) {
  // The good image has six entries: root 0, dataDir 1, parms 2, gamePrms.bin 3, more 4 and
  // data.bin 5.
  const std::string good = buildDisc(gameTree({{2, "more", true, ""}, {3, "data.bin", false, "xyz"}}));
  const std::string notValid = "The disc's file table is not valid.";
  const std::string badRoot = "The root of the disc's file table is not valid.";
  const std::string badFolder = "The disc's file table contains an invalid directory.";
  const std::string badName = "The disc's file table contains an unsafe or invalid file name.";
  // The spaces stand for the NULs: the names are 7 + 5 + 12 + 4 + 8 = 36 bytes plus 5 NULs, which
  // is 41, so the table is 72 + 41 = 113 bytes. "more" starts at name offset 7 + 1 + 5 + 1 + 12 +
  // 1 = 27.
  const std::size_t tableSize = 6 * 12 + std::string("dataDir parms gamePrms.bin more data.bin ").size();
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    std::string message;
  };
  // The header fields at 0x424 (offset) and 0x428 (size) end at 0x42C, so 0x42B bytes lose a size
  // byte. Eleven bytes cannot hold the 12-byte root. A root count of 113 / 12 + 1 = 10 needs 120
  // bytes. Entry 4's folder end must lie above its own index and at most at the count of 6, so 4,
  // 2 and 7 fail. 0x00FFFFFF keeps entry 5's type byte 0 and sets its 24-bit name offset. A size
  // of 112 cuts off data.bin's last NUL.
  const std::vector<Case> cases = {
      {"empty disc", [](std::string& d) { d.clear(); }, "The disc image is empty."},
      {"no FST header", [](std::string& d) { d.resize(0x42B); }, "Could not read the disc's file table header."},
      {"FST of 11 bytes", [](std::string& d) { putBig32(d, 0x428, 11); }, notValid},
      {"FST past the end", [](std::string& d) { d.resize(kTableOffset + 20); }, notValid},
      {"FST offset past the end", [](std::string& d) { putBig32(d, 0x424, static_cast<std::uint32_t>(d.size() + 1)); },
       notValid},
      {"root is a file", [](std::string& d) { d[entryAt(0)] = 0; }, badRoot},
      {"root type 2", [](std::string& d) { d[entryAt(0)] = 2; }, badRoot},
      {"no entries", [](std::string& d) { putBig32(d, entryAt(0) + 8, 0); }, badRoot},
      {"entries beyond the FST",
       [&](std::string& d) { putBig32(d, entryAt(0) + 8, static_cast<std::uint32_t>(tableSize / 12 + 1)); }, badRoot},
      {"folder ending at itself", [](std::string& d) { putBig32(d, entryAt(4) + 8, 4); }, badFolder},
      {"folder ending before itself", [](std::string& d) { putBig32(d, entryAt(4) + 8, 2); }, badFolder},
      {"folder ending past the table", [](std::string& d) { putBig32(d, entryAt(1) + 8, 7); }, badFolder},
      {"name beyond the FST", [](std::string& d) { putBig32(d, entryAt(5), 0x00FFFFFF); }, badName},
      {"name without its NUL",
       [&](std::string& d) { putBig32(d, 0x428, static_cast<std::uint32_t>(tableSize - 1)); }, badName},
      {"unsafe name", [&](std::string& d) { d.replace(kTableOffset + 6 * 12 + 27, 4, "..\0\0", 4); }, badName},
      {"data past the end",
       [](std::string& d) { putBig32(d, entryAt(5) + 8, static_cast<std::uint32_t>(d.size())); },
       "The file table points outside the image: data.bin"},
      {"data offset past the end",
       [](std::string& d) { putBig32(d, entryAt(5) + 4, static_cast<std::uint32_t>(d.size() + 1)); },
       "The file table points outside the image: data.bin"},
  };
  // Confirms that "more" sits where the unsafe-name case writes "..".
  ASSERT_EQ(good.substr(kTableOffset + 6 * 12 + 27, 4), std::string("more"));
  for (const Case& test : cases) {
    TempFolder folder;
    std::string disc = good;
    // Each case changes its own copy and extracts into a fresh folder, so no case sees another's
    // damage or output.
    test.change(disc);
    std::string error;
    EXPECT_FALSE(extractBytes(disc, folder / "out", error)) << test.what;
    EXPECT_EQ(error, test.message) << test.what;
  }
  TempFolder folder;
  std::string error;
  // The unchanged image extracts, so each refusal above comes from its one change.
  EXPECT_TRUE(extractBytes(good, folder / "out", error)) << error;
}

TEST(FileTable, LargestTableInsideALargeDisc) {
  TempFolder folder;
  // 268435456 is 256 MiB: the first size is accepted and one byte more is refused.
  for (const std::uint64_t size : {268435456ull, 268435457ull}) {
    std::string disc = buildDisc(gameTree());
    putBig32(disc, 0x428, static_cast<std::uint32_t>(size));
    writeFile(folder / "disc.iso", disc);
    // The sparse file is large enough to hold either table, so the refusal comes from a size
    // limit, not from the end of the image. The zeros after the real entries are not read as
    // entries, because the root still counts four.
    std::filesystem::resize_file(folder / "disc.iso", kTableOffset + 268435460ull);  // sparse: reads as zeros
    std::string error;
    const bool extracted = extractDisc(folder / "disc.iso", folder / ("out" + std::to_string(size)), error, {}, true);
    if (size == 268435456) {
      EXPECT_TRUE(extracted) << error;
      EXPECT_EQ(readFile(folder / "out268435456" / "dataDir" / "parms" / "gamePrms.bin"), "PRMS");
    } else {
      EXPECT_FALSE(extracted);
      EXPECT_EQ(error, "The disc's file table is not valid.");
    }
  }
}

// A CISO reads absent blocks as zeros, so a tiny file can claim a table of hundreds of MiB; the
// table must fit in what the file really stores before anything is allocated for it.
TEST(FileTable, CisoTableLargerThanTheFileIsRefused) {
  TempFolder folder;
  constexpr std::size_t kBlock = 32768;
  std::string disc = buildDisc(gameTree());
  ASSERT_LE(disc.size(), kBlock);
  disc.resize(kBlock, '\0');
  // 0x0FFFFF00 = 268435200, which is under the 256 MiB limit, so the refusal comes from the file
  // storing one 32768-byte block.
  putBig32(disc, 0x428, 0x0FFFFF00);
  std::string ciso(kBlock, '\0');
  ciso.replace(0, 4, "CISO");
  ciso[5] = static_cast<char>(kBlock >> 8);  // block size, little-endian
  ciso[8] = 1;                                // block 0 stored, every other block absent
  writeFile(folder / "tiny.ciso", ciso + disc);
  std::string error;
  EXPECT_FALSE(extractDisc(folder / "tiny.ciso", folder / "out", error, {}, true));
  EXPECT_EQ(error, "The disc's file table is not valid.");
}

TEST(FileTable, ExtractsTheTreeWithItsNames) {
  TempFolder folder;
  // Nine entries below the root, in depth-first order, including an empty file and a chain of
  // folders with no files.
  const std::string disc = buildDisc({
      {1, "dataDir", true, ""},
      {2, "text", true, ""},
      {3, "\x83\x65\x83\x58\x83\x67.bmg", false, "sjis"},
      {3, "empty.bin", false, ""},
      {2, "deep", true, ""},
      {3, "er", true, ""},
      {4, "still", true, ""},
      {2, "last.bin", false, std::string(3000, 'z')},
      {1, "root.bnr", false, "banner"},
  });
  std::vector<std::string> seen;
  std::string error;
  // The callback gets the entry's index from 1, the total of 9 and the decoded path relative to
  // the target.
  ASSERT_TRUE(extractBytes(disc, folder / "out", error, [&](std::uint32_t index, std::uint32_t total,
                                                            const std::string& path) {
    seen.push_back(std::to_string(index) + "/" + std::to_string(total) + " " + path);
  })) << error;
  std::vector<std::string> expected;
  for (const char* path : {"1/9 dataDir", "2/9 dataDir/text", "3/9 dataDir/text/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.bmg",
                           "4/9 dataDir/text/empty.bin", "5/9 dataDir/deep", "6/9 dataDir/deep/er",
                           "7/9 dataDir/deep/er/still", "8/9 dataDir/last.bin", "9/9 root.bnr"}) {
    const std::string text = path;
    // The first four characters, "n/9 ", stay as they are; nativePath converts the separators of
    // the rest.
    expected.push_back(text.substr(0, 4) + tovrik::testing::nativePath(text.substr(4)));
  }
  EXPECT_EQ(seen, expected);
  // The Shift-JIS name is written under its UTF-8 form.
  EXPECT_EQ(readFile(folder / "out" / "dataDir" / "text" / std::filesystem::path(u8"テスト.bmg")), "sjis");
  // An entry of size zero still becomes a regular file.
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "out" / "dataDir" / "text" / "empty.bin"));
  EXPECT_EQ(std::filesystem::file_size(folder / "out" / "dataDir" / "text" / "empty.bin"), 0u);
  // Folders that hold no file are created as well.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "out" / "dataDir" / "deep" / "er" / "still"));
  EXPECT_EQ(readFile(folder / "out" / "dataDir" / "last.bin"), std::string(3000, 'z'));
  EXPECT_EQ(readFile(folder / "out" / "root.bnr"), "banner");
}

TEST(FileTable, DamagedTablesNeverWriteOutsideTheTarget) {
  // Seven entries (84 bytes) plus 49 bytes of names make 133, so the 140 bytes of damage range
  // cover the whole table.
  const std::string good = buildDisc(gameTree({{2, "more", true, ""}, {3, "data.bin", false, "xyz"},
                                               {1, "top.bin", false, std::string(100, 't')}}));
  const char pathBytes[] = {'.', '/', '\\', '\0'};
  std::mt19937 random(21);
  for (int round = 0; round < 300; ++round) {
    std::string disc = good;
    // Damage a few bytes of the table header, the entries or the names.
    for (int hit = 1 + static_cast<int>(random() % 4); hit > 0; --hit) {
      // Half of the hits land in the 8 header bytes at 0x424 (table offset and size), the rest in
      // the table.
      const std::size_t at = random() % 2 == 0 ? 0x424 + random() % 8 : kTableOffset + random() % 140;
      // One hit in three writes '.', '/', '\\' or NUL, the bytes most likely to form a path.
      disc[at] = random() % 3 == 0 ? pathBytes[random() % 4] : static_cast<char>(random());
    }
    TempFolder folder;
    std::string error;
    // Damage may leave a valid table, so extraction can succeed; a refusal must come with a
    // message.
    if (!extractBytes(disc, folder / "target", error)) {
      EXPECT_FALSE(error.empty());
    }
    // Only "target" may appear in the temp folder; any other entry would have been written beside
    // it.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      EXPECT_EQ(entry.path().filename(), "target") << "round " << round;
    }
  }
}

// Tables that would cost time or memory growing with their square (every entry naming one huge
// string, every folder nested in the one before) are refused at once; the limits themselves pass.
TEST(FileTable, NamesAndNestingBeyondTheLimitsAreRefused) {
  // chain(n) nests n folders named "d", each inside the last, and puts end.bin one level below the
  // deepest.
  const auto chain = [](std::size_t depth) {
    std::vector<DiscNode> nodes;
    for (std::size_t level = 1; level <= depth; ++level) nodes.push_back({static_cast<int>(level), "d", true, ""});
    nodes.push_back({static_cast<int>(depth) + 1, "end.bin", false, "x"});
    return nodes;
  };
  struct Case {
    const char* what;
    std::string disc;
    std::string error;  // empty: extracted
  };
  // A name of exactly kMaxDiscNameBytes passes and one byte more gets the name error. Nesting has
  // its own message, giving 64.
  const std::vector<Case> cases = {
      {"a name of the longest length", buildDisc({{1, std::string(kMaxDiscNameBytes, 'n'), false, "x"}}), ""},
      {"a name one byte longer", buildDisc({{1, std::string(kMaxDiscNameBytes + 1, 'n'), false, "x"}}),
       "The disc's file table contains an unsafe or invalid file name."},
      {"folders nested to the limit", buildDisc(chain(kMaxTreeDepth)), ""},
      {"one level deeper", buildDisc(chain(kMaxTreeDepth + 1)),
       "The disc's file table nests folders more than 64 deep."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TempFolder folder;
    std::string error;
    const bool extracted = extractBytes(test.disc, folder / "out", error);
    if (test.error.empty()) {
      EXPECT_TRUE(extracted) << error;
    } else {
      EXPECT_FALSE(extracted);
      EXPECT_EQ(error, test.error);
    }
  }
}

// The walk sees the tree as the extraction would make it, to the depth asked for, and refuses what
// the extraction refuses in the table at any depth, writing nothing.
TEST(FileTable, WalkSeesTheTreeToItsDepthAndWritesNothing) {
  TempFolder folder;
  const std::vector<DiscNode> tree = {{1, "dataDir", true, ""},      {2, "parms", true, ""},   {3, "gamePrms.bin", false, "P"},
                                      {3, "deeper", true, ""},       {4, "hidden.bin", false, "h"}, {2, "empty", true, ""},
                                      {1, "\x83\x65.bmg", false, "s"}};
  writeFile(folder / "disc.iso", buildDisc(tree));
  std::vector<std::string> seen;
  std::string error;
  // Depth 3 reports entries down to depth 3: "deeper" is listed but hidden.bin, at depth 4, is
  // not. Names come raw, so the Shift-JIS bytes arrive unconverted; the callback marks folders
  // with a trailing "/".
  ASSERT_TRUE(walkDiscTree(folder / "disc.iso", 3, [&](const std::vector<std::string_view>& names, bool isFolder) {
    std::string path;
    for (const std::string_view name : names) path += "/" + std::string(name);
    seen.push_back(path + (isFolder ? "/" : ""));
  }, error)) << error;
  EXPECT_EQ(seen, (std::vector<std::string>{"/dataDir/", "/dataDir/parms/", "/dataDir/parms/gamePrms.bin",
                                            "/dataDir/parms/deeper/", "/dataDir/empty/", "/\x83\x65.bmg"}));

  std::vector<DiscNode> unsafe = tree;
  // unsafe[4] is hidden.bin at depth 4; renamed "..", it is refused even though a walk to depth 1
  // never reports it.
  unsafe[4].name = "..";
  writeFile(folder / "unsafe.iso", buildDisc(unsafe));
  EXPECT_FALSE(walkDiscTree(folder / "unsafe.iso", 1, [](const auto&, bool) {}, error));
  EXPECT_EQ(error, "The disc's file table contains an unsafe or invalid file name.");
  std::vector<std::string> left;
  // Only the two images remain, so the walk created nothing.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"disc.iso", "unsafe.iso"}));
}

// A name given twice in one folder (as a file, a folder or both, also in another letter case of
// any script) is refused before anything is written: extracted, the second would land on the
// first, or on a file system that folds case replace it, and one file's data would be lost.
TEST(FileTable, ANameGivenTwiceInOneFolderIsRefusedBeforeAnythingIsWritten) {
  TempFolder folder;
  struct Case {
    const char* what;
    std::vector<DiscNode> nodes;
    std::string twice;  // empty: extracted
  };
  // Names are compared within one folder after decoding and case folding: final and medial sigma
  // fold together, while ß and ss stay apart. The error gives the later name's '/' path from the
  // root. Equal names in different folders, as in "deeper down" and "the same name in two
  // folders", are allowed.
  const std::vector<Case> cases = {
      {"a file three times", {{1, "a.bin", false, "1"}, {1, "a.bin", false, "2"}, {1, "a.bin", false, "3"}}, "a.bin"},
      {"a file, then a folder", {{1, "x", false, "1"}, {1, "x", true, ""}}, "x"},
      {"a folder, then a file", {{1, "x", true, ""}, {1, "x", false, "1"}}, "x"},
      {"deeper down",
       {{1, "dir", true, ""}, {2, "one", false, "1"}, {2, "sub", true, ""}, {3, "one", false, "2"}, {2, "one", false, "3"}},
       "dir/one"},
      {"the same name in two folders", {{1, "a", true, ""}, {2, "f", false, "1"}, {1, "b", true, ""}, {2, "f", false, "2"}},
       ""},
      {"ASCII letters in two cases", {{1, "Opening.bnr", false, "1"}, {1, "opening.bnr", false, "2"}}, "opening.bnr"},
      {"Latin letters in two cases", {{1, "É.txt", false, "1"}, {1, "é.txt", false, "2"}}, "é.txt"},
      {"Cyrillic letters in two cases", {{1, "Я.txt", false, "1"}, {1, "я.txt", false, "2"}}, "я.txt"},
      {"final and medial sigma", {{1, "ΟΔΟΣ", true, ""}, {1, "οδος", false, "2"}}, "οδος"},
      {"a folder in two cases", {{1, "Map", true, ""}, {2, "a", false, "1"}, {1, "MAP", true, ""}}, "MAP"},
      {"a Shift-JIS name and its full-width capital", {{1, "\x82\x81", false, "1"}, {1, "Ａ", false, "2"}}, "Ａ"},
      {"sharp s and ss stay two names", {{1, "ß", false, "1"}, {1, "ss", false, "2"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case extracts into a folder named after its description.
    const std::filesystem::path target = folder / c.what;
    std::string error;
    const bool extracted = extractBytes(buildDisc(c.nodes), target, error);
    if (c.twice.empty()) {
      EXPECT_TRUE(extracted) << error;
      continue;
    }
    EXPECT_FALSE(extracted);
    EXPECT_EQ(error, "The disc's file table names " + c.twice + " twice in one folder.");
    // The target does not exist afterwards: the refusal comes before anything is written.
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}

// An image that ends before a file's data does (the stream holds less than the disc size it
// claims): the failure names the file. (A destination that takes no more bytes: the Posix tests.)
TEST(FileTable, ShortReadsNameTheFile) {
  const std::string disc = buildDisc({{1, "big.bin", false, std::string(3 * 1048576 + 5, 'b')}});
  TempFolder folder;
  std::string error;
  // The stream holds 2 MiB less than the sizes passed claim, so big.bin's 3 MiB + 5 bytes of data
  // run past its end.
  std::istringstream shortStream(disc.substr(0, disc.size() - 2 * 1048576));
  EXPECT_FALSE(extractFileTable(shortStream, disc.size(), disc.size(), folder / "short", error, {}, true));
  EXPECT_EQ(error, "Could not read all of big.bin from the disc image.");
}

}  // namespace
}  // namespace tovrik::launcher
