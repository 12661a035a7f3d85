/*
 * Tests a reader and writer for a binary tree of named values, and the helpers that work on a
 * Steam shortcut list built from that tree. Byte strings are written by hand with the builders
 * below and compared with what the reader parses and what the writer produces. The reader must
 * refuse each damaged input with its own fixed message and leave the caller's list as it was. It
 * must accept up to 32 levels of nesting, and write back exactly the bytes it read, including
 * value types it only keeps as raw bytes. The shortcut helpers are checked for finding the list,
 * picking the next free index, matching an entry by its Exe text, computing the appid, and laying
 * out a new entry.
 */
#include "steam/binary_vdf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>

namespace tovrik::launcher {
namespace {

using namespace std::string_literals;

// Byte builders for hand-written files.
std::string textEntry(const std::string& name, const std::string& value) { return "\x01"s + name + '\0' + value + '\0'; }
// Writes type byte 0x02, the name and a NUL, then the value low byte first. For example,
// 0xF19C4676 becomes the bytes 76 46 9C F1.
std::string numberEntry(const std::string& name, std::uint32_t value) {
  std::string bytes = "\x02"s + name + '\0';
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  return bytes;
}
// The s suffix keeps the leading 0x00 type byte; a plain "\x00" literal would add nothing. The
// content is followed by the 0x08 byte that closes the map.
std::string mapEntry(const std::string& name, const std::string& content) { return "\x00"s + name + '\0' + content + '\x08'; }

// Opens `levels` maps named m, closes them all, then adds one more 0x08 for the end of the top
// list. For example, levels 2 gives 00 m 00 00 m 00 08 08 08, which is 3 bytes per opening.
std::string nestedMaps(int levels) {
  std::string bytes;
  for (int i = 0; i < levels; ++i) bytes += "\x00"s + "m" + '\0';
  bytes += std::string(static_cast<std::size_t>(levels), '\x08');
  return bytes + '\x08';
}

// Builders for expected nodes, set with only the fields their type uses, so whole nodes can be
// compared with EXPECT_EQ.
BinaryVdfNode map(std::string name, std::vector<BinaryVdfNode> children = {}) {
  BinaryVdfNode node;
  node.type = binary_vdf_type::Map;
  node.name = std::move(name);
  node.children = std::move(children);
  return node;
}
BinaryVdfNode text(std::string name, std::string value) {
  BinaryVdfNode node;
  node.type = binary_vdf_type::Text;
  node.name = std::move(name);
  node.text = std::move(value);
  return node;
}
BinaryVdfNode number(std::string name, std::int32_t value) {
  BinaryVdfNode node;
  node.type = binary_vdf_type::Int32;
  node.name = std::move(name);
  node.number = value;
  return node;
}

// Each case starts from a list holding one node named kept, so a reader that cleared or filled the
// list before failing would be caught.
TEST(ReadBinaryVdf, RefusesBrokenFilesWithItsShortTextsAndKeepsTheOldList) {
  // `what` labels the failing case in the output, and `error` is the exact message the reader must
  // give.
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty data", "", "the file ends inside a map"},
      {"two end bytes", "\x08\x08", "there is more after the end of the list"},
      {"bytes after a closed map", mapEntry("m", "") + "\x08\x01", "there is more after the end of the list"},
      {"name without NUL", "\x01name", "a name or text runs past the end of the file"},
      {"text without NUL", "\x01name\0text"s, "a name or text runs past the end of the file"},
      {"integer with 3 bytes", "\x02n\0\x01\x02\x03"s, "a value runs past the end of the file"},
      {"4-byte value with 3 bytes", "\x06n\0\x01\x02\x03"s, "a value runs past the end of the file"},
      {"8-byte value with 7 bytes", "\x0An\0"s + std::string(7, 'x'), "a value runs past the end of the file"},
      {"type 0x05", "\x05n\0\x08"s, "an unknown value type (0x05)"},
      {"type 0x0B", "\x0Bn\0\x08"s, "an unknown value type (0x0B)"},
      {"type 0xFF inside a map", "\x00m\0\xFFx\0\x08\x08"s, "an unknown value type (0xFF)"},
      {"unclosed map", "\x00m\0"s, "the file ends inside a map"},
      {"unclosed root", mapEntry("m", textEntry("a", "b")), "the file ends inside a map"},
      {"33 nested maps", nestedMaps(33), "the maps are nested too deeply"},
      {"33 nested maps, cut short", nestedMaps(33).substr(0, 3 * 33), "the maps are nested too deeply"},
  };
  for (const Case& c : cases) {
    BinaryVdfList root{text("kept", "x")};
    std::string error;
    EXPECT_FALSE(readBinaryVdf(c.bytes, root, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    ASSERT_EQ(root.size(), 1u) << c.what;
    EXPECT_EQ(root[0].name, "kept") << c.what;
  }
}

// A lone 0x08 is a complete, empty file. Reading it must replace the old contents, so the list
// ends up empty rather than keeping the old node.
TEST(ReadBinaryVdf, ReadsTheSmallestFilesAndThirtyTwoLevels) {
  BinaryVdfList root{text("old", "x")};
  std::string error;
  ASSERT_TRUE(readBinaryVdf("\x08", root, error));
  EXPECT_TRUE(root.empty());

  ASSERT_TRUE(readBinaryVdf(mapEntry("shortcuts", "") + '\x08', root, error));
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0], map("shortcuts"));

  // 32 nested maps are accepted, while nestedMaps(33) in the test above is refused.
  ASSERT_TRUE(readBinaryVdf(nestedMaps(32), root, error)) << error;
  int depth = 0;
  // Follows the first child downward until it reaches a map with no children. Each step adds one
  // level, so a correct reader gives 32.
  for (const BinaryVdfNode* node = &root[0];; node = &node->children[0]) {
    ++depth;
    if (node->children.empty()) break;
  }
  EXPECT_EQ(depth, 32);
  EXPECT_EQ(writeBinaryVdf(root), nestedMaps(32));
}

// Types 0x03, 0x04, 0x06, 0x07 and 0x0A are kept only as raw bytes of fixed width. The values
// contain NUL bytes to show they are read by length and not up to a NUL.
TEST(ReadBinaryVdf, KeepsEveryValueAndWritesTheSameBytesBack) {
  const std::string raw4a = "\x01\x02\x03\x04";
  const std::string raw4b = "\xff\x00\xfe\x00"s;
  const std::string raw4c = "\x00\x00\x80\x3f"s;
  const std::string raw8a = "\x01\x02\x03\x04\x05\x06\x07\x08";
  const std::string raw8b = "\x00\xff\x00\xff\x00\xff\x00\xff"s;
  // Includes a non-ASCII text, quotes and backslashes inside a text, and a number with an empty
  // name. The root list is then closed with 0x08.
  const std::string bytes =
      textEntry("header", "héllo") +
      mapEntry("shortcuts", mapEntry("0", numberEntry("appid", 0xF19C4676u) + textEntry("Exe", "\"C:\\a.exe\"") +
                                              "\x03" "f\0"s + raw4a + "\x04" "c\0"s + raw4b + "\x06" "p\0"s + raw4c +
                                              "\x07" "u\0"s + raw8a + "\x0A" "i\0"s + raw8b +
                                              mapEntry("tags", textEntry("0", "favorite")))) +
      numberEntry("", 0x7FFFFFFFu) + "\x08";
  BinaryVdfList root;
  std::string error;
  ASSERT_TRUE(readBinaryVdf(bytes, root, error)) << error;
  EXPECT_EQ(writeBinaryVdf(root), bytes);

  ASSERT_EQ(root.size(), 3u);
  EXPECT_EQ(root[0].text, "héllo");
  EXPECT_EQ(root[2].name, "");
  // 0x7FFFFFFF is the largest positive int32, so it reads back unchanged.
  EXPECT_EQ(root[2].number, 0x7FFFFFFF);
  const BinaryVdfNode& entry = root[1].children.at(0);
  // The entry holds eight children: appid, Exe, the five raw values and tags.
  ASSERT_EQ(entry.children.size(), 8u);
  // 0xF19C4676 has its top bit set, so the four bytes read back as a negative int32 that still
  // writes back the same bytes.
  EXPECT_EQ(entry.children[0].number, static_cast<std::int32_t>(0xF19C4676u));
  EXPECT_LT(entry.children[0].number, 0);
  const std::pair<std::uint8_t, std::string> rawValues[] = {
      {0x03, raw4a}, {0x04, raw4b}, {0x06, raw4c}, {0x07, raw8a}, {0x0A, raw8b}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(entry.children[2 + i].type, rawValues[i].first);
    EXPECT_EQ(entry.children[2 + i].raw, rawValues[i].second);
  }
  EXPECT_EQ(entry.children[7], map("tags", {text("0", "favorite")}));
}

// The name is compared without regard to case, and when several maps match, the last one is
// returned.
TEST(FindShortcutList, MatchesTheNameInAnyCaseAndTakesTheLast) {
  BinaryVdfList root{map("other"), map("Shortcuts", {text("first", "")}), map("SHORTCUTS", {text("second", "")})};
  BinaryVdfNode* list = findShortcutList(root);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list, &root[2]);

  // "shortcut" is a different name. The text node is skipped because its name is x, and the value
  // "shortcuts" does not count.
  BinaryVdfList none{map("shortcut"), text("x", "shortcuts")};
  EXPECT_EQ(findShortcutList(none), nullptr);
}

// Traced cases: "x" and "12a" are not numbers, so 0 and 1 give 2. Empty, negative or space-led
// names count for nothing. "007" counts as 7, giving 8. A name too large to hold is passed over,
// so 3 gives 4.
TEST(NextShortcutIndex, IsOneMoreThanTheLargestNumberName) {
  struct Case {
    std::vector<std::string> names;
    const char* next;
  } cases[] = {
      {{}, "0"},
      {{"0", "1", "5"}, "6"},
      {{"0", "1", "x", "12a"}, "2"},
      {{"", "-1", " 3"}, "0"},
      {{"007"}, "8"},
      {{"3", "99999999999999999999999"}, "4"},
  };
  for (const Case& c : cases) {
    BinaryVdfNode list = map("shortcuts");
    for (const auto& name : c.names) list.children.push_back(map(name));
    EXPECT_EQ(nextShortcutIndex(list), c.next) << ::testing::PrintToString(c.names);
  }
}

// Steam on Windows keeps paths with backslashes, on Linux with slashes: the entries of each system.
const bool kBackslashes = std::filesystem::path::preferred_separator == '\\';

TEST(FindShortcutByExe, RecognisesTheSameProgramWrittenOtherwise) {
  // The Exe text is the path in quotes, with backslashes where the system prefers them.
  const std::string exe = shortcutExeText("/opt/Games/Vantrel/corvel-launcher.exe");
  EXPECT_EQ(exe, kBackslashes ? "\"\\opt\\Games\\Vantrel\\corvel-launcher.exe\"" : "\"/opt/Games/Vantrel/corvel-launcher.exe\"");
  // The cases show that case, the separator, surrounding blanks, a pair of quotes and the case of
  // the child name Exe are all ignored. A quote on one side only, a number value, a later Exe
  // child or a non-map entry does not match.
  struct Case {
    const char* what;
    BinaryVdfNode entry;
    bool matches;
  } cases[] = {
      {"as written", map("0", {text("Exe", exe)}), true},
      {"upper case, backslashes, quotes, blanks, child named exe",
       map("0", {text("exe", " \t\"\\OPT\\GAMES\\VANTREL\\CORVEL-LAUNCHER.EXE\"\n")}), true},
      {"without quotes", map("0", {text("EXE", "/opt/Games/Vantrel/corvel-launcher.exe")}), true},
      {"another program", map("0", {text("Exe", "\"/opt/Games/Vantrel/corvel.exe\"")}), false},
      {"only an opening quote", map("0", {text("Exe", "\"/opt/Games/Vantrel/corvel-launcher.exe")}), false},
      {"Exe is an integer", map("0", {number("Exe", 1)}), false},
      {"only the first Exe counts", map("0", {text("Exe", "other"), text("Exe", exe)}), false},
      {"not a map", text("Exe", exe), false},
  };
  for (const Case& c : cases) {
    BinaryVdfNode list = map("shortcuts", {c.entry});
    EXPECT_EQ(findShortcutByExe(list, exe) != nullptr, c.matches) << c.what;
  }

  // A lone quote is not a pair of quotes.
  EXPECT_EQ(findShortcutByExe(map("shortcuts", {map("0", {text("Exe", "\"")})}), "\"\""), nullptr);

  // When two entries match, the first one (index 1) is returned.
  BinaryVdfNode list = map("shortcuts", {map("0", {text("Exe", "x")}), map("1", {text("Exe", exe)}),
                                         map("2", {text("Exe", exe)})});
  EXPECT_EQ(findShortcutByExe(list, exe), &list.children[1]);
}

// 0xCBF43926 is the well-known CRC-32 check value of "123456789". Splitting the text across exe
// and name gives the same result, so the two are joined before the checksum. Empty input has CRC
// 0, which leaves only the top bit.
TEST(ShortcutAppId, IsTheZlibCrcOfExeAndNameWithTheTopBitSet) {
  EXPECT_EQ(shortcutAppId("123456789", ""), 0xCBF43926u);
  EXPECT_EQ(shortcutAppId("1234", "56789"), 0xCBF43926u);
  EXPECT_EQ(shortcutAppId("The quick brown fox jumps over the lazy dog", ""), 0xC14FA339u);  // CRC 0x414FA339
  EXPECT_EQ(shortcutAppId("", ""), 0x80000000u);
}

TEST(MakeShortcutEntry, WritesSteamsEighteenChildrenByteForByte) {
  // The appid is zlib's CRC-32 of the Exe text and the name, with the top bit set.
  struct Written {
    const char* program;
    std::uint32_t appid;
    const char* exe;
    const char* startDir;
  };
  // The appid differs between systems because the Exe text it is computed from differs.
  const Written written = kBackslashes ? Written{"C:/games/pv/corvel-launcher.exe", 0xB29C76AEu,
                                                 "\"C:\\games\\pv\\corvel-launcher.exe\"", "C:\\games\\pv\\"}
                                       : Written{"/games/pv/corvel-launcher.exe", 0xF19C4676u,
                                                 "\"/games/pv/corvel-launcher.exe\"", "/games/pv/"};
  // The last field is the flag that becomes OpenVR: true gives 1 here, and false gives 0 in `flat`
  // below.
  const ShortcutRequest request{"Project Vantrel", written.program, "--play", true};
  const BinaryVdfNode entry = makeShortcutEntry("7", request);
  const std::string expected = mapEntry(
      "7", numberEntry("appid", written.appid) + textEntry("AppName", "Project Vantrel") +
               textEntry("Exe", written.exe) + textEntry("StartDir", written.startDir) +
               textEntry("icon", "") + textEntry("ShortcutPath", "") + textEntry("LaunchOptions", "--play") +
               numberEntry("IsHidden", 0) + numberEntry("AllowDesktopConfig", 1) + numberEntry("AllowOverlay", 1) +
               numberEntry("OpenVR", 1) + numberEntry("Devkit", 0) + textEntry("DevkitGameID", "") +
               numberEntry("DevkitOverrideAppID", 0) + numberEntry("LastPlayTime", 0) +
               textEntry("FlatpakAppID", "") + textEntry("sortas", "") + mapEntry("tags", ""));
  // The entry is written as the only element of a list, so the expected bytes gain the closing
  // 0x08 of that list.
  EXPECT_EQ(writeBinaryVdf({entry}), expected + '\x08');
  EXPECT_EQ(entry.children.size(), 18u);

  const BinaryVdfNode flat = makeShortcutEntry("0", {"X", "/corvel-launcher.exe", "", false});
  // Children are in fixed order, so index 3 is StartDir and index 10 is OpenVR. A program in the
  // root folder gets the lone separator, not a doubled one.
  EXPECT_EQ(flat.children[3].text, kBackslashes ? "\\" : "/");  // the root folder already ends with its separator
  EXPECT_EQ(flat.children[10].name, "OpenVR");
  EXPECT_EQ(flat.children[10].number, 0);
}

// Random and damaged files: the reader never crashes, and whatever it accepts it writes back
// unchanged.
TEST(ReadBinaryVdf, SurvivesRandomAndDamagedBytes) {
  // A fixed seed makes every failing round repeat on each run.
  std::mt19937 random(20240611);
  const std::string valid =
      writeBinaryVdf({map("shortcuts", {makeShortcutEntry("0", {"A", "/a/b.exe", "-x", true}),
                                        makeShortcutEntry("1", {"B", "/c/d.exe", "", false})})});
  // Mixes the known type bytes, the unknown 0x05, the end byte 0x08 and plain letters, so random
  // files often get partway through parsing.
  const std::string alphabet = "\x00\x01\x02\x03\x04\x06\x07\x08\x0A\x05xy"s;
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    // Even rounds build random data of 0 to 63 bytes. Odd rounds overwrite 1 to 4 bytes of a valid
    // file and, one time in four, also cut it short.
    if (round % 2 == 0) {
      const std::size_t length = random() % 64;
      for (std::size_t i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
    } else {
      bytes = valid;
      for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
        bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
      }
      if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    }
    BinaryVdfList root;
    std::string error;
    if (readBinaryVdf(bytes, root, error)) {
      ++accepted;
      // Any file the reader accepts must round-trip byte for byte.
      ASSERT_EQ(writeBinaryVdf(root), bytes);
    } else {
      // Every refusal must come with a message.
      ASSERT_FALSE(error.empty());
    }
  }
  // Shows that the accepting branch was reached at least once, so the round-trip check above
  // actually ran.
  EXPECT_GT(accepted, 0);

  // Deep nesting ends at the limit instead of exhausting the stack.
  BinaryVdfList root;
  std::string error;
  // Passes 200000 levels, far past the limit of 32.
  EXPECT_FALSE(readBinaryVdf(nestedMaps(200000), root, error));
  EXPECT_EQ(error, "the maps are nested too deeply");
}

}  // namespace
}  // namespace tovrik::launcher
