#include "steam/binary_vdf.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "common/status.h"
#include "common/text.h"

namespace tovrik::launcher {
namespace {

// Counting a map in the root list as level 1; the limit keeps the recursion shallow.
constexpr int kDeepestMap = 32;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool readRoot(BinaryVdfList& root, std::string& error) {
    while (true) {
      if (atEnd()) return fail(error, "the file ends inside a map");
      const auto type = static_cast<std::uint8_t>(bytes_[position_++]);
      if (type == binary_vdf_type::End) {
        return atEnd() || fail(error, "there is more after the end of the list");
      }
      BinaryVdfNode node;
      if (!readEntry(type, node, 1, error)) return false;
      root.push_back(std::move(node));
    }
  }

 private:
  bool atEnd() const { return position_ >= bytes_.size(); }

  // Reads the entries of a map whose own level is `level`, up to and including its end byte.
  bool readMap(std::vector<BinaryVdfNode>& children, int level, std::string& error) {
    if (level > kDeepestMap) return fail(error, "the maps are nested too deeply");
    while (true) {
      if (atEnd()) return fail(error, "the file ends inside a map");
      const auto type = static_cast<std::uint8_t>(bytes_[position_++]);
      if (type == binary_vdf_type::End) return true;
      BinaryVdfNode node;
      if (!readEntry(type, node, level + 1, error)) return false;
      children.push_back(std::move(node));
    }
  }

  // The name and value of an entry whose type byte has been read; a map value is at `mapLevel`.
  bool readEntry(std::uint8_t type, BinaryVdfNode& node, int mapLevel, std::string& error) {
    node.type = type;
    if (!readString(node.name, error)) return false;
    switch (type) {
      case binary_vdf_type::Map:
        return readMap(node.children, mapLevel, error);
      case binary_vdf_type::Text:
        return readString(node.text, error);
      case binary_vdf_type::Int32: {
        if (!readRaw(4, node.raw, error)) return false;
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(node.raw[i]);
        node.number = static_cast<std::int32_t>(value);
        node.raw.clear();
        return true;
      }
      case 0x03:
      case 0x04:
      case 0x06:
        return readRaw(4, node.raw, error);
      case 0x07:
      case 0x0A:
        return readRaw(8, node.raw, error);
      default: {
        char text[48];
        std::snprintf(text, sizeof text, "an unknown value type (0x%02X)", static_cast<unsigned>(type));
        return fail(error, text);
      }
    }
  }

  bool readString(std::string& out, std::string& error) {
    const auto end = bytes_.find('\0', position_);
    if (end == std::string_view::npos) return fail(error, "a name or text runs past the end of the file");
    out.assign(bytes_.substr(position_, end - position_));
    position_ = end + 1;
    return true;
  }

  bool readRaw(std::size_t count, std::string& out, std::string& error) {
    if (bytes_.size() - position_ < count) return fail(error, "a value runs past the end of the file");
    out.assign(bytes_.substr(position_, count));
    position_ += count;
    return true;
  }

  std::string_view bytes_;
  std::size_t position_ = 0;
};

void writeNode(const BinaryVdfNode& node, std::string& out) {
  out += static_cast<char>(node.type);
  out += node.name;
  out += '\0';
  switch (node.type) {
    case binary_vdf_type::Text:
      out += node.text;
      out += '\0';
      break;
    case binary_vdf_type::Int32: {
      const auto value = static_cast<std::uint32_t>(node.number);
      for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
      break;
    }
    case binary_vdf_type::Map:
      for (const auto& child : node.children) writeNode(child, out);
      out += static_cast<char>(binary_vdf_type::End);
      break;
    default:
      out += node.raw;
      break;
  }
}

bool sameAsciiText(std::string_view a, std::string_view b) { return asciiLower(a) == asciiLower(b); }

// A path text without the blanks around it and one pair of double quotes.
std::string_view unquotedPath(std::string_view text) {
  const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

// The same program written by Steam's dialog, by hand or by us: quotes, blanks, slash direction
// and letter case do not count.
std::string normalisedPath(std::string_view text) {
  std::string result = asciiLower(unquotedPath(text));
  for (char& c : result) {
    if (c == '/') c = '\\';
  }
  return result;
}

// The first child of that name (ASCII case ignored), or null; changeable when the map is.
template <typename Map>
auto firstChildNamed(Map& map, std::string_view name) -> decltype(&map.children.front()) {
  for (auto& child : map.children) {
    if (sameAsciiText(child.name, name)) return &child;
  }
  return nullptr;
}

// The folder that holds the program, in the system's separators, ending in one separator.
std::string shortcutStartDirText(const std::filesystem::path& program) {
  std::string startDir = pathText(program.parent_path().make_preferred());
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  if (startDir.empty() || startDir.back() != separator) startDir += separator;
  return startDir;
}

BinaryVdfNode textNode(std::string name, std::string text) {
  BinaryVdfNode node;
  node.type = binary_vdf_type::Text;
  node.name = std::move(name);
  node.text = std::move(text);
  return node;
}

BinaryVdfNode numberNode(std::string name, std::int32_t number) {
  BinaryVdfNode node;
  node.type = binary_vdf_type::Int32;
  node.name = std::move(name);
  node.number = number;
  return node;
}

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[i] = value;
  }
  return table;
}

// zlib's CRC-32: reflected polynomial 0xEDB88320.
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

std::uint32_t crcUpdate(std::uint32_t crc, std::string_view bytes) {
  for (char c : bytes) crc = kCrcTable[(crc ^ static_cast<std::uint8_t>(c)) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace

bool readBinaryVdf(std::string_view bytes, BinaryVdfList& root, std::string& error) {
  BinaryVdfList read;
  if (!Reader(bytes).readRoot(read, error)) return false;
  root = std::move(read);
  return true;
}

std::string writeBinaryVdf(const BinaryVdfList& root) {
  std::string out;
  for (const auto& node : root) writeNode(node, out);
  out += static_cast<char>(binary_vdf_type::End);
  return out;
}

BinaryVdfNode* findShortcutList(BinaryVdfList& root) {
  BinaryVdfNode* found = nullptr;
  for (auto& node : root) {
    if (sameAsciiText(node.name, "shortcuts")) found = &node;
  }
  return found;
}

std::string nextShortcutIndex(const BinaryVdfNode& shortcutList) {
  // Entry names are compared as numbers; a name too long to be one cannot be Steam's index and
  // is skipped rather than allowed to wrap around.
  std::uint64_t next = 0;
  for (const auto& entry : shortcutList.children) {
    const std::string& name = entry.name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::uint64_t value = 0;
    bool tooLarge = false;
    for (char c : name) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (value > (UINT64_MAX - 1 - digit) / 10) {
        tooLarge = true;
        break;
      }
      value = value * 10 + digit;
    }
    if (!tooLarge && value + 1 > next) next = value + 1;
  }
  return std::to_string(next);
}

const BinaryVdfNode* findShortcutByExe(const BinaryVdfNode& shortcutList, std::string_view exe) {
  const std::string wanted = normalisedPath(exe);
  for (const auto& entry : shortcutList.children) {
    if (entry.type != binary_vdf_type::Map) continue;
    const BinaryVdfNode* exeNode = firstChildNamed(entry, "Exe");
    if (exeNode && exeNode->type == binary_vdf_type::Text && normalisedPath(exeNode->text) == wanted) return &entry;
  }
  return nullptr;
}

std::string shortcutExeText(const std::filesystem::path& program) {
  // The system's own separators: backslashes on Windows, and on Linux the slashes Steam there
  // needs to start the program. Appended piece by piece: GCC 12 sees a phantom overlap in
  // "\"" + std::string&& once inlined (-Wrestrict) and would fail a warnings-as-errors build.
  const std::string path = pathText(std::filesystem::path(program).make_preferred());
  std::string quoted;
  quoted.reserve(path.size() + 2);
  quoted += '"';
  quoted += path;
  quoted += '"';
  return quoted;
}

std::filesystem::path shortcutProgram(std::string_view exe) { return pathFromText(unquotedPath(exe)); }

void pointShortcutAt(BinaryVdfNode& entry, const std::filesystem::path& program) {
  // The child keeps its place and the spelling of its name.
  const auto setText = [&entry](std::string_view name, std::string text) {
    BinaryVdfNode* child = firstChildNamed(entry, name);
    BinaryVdfNode replacement = textNode(child ? child->name : std::string(name), std::move(text));
    if (child) *child = std::move(replacement);
    else entry.children.push_back(std::move(replacement));
  };
  setText("Exe", shortcutExeText(program));
  setText("StartDir", shortcutStartDirText(program));
}

BinaryVdfNode makeShortcutEntry(const std::string& name, const ShortcutRequest& request) {
  const std::string exe = shortcutExeText(request.program);
  const std::string startDir = shortcutStartDirText(request.program);

  BinaryVdfNode entry;
  entry.type = binary_vdf_type::Map;
  entry.name = name;
  entry.children = {
      numberNode("appid", static_cast<std::int32_t>(shortcutAppId(exe, request.appName))),
      textNode("AppName", request.appName),
      textNode("Exe", exe),
      textNode("StartDir", startDir),
      textNode("icon", ""),
      textNode("ShortcutPath", ""),
      textNode("LaunchOptions", request.launchOptions),
      numberNode("IsHidden", 0),
      numberNode("AllowDesktopConfig", 1),
      numberNode("AllowOverlay", 1),
      numberNode("OpenVR", request.vr ? 1 : 0),
      numberNode("Devkit", 0),
      textNode("DevkitGameID", ""),
      numberNode("DevkitOverrideAppID", 0),
      numberNode("LastPlayTime", 0),
      textNode("FlatpakAppID", ""),
      textNode("sortas", ""),
  };
  BinaryVdfNode tags;
  tags.type = binary_vdf_type::Map;
  tags.name = "tags";
  entry.children.push_back(std::move(tags));
  return entry;
}

std::uint32_t shortcutAppId(std::string_view exe, std::string_view appName) {
  std::uint32_t crc = 0xFFFFFFFFu;
  crc = crcUpdate(crc, exe);
  crc = crcUpdate(crc, appName);
  return ~crc | 0x80000000u;
}

}  // namespace tovrik::launcher
