// Steam's binary key-value encoding (the format of shortcuts.vdf, the list of non-Steam games)
// and the operations Add to Steam needs on that list.
//
// Byte layout. Every entry is:
//   type     1 byte (below)
//   name     bytes up to a NUL, then the NUL
//   value    by type:
//     0x00 map      the map's entries, then the end byte 0x08
//     0x01 text     bytes up to and including a NUL
//     0x02 int32    4 bytes, little-endian, signed
//     0x03 0x04 0x06  4 bytes kept as they are
//     0x07 0x0A       8 bytes kept as they are
// 0x08 (with no name after it) ends the current map, or the root list; the root list's 0x08 must
// be the file's last byte. An empty "shortcuts" map is: 00 "shortcuts" 00 08 08.
//
// The file is Steam's and holds entries of other programs, so everything the launcher does not
// interpret is kept in `raw` and written back byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

namespace binary_vdf_type {
inline constexpr std::uint8_t Map = 0x00;
inline constexpr std::uint8_t Text = 0x01;
inline constexpr std::uint8_t Int32 = 0x02;
inline constexpr std::uint8_t End = 0x08;
}  // namespace binary_vdf_type

// One named value. Only the field that belongs to `type` is meaningful.
struct BinaryVdfNode {
  std::uint8_t type = binary_vdf_type::Map;
  std::string name;                     // without its NUL
  std::string text;                     // type 0x01, without its NUL
  std::int32_t number = 0;              // type 0x02
  std::string raw;                      // types 0x03, 0x04, 0x06 (4 bytes), 0x07, 0x0A (8 bytes)
  std::vector<BinaryVdfNode> children;  // type 0x00, in file order

  bool operator==(const BinaryVdfNode&) const = default;
};

using BinaryVdfList = std::vector<BinaryVdfNode>;

// Reads a whole file. On failure `root` is left as it was and `error` holds one of the short
// texts "the file ends inside a map", "there is more after the end of the list", "a name or text
// runs past the end of the file", "a value runs past the end of the file", "an unknown value type
// (0xNN)" or "the maps are nested too deeply" (more than 32 levels).
bool readBinaryVdf(std::string_view bytes, BinaryVdfList& root, std::string& error);

// The bytes of a root list; for a list the reader produced, the very bytes it read.
std::string writeBinaryVdf(const BinaryVdfList& root);

// The root entry named "shortcuts" (ASCII case ignored; the last of several), or null.
BinaryVdfNode* findShortcutList(BinaryVdfList& root);

// The name for a new entry of the shortcut list: one more than the largest all-digit entry name,
// "0" for a list without one.
std::string nextShortcutIndex(const BinaryVdfNode& shortcutList);

// The first entry of the list that starts the same program as `exe` (an "Exe" text compared
// without quotes, surrounding blanks, slash direction or ASCII case), or null.
const BinaryVdfNode* findShortcutByExe(const BinaryVdfNode& shortcutList, std::string_view exe);

// What Add to Steam puts into the list.
struct ShortcutRequest {
  std::string appName;  // UTF-8
  std::filesystem::path program;
  std::string launchOptions;  // UTF-8
  bool vr = false;            // list it in SteamVR's library too
};

// The "Exe" text of an entry for the program: the path in the system's own separators, in
// double quotes.
std::string shortcutExeText(const std::filesystem::path& program);

// The program an "Exe" text names: blanks around it and one pair of double quotes dropped.
std::filesystem::path shortcutProgram(std::string_view exe);

// Points an existing entry at another program: its "Exe" and "StartDir" texts become what a new
// entry for the program holds (a missing "StartDir" is added). Everything else stays, the appid
// too: Steam keeps the player's artwork, play time and controller layout under it.
void pointShortcutAt(BinaryVdfNode& entry, const std::filesystem::path& program);

// A new entry named `name` with Steam's 18 children in Steam's order (appid, AppName, Exe,
// StartDir, icon, ShortcutPath, LaunchOptions, IsHidden, AllowDesktopConfig, AllowOverlay,
// OpenVR, Devkit, DevkitGameID, DevkitOverrideAppID, LastPlayTime, FlatpakAppID, sortas, tags).
BinaryVdfNode makeShortcutEntry(const std::string& name, const ShortcutRequest& request);

// Steam's id of a non-Steam game: the zlib CRC-32 of `exe` followed by `appName`, top bit set.
std::uint32_t shortcutAppId(std::string_view exe, std::string_view appName);

}  // namespace tovrik::launcher
