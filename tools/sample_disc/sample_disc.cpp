/*
 * Builds a sample GameCube disc image, or one of a set of deliberately broken images, and writes
 * it as a plain file or as CISO. writeSampleDisc checks the options, builds a file tree with
 * buildTree, and flattens it depth-first with flatten into 12-byte table entries plus a name pool.
 * It then gives each file a data offset after the table and places the system areas, the table and
 * the file contents as regions in a DiscModel, which can produce any byte range on demand.
 * writePlain or writeCiso stream that model in chunks into a ".part" file, which is renamed to the
 * output only after every step succeeds and is removed by abandon on any failure.
 */
#include "sample_disc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

#include "pictures.h"

namespace tovrik::tools {
namespace {

// ---- Disc layout ----
//
// GameCube disc header fields written here (big-endian):
//   0x000  6  game id            0x006  1  disc number      0x007  1  revision
//   0x01C  4  magic 0xC2339F3D   0x020  .. game name (NUL-terminated)
//   0x420  4  boot file (DOL) offset
//   0x424  4  file table offset  0x428  4  file table size  0x42C  4  file table maximum size
// bi2 (0x440, 0x2000 bytes): simulated memory size at +0x04, country code at +0x18.
// Apploader (0x2440): date "YYYY/MM/DD", entry point (+0x10), code size (+0x14), trailer (+0x18),
// code from +0x20.
// File table: 12-byte entries (type, 24-bit name offset, data offset or parent, size or end
// index), then the names, each ending in a NUL.

constexpr std::uint64_t kGameCubeDiscSize = 1459978240;
// Largest declared file table size that still reserves room on disc. A larger declared size in
// options.fstSize only reserves the real table.
constexpr std::uint64_t kMaxFileTableSize = 268435456;
constexpr std::uint64_t kBi2Offset = 0x440;
constexpr std::uint64_t kApploaderOffset = 0x2440;
constexpr std::uint64_t kDolOffset = 0x4000;
constexpr std::uint64_t kFileTableOffset = 0x4400;
constexpr std::uint32_t kGameCubeMagic = 0xC2339F3D;
constexpr std::size_t kCisoHeaderSize = 32768;
// CISO header layout: 4 magic bytes, a 4-byte block size, then one map byte per block. That leaves
// 32768 - 8 = 32760 blocks that can be marked as stored.
constexpr std::size_t kCisoMapEntries = kCisoHeaderSize - 8;

// Rounds up to a multiple of a nonzero alignment, for example alignUp(0x4461, 0x8000) = 0x8000 and
// alignUp(0x8BB8, 32) = 0x8BC0.
std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Writes the most significant byte first, so 0xC2339F3D becomes C2 33 9F 3D.
void storeBig32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

// A file's bytes: held in memory, or a pseudo-random stream that can be produced from any
// position (so that a file of a gigabyte never sits in memory).
struct Content {
  // Used only when isStream is false; streamSize and seed are used only when it is true.
  std::vector<std::uint8_t> bytes;
  std::uint64_t streamSize = 0;
  std::uint64_t seed = 0;
  bool isStream = false;

  std::uint64_t size() const { return isStream ? streamSize : bytes.size(); }
};

// A 64-bit scrambler that gives the same output for the same input, so a stream byte depends only
// on its seed and position.
std::uint64_t mix(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

Content streamContent(std::uint64_t size, std::uint64_t seed) {
  Content content;
  content.isStream = true;
  content.streamSize = size;
  content.seed = seed;
  return content;
}

// Holds the text's characters without a terminating NUL.
Content textContent(const std::string& text) {
  Content content;
  content.bytes.assign(text.begin(), text.end());
  return content;
}

// Copies content bytes [from, from + count) to `out`.
void readContent(const Content& content, std::uint64_t from, std::uint8_t* out, std::size_t count) {
  // For in-memory content the caller keeps [from, from + count) inside bytes; there is no bounds
  // check here.
  if (!content.isStream) {
    std::memcpy(out, content.bytes.data() + from, count);
    return;
  }
  // Each aligned group of 8 stream bytes comes from one word mix(seed * 0x100000001B3 + position /
  // 8), taken low byte first. For from = 13 and count = 5, bytes 5 to 7 of word 1 are copied, then
  // bytes 0 and 1 of word 2. Any range therefore matches the same slice of the whole stream.
  std::size_t i = 0;
  std::uint64_t at = from;
  while (i < count) {
    const std::uint64_t word = mix(content.seed * 0x100000001B3ull + at / 8);
    for (unsigned k = at % 8; k < 8 && i < count; ++k, ++i, ++at) out[i] = static_cast<std::uint8_t>(word >> (8 * k));
  }
}

struct Region {
  std::uint64_t offset = 0;
  std::shared_ptr<const Content> content;
};

// The flat disc: non-overlapping regions of content; everything else is zero.
class DiscModel {
 public:
  // Total image length, set by the caller; the writers never read past it.
  std::uint64_t size = 0;

  // Empty content is not recorded. Regions are kept sorted by offset so that fill can stop at the
  // first region that starts past its range. The caller keeps regions from overlapping; place does
  // not check this.
  void place(std::uint64_t offset, std::shared_ptr<const Content> content) {
    if (content->size() == 0) return;
    regions_.push_back({offset, std::move(content)});
    std::sort(regions_.begin(), regions_.end(), [](const Region& a, const Region& b) { return a.offset < b.offset; });
  }

  std::uint64_t dataEnd() const {
    std::uint64_t end = 0;
    for (const Region& region : regions_) end = std::max(end, region.offset + region.content->size());
    return end;
  }

  // Zeroes the output, then copies the part of each region that overlaps [at, at + count). For
  // example, with at = 0x4000 and count = 0x800, the DOL region at 0x4000 gives 0x400 bytes and
  // the table region at 0x4400 fills from 0x4400 on.
  void fill(std::uint64_t at, std::uint8_t* out, std::size_t count) const {
    std::memset(out, 0, count);
    const std::uint64_t end = at + count;
    for (const Region& region : regions_) {
      const std::uint64_t regionEnd = region.offset + region.content->size();
      if (regionEnd <= at) continue;
      // Relies on the sort in place: no later region can start inside the range.
      if (region.offset >= end) break;
      const std::uint64_t from = std::max(at, region.offset);
      const std::uint64_t to = std::min(end, regionEnd);
      readContent(*region.content, from - region.offset, out + (from - at), static_cast<std::size_t>(to - from));
    }
  }

 private:
  std::vector<Region> regions_;
};

// ---- The file tree ----

struct Node {
  // Only folders use children and only files use content. The content is shared so that disc
  // regions point to the same bytes or stream.
  std::string name;
  bool folder = false;
  std::vector<Node> children;
  std::shared_ptr<Content> content;
};

Node folder(std::string name, std::vector<Node> children = {}) {
  Node node;
  node.name = std::move(name);
  node.folder = true;
  node.children = std::move(children);
  return node;
}

Node file(std::string name, Content content) {
  Node node;
  node.name = std::move(name);
  node.content = std::make_shared<Content>(std::move(content));
  return node;
}

Node fileOfBytes(std::string name, std::vector<std::uint8_t> bytes) {
  Content content;
  content.bytes = std::move(bytes);
  return file(std::move(name), std::move(content));
}

// A small structured parameter file: a tag, a count and records of a few numbers.
std::vector<std::uint8_t> gameParameters(const SampleDiscOptions& options) {
  // A 32-byte header followed by 254 records of 16 bytes: 32 + 254 * 16 = 4096, filling the buffer
  // exactly.
  std::vector<std::uint8_t> bytes(4096, 0);
  std::memcpy(bytes.data(), "PRMS", 4);
  storeBig32(bytes.data() + 4, 0x00010000);
  storeBig32(bytes.data() + 8, 254);
  std::memcpy(bytes.data() + 16, options.gameId.data(), std::min<std::size_t>(options.gameId.size(), 6));
  for (std::uint32_t record = 0; record < 254; ++record) {
    std::uint8_t* at = bytes.data() + 32 + record * 16;
    storeBig32(at, record);
    // The low 16 bits of mix(record) differ from record to record but come out the same on every
    // run.
    storeBig32(at + 4, static_cast<std::uint32_t>(mix(record) & 0xFFFF));
    storeBig32(at + 8, 100 + record * 3);
    storeBig32(at + 12, 0x3F800000);  // 1.0f
  }
  return bytes;
}

// opening.bnr: "BNR1", the 96 x 32 banner picture, then the names shown in a menu.
std::vector<std::uint8_t> banner(const SampleDiscOptions& options) {
  // A 0x20-byte header holding the tag; the banner picture starts at 0x20. At 2 bytes per RGB5A3
  // pixel it takes 96 * 32 * 2 = 6144 bytes.
  std::vector<std::uint8_t> bytes(0x20, 0);
  std::memcpy(bytes.data(), "BNR1", 4);
  const std::vector<std::uint8_t> pixels = bannerPixels();
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  // Appends a fixed-size, zero-padded field and copies at most size - 1 bytes of text, so every
  // field ends in a NUL.
  const auto field = [&](const std::string& text, std::size_t size) {
    std::vector<std::uint8_t> value(size, 0);
    std::memcpy(value.data(), text.data(), std::min(text.size(), size - 1));
    bytes.insert(bytes.end(), value.begin(), value.end());
  };
  // The five fields take 0x20 + 0x20 + 0x40 + 0x40 + 0x80 = 0x140 bytes after the picture.
  field("Tovrik", 0x20);
  field("Project Vantrel", 0x20);
  field(options.european ? "Tovrik (sample disc, Europe)" : "Tovrik (sample disc)", 0x40);
  field("Project Vantrel", 0x40);
  field("A sample disc for testing the launcher.", 0x80);
  return bytes;
}

// Makes the entry at `path` an empty folder: a file there becomes one, a missing entry is added,
// and so are the folders on the way.
void makeFolderAt(Node& root, const std::string& path) {
  // Walks one path segment at a time from the root. For "opening.bnr/x", the file opening.bnr
  // becomes an empty folder and x is added inside it.
  Node* at = &root;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    auto child =
        std::find_if(at->children.begin(), at->children.end(), [&](const Node& node) { return node.name == name; });
    if (child == at->children.end()) child = at->children.insert(at->children.end(), folder(name));
    // The last segment is always replaced by a new empty folder, even if it was a folder with
    // children, so its contents are dropped.
    if (!child->folder || slash == std::string::npos) *child = folder(name);
    if (slash == std::string::npos) return;
    at = &*child;
    start = slash + 1;
  }
}

Node buildTree(const SampleDiscOptions& options) {
  std::vector<Node> pictures;
  // Each picture becomes an in-memory file named after the picture plus ".bti".
  for (const Picture& picture : screenPictures()) pictures.push_back(fileOfBytes(picture.name + ".bti", makeBti(picture)));

  // Under "no-game-data" the parms folder keeps only empty.bin.
  std::vector<Node> dataDir = {
      options.broken == "no-game-data"
          ? folder("parms", {fileOfBytes("empty.bin", {})})
          : folder("parms", {fileOfBytes("gamePrms.bin", gameParameters(options)), fileOfBytes("empty.bin", {})}),
      folder("eng_tex", {folder("screen", std::move(pictures))}),
      folder("stage", {folder("forest", {folder("room00", {file("layout.bin", streamContent(3000, 11)),
                                                           file("objects.bin", streamContent(777, 12))}),
                                         folder("room01", {file("layout.bin", streamContent(2500, 13))})}),
                       folder("empty_room")}),
      // テスト.bmg in Shift-JIS (not valid UTF-8), café.txt in Latin-1 (neither), música.txt in UTF-8.
      folder("text", {file("\x83\x65\x83\x58\x83\x67.bmg", textContent("MESGbmg1 sample messages\n")),
                      file("caf\xE9.txt", textContent("Latin-1 name\n")),
                      file("m\xC3\xBAsica.txt", textContent("UTF-8 name\n"))}),
      folder("movie", {file("demo.thp", streamContent(options.bigFileSize, 0x7468700))}),
  };
  // A European disc gets an extra screen/ger_tex folder next to the others.
  if (options.european) {
    dataDir.push_back(folder("screen", {folder("ger_tex", {file("titel.bti", textContent("German title\n"))})}));
  }
  // Names from hostileFiles and hostileDirs are used exactly as given, whatever bytes they hold,
  // as direct children of dataDir.
  for (const std::string& name : options.hostileFiles) dataDir.push_back(file(name, textContent("hostile\n")));
  for (const std::string& name : options.hostileDirs) {
    dataDir.push_back(folder(name, {file("escaped.bin", textContent("escaped\n"))}));
  }
  // The root has an empty name; flatten gives it no entry in the name pool.
  Node root = folder("", {fileOfBytes("opening.bnr", banner(options)), folder("dataDir", std::move(dataDir))});
  // Runs after the whole tree is built, so any entry made above can be turned into an empty
  // folder.
  for (const std::string& path : options.foldersAt) makeFolderAt(root, path);
  return root;
}

// One file table entry in the making. path is used by entryIndex to find entries to patch.
struct FlatEntry {
  const Node* node = nullptr;
  std::uint32_t nameOffset = 0;
  std::uint32_t word4 = 0;  // file: data offset; folder: parent index
  std::uint32_t word8 = 0;  // file: size; folder: index after its subtree
  std::string path;
};

// Pre-order, depth-first: an entry's index is its position, and a folder's children follow it
// directly. Every entry gets its parent index in word4; writeSampleDisc later overwrites word4 of
// files with data offsets. A folder's word8 is the index one past its last descendant, so the
// root's word8 is the entry count. Names are appended in the same order: opening.bnr gets offset
// 0, and its 12 bytes including the NUL put dataDir at 12.
void flatten(const Node& node, std::uint32_t parent, const std::string& path, std::vector<FlatEntry>& entries,
             std::string& names) {
  const auto index = static_cast<std::uint32_t>(entries.size());
  FlatEntry entry;
  entry.node = &node;
  entry.path = path;
  if (index > 0) {
    entry.nameOffset = static_cast<std::uint32_t>(names.size());
    names += node.name;
    names += '\0';
  }
  entry.word4 = parent;
  entries.push_back(entry);
  if (!node.folder) return;
  for (const Node& child : node.children) {
    flatten(child, index, path.empty() ? child.name : path + "/" + child.name, entries, names);
  }
  entries[index].word8 = static_cast<std::uint32_t>(entries.size());
}

// ---- System areas ----

std::vector<std::uint8_t> bootBlock(const SampleDiscOptions& options, std::uint64_t fileTableSize) {
  // 0x440 bytes covers the disc header up to bi2.
  std::vector<std::uint8_t> boot(0x440, 0);
  std::memcpy(boot.data(), options.gameId.data(), std::min<std::size_t>(options.gameId.size(), 6));
  boot[7] = static_cast<std::uint8_t>(options.revision);
  storeBig32(boot.data() + 0x1C, kGameCubeMagic);
  const std::string name = options.european ? "Tovrik (sample disc, Europe)" : "Tovrik (sample disc)";
  // Relies on the zeroed buffer for the name's NUL; both names fit well within 0x400 bytes.
  std::memcpy(boot.data() + 0x20, name.data(), name.size());
  // Optional "NKIT" tag at 0x200, set only when nkitMarker is given.
  if (options.nkitMarker) std::memcpy(boot.data() + 0x200, "NKIT", 4);
  storeBig32(boot.data() + 0x420, static_cast<std::uint32_t>(kDolOffset));
  storeBig32(boot.data() + 0x424, static_cast<std::uint32_t>(kFileTableOffset));
  // Both the size and the maximum size get the value passed in, which may be a broken one.
  storeBig32(boot.data() + 0x428, static_cast<std::uint32_t>(fileTableSize));
  storeBig32(boot.data() + 0x42C, static_cast<std::uint32_t>(fileTableSize));
  return boot;
}

std::vector<std::uint8_t> bi2Block(const SampleDiscOptions& options) {
  std::vector<std::uint8_t> bi2(0x2000, 0);
  storeBig32(bi2.data() + 0x04, 0x01800000);        // 24 MiB of main memory
  storeBig32(bi2.data() + 0x18, options.european ? 2 : 1);  // country: 1 USA, 2 Europe
  return bi2;
}

// PowerPC words: no-operations closed by a return, enough to look like code.
void fillCode(std::uint8_t* at, std::size_t bytes) {
  // Fills whole 4-byte words with nop, then replaces the last word with blr. The caller passes a
  // size that is a multiple of 4 and at least 4.
  for (std::size_t i = 0; i + 4 <= bytes; i += 4) storeBig32(at + i, 0x60000000);
  storeBig32(at + bytes - 4, 0x4E800020);
}

// The 0x820-byte block sits at 0x2440 and ends at 0x2C60, before the DOL at 0x4000. The trailer at
// +0x18 stays zero.
std::vector<std::uint8_t> apploader() {
  constexpr std::size_t codeSize = 0x800;
  std::vector<std::uint8_t> block(0x20 + codeSize, 0);
  std::memcpy(block.data(), "2004/02/11", 10);
  storeBig32(block.data() + 0x10, 0x81200000);
  storeBig32(block.data() + 0x14, codeSize);
  fillCode(block.data() + 0x20, codeSize);
  return block;
}

// A DOL with one text section, one data section and a BSS area.
std::vector<std::uint8_t> bootFile() {
  // A 0x400-byte DOL placed at 0x4000 ends exactly at the file table offset 0x4400. Its text
  // section covers file bytes 0x100-0x2FF and its data section 0x300-0x3FF.
  std::vector<std::uint8_t> dol(0x400, 0);
  storeBig32(dol.data() + 0x00, 0x100);       // text 0 file offset
  storeBig32(dol.data() + 0x1C, 0x300);       // data 0 file offset
  storeBig32(dol.data() + 0x48, 0x80003100);  // text 0 address
  storeBig32(dol.data() + 0x64, 0x80100000);  // data 0 address
  storeBig32(dol.data() + 0x90, 0x200);       // text 0 size
  storeBig32(dol.data() + 0xAC, 0x100);       // data 0 size
  storeBig32(dol.data() + 0xD8, 0x80200000);  // BSS address
  storeBig32(dol.data() + 0xDC, 0x1000);      // BSS size
  storeBig32(dol.data() + 0xE0, 0x80003100);  // entry point
  fillCode(dol.data() + 0x100, 0x200);
  const char message[] = "Project Vantrel sample disc";
  std::memcpy(dol.data() + 0x300, message, sizeof message);
  return dol;
}

// ---- Output ----

class Crc32 {
 public:
  // Builds the byte table for the reflected CRC-32 with polynomial 0xEDB88320, as used by zip.
  Crc32() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t value = i;
      for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
      table_[i] = value;
    }
  }
  // Can be called repeatedly; the result equals one call over all the bytes joined together.
  void update(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) crc_ = table_[(crc_ ^ bytes[i]) & 0xFF] ^ (crc_ >> 8);
  }
  // The final XOR is applied on read, so update can still be called after value().
  std::uint32_t value() const { return ~crc_; }

 private:
  std::array<std::uint32_t, 256> table_{};
  std::uint32_t crc_ = 0xFFFFFFFFu;
};

bool allZero(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Writes in 1 MiB chunks and seeks past all-zero chunks. If the trailing chunks are zero the file
// ends early, so the caller must resize it to disc.size afterwards.
bool writePlain(std::ofstream& out, const DiscModel& disc, std::string& error) {
  std::vector<std::uint8_t> chunk(1 << 20);
  for (std::uint64_t at = 0; at < disc.size; at += chunk.size()) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), disc.size - at));
    disc.fill(at, chunk.data(), count);
    if (allZero(chunk.data(), count)) continue;  // left as a hole; the final size fills it with zeros
    out.seekp(static_cast<std::streamoff>(at));
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(count));
    if (!out) {
      error = "could not write the image";
      return false;
    }
  }
  return true;
}

bool writeCiso(std::ofstream& out, const DiscModel& disc, const SampleDiscOptions& options, std::string& error) {
  const std::uint32_t blockSize = options.blockSize;
  // The block size must be a power of two from 2048 up to 64 MiB.
  if (blockSize < 2048 || blockSize > 64u * 1024 * 1024 || (blockSize & (blockSize - 1)) != 0) {
    error = "the CISO block size must be a power of two from 2048 to 67108864";
    return false;
  }
  std::vector<std::uint8_t> header(kCisoHeaderSize, 0);
  std::memcpy(header.data(), "CISO", 4);
  // CISO stores the block size little-endian. This header is a placeholder; it is written again at
  // the end, once the map is filled.
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<std::uint8_t>(blockSize >> (8 * i));
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));

  Crc32 crc;
  std::vector<std::uint8_t> block(blockSize);
  const std::uint64_t blocks = (disc.size + blockSize - 1) / blockSize;
  for (std::uint64_t k = 0; k < blocks; ++k) {
    const std::uint64_t at = k * blockSize;
    const auto inDisc = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, disc.size - at));
    disc.fill(at, block.data(), inDisc);
    std::memset(block.data() + inDisc, 0, blockSize - inDisc);
    // The CRC covers only the bytes inside the disc, zero blocks included, so it matches a CRC of
    // the plain image.
    if (options.nkitRecord) crc.update(block.data(), inDisc);
    if (allZero(block.data(), blockSize)) continue;
    // Only stored blocks need a map entry. A full-size disc of 1459978240 bytes has 44555 blocks
    // of 32768, but it still fits if every block from 32760 on is zero.
    if (k >= kCisoMapEntries) {
      error = "the disc needs more than 32760 blocks of " + std::to_string(blockSize) +
              " bytes; choose a larger block size";
      return false;
    }
    // Stored blocks are written in order, so the n-th stored block is found at 32768 + n *
    // blockSize.
    header[8 + k] = 1;
    out.write(reinterpret_cast<const char*>(block.data()), blockSize);
  }
  if (options.nkitRecord) {
    // "NKIT", "  v2", the plain dump's size, four reserved bytes, the dump's CRC32.
    std::uint8_t record[24] = {'N', 'K', 'I', 'T', ' ', ' ', 'v', '2'};
    // The 64-bit plain size is split into two big-endian words; bytes 16-19 stay zero.
    storeBig32(record + 8, static_cast<std::uint32_t>(disc.size >> 32));
    storeBig32(record + 12, static_cast<std::uint32_t>(disc.size));
    storeBig32(record + 20, crc.value());
    out.write(reinterpret_cast<const char*>(record), sizeof record);
  }
  // Rewrites the header now that the map marks every stored block.
  out.seekp(0);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  if (!out) {
    error = "could not write the image";
    return false;
  }
  return true;
}

// Whole-image broken forms that need no disc at all.
bool writeRawBroken(std::ofstream& out, const SampleDiscOptions& options) {
  std::vector<std::uint8_t> bytes;
  if (options.broken == "empty") {
    // nothing
  } else if (options.broken == "tiny") {
    bytes.assign(options.gameId.begin(), options.gameId.end());
    bytes.push_back(0);
  } else if (options.broken == "header-only") {
    bytes = bootBlock(options, 0);
    bytes.resize(1024);
  } else {
    bytes.assign(kCisoHeaderSize, 0);
    std::memcpy(bytes.data(), "CISO", 4);
    std::uint32_t blockSize = 32768;
    if (options.broken == "ciso-bad-block-size") blockSize = 3000;
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(blockSize >> (8 * i));
    if (options.broken != "ciso-no-data") bytes[8] = 1;
    if (options.broken == "ciso-header-cut") bytes.resize(20000);
    else bytes.resize(bytes.size() + blockSize, 0x55);
  }
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool isRawBroken(const std::string& kind) {
  // Any kind starting with "ciso-" is treated as a whole-image kind. Only kinds listed in
  // brokenKinds get this far.
  return kind == "empty" || kind == "tiny" || kind == "header-only" || kind.rfind("ciso-", 0) == 0;
}

}  // namespace

// Name and description of each broken kind, built once. writeSampleDisc rejects any kind not
// listed here.
const std::vector<std::pair<std::string, std::string>>& brokenKinds() {
  static const std::vector<std::pair<std::string, std::string>> kinds = {
      {"empty", "a file of 0 bytes"},
      {"tiny", "a 7-byte file: only the game id and a NUL"},
      {"header-only", "the first 1024 bytes of a disc: no file table header"},
      {"ciso-bad-block-size", "a CISO header with a block size of 3000 bytes"},
      {"ciso-no-data", "a CISO header whose map marks no block as stored"},
      {"ciso-header-cut", "a CISO file of 20000 bytes: its header is incomplete"},
      {"fst-past-end", "the file table is said to end one byte past the end of the disc"},
      {"fst-bad-root", "the root entry of the file table is not a folder"},
      {"fst-bad-directory", "dataDir's end index is its own index"},
      {"name-past-table", "the last name of the file table has no NUL before the table ends"},
      {"name-outside-table", "the last entry's name starts beyond the file table"},
      {"file-outside-image", "demo.thp is said to reach past the end of the disc"},
      {"no-game-data", "a good disc without dataDir/parms/gamePrms.bin"},
  };
  return kinds;
}

// Turns "\\\\" into a backslash and "\xHH" (either case) into one byte; anything else after a
// backslash, including a trailing lone backslash, is an error. For example "caf\xE9.txt" gives c,
// a, f, byte 0xE9, then ".txt". On failure, bytes holds only what was converted so far.
bool unescapeName(const std::string& text, std::string& bytes, std::string& error) {
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
      continue;
    }
    const auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (i + 3 < text.size() && text[i + 1] == 'x' && hex(text[i + 2]) >= 0 && hex(text[i + 3]) >= 0) {
      const int value = hex(text[i + 2]) * 16 + hex(text[i + 3]);
      if (value == 0) {
        error = "a name cannot hold a NUL byte";
        return false;
      }
      bytes += static_cast<char>(value);
      i += 3;
      continue;
    }
    error = "unknown escape in \"" + text + "\" (use \\xHH or \\\\)";
    return false;
  }
  return true;
}

bool writeSampleDisc(const std::filesystem::path& output, const SampleDiscOptions& options, std::string& error) {
  // Checked first: boot blocks, parameters and the tiny kind all rely on exactly 6 bytes.
  if (options.gameId.size() != 6) {
    error = "the game id must have 6 characters";
    return false;
  }
  if (!options.broken.empty()) {
    const auto& kinds = brokenKinds();
    if (std::none_of(kinds.begin(), kinds.end(), [&](const auto& kind) { return kind.first == options.broken; })) {
      error = "unknown broken kind \"" + options.broken + "\"";
      return false;
    }
  }

  // Everything is written to output plus ".part" and renamed at the end.
  std::filesystem::path part = output;
  part += ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "could not create " + part.string();
    return false;
  }
  // Closes and deletes the part file, ignoring removal errors, and sets the message. When given
  // error itself, the assignment leaves it unchanged.
  const auto abandon = [&](const std::string& text) {
    out.close();
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    error = text;
    return false;
  };

  // Stays 0 for CISO and whole-image kinds, so only plain images are resized later.
  std::uint64_t plainSize = 0;
  if (isRawBroken(options.broken)) {
    if (!writeRawBroken(out, options)) return abandon("could not write the image");
  } else {
    const Node tree = buildTree(options);
    std::vector<FlatEntry> entries;
    std::string names;
    flatten(tree, 0, "", entries, names);
    // The real table is 12 bytes per entry followed by the name pool.
    const std::uint64_t tableSize = entries.size() * 12 + names.size();
    const std::uint64_t declaredSize = options.fstSize.value_or(tableSize);
    if (declaredSize > 0xFFFFFFFFull) return abandon("the file table size must fit in 32 bits");

    // File data starts after the file table; a larger declared table (up to the largest valid
    // one) is kept clear of data so that it reads as padding.
    const std::uint64_t reserved = declaredSize <= kMaxFileTableSize ? std::max(tableSize, declaredSize) : tableSize;
    // Example: a 0x300-byte table gives 0x4400 + 0x300 = 0x4700, so data starts at 0x8000. A
    // declared size of 0x10000 gives alignUp(0x14400, 0x8000) = 0x18000.
    std::uint64_t next = alignUp(kFileTableOffset + reserved, 0x8000);
    // Files get offsets in table order, each 32-byte aligned: a 3000-byte file at 0x8000 moves
    // next to 0x8BC0.
    for (FlatEntry& entry : entries) {
      if (entry.node->folder) continue;
      const std::uint64_t size = entry.node->content->size();
      // Table fields are 32 bits, so larger offsets or sizes are rejected.
      if (next > 0xFFFFFFFFull || size > 0xFFFFFFFFull) return abandon("the files do not fit a GameCube disc");
      entry.word4 = static_cast<std::uint32_t>(next);
      entry.word8 = static_cast<std::uint32_t>(size);
      next = alignUp(next + size, 32);
    }
    DiscModel disc;
    // The full size is the whole disc length. Otherwise the disc ends at the data end rounded up
    // to 0x8000.
    disc.size = options.fullSize ? kGameCubeDiscSize : alignUp(next, 0x8000);
    if (next > kGameCubeDiscSize) return abandon("the files do not fit a GameCube disc");

    std::vector<std::uint8_t> table(tableSize, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const FlatEntry& entry = entries[i];
      std::uint8_t* at = table.data() + i * 12;
      // storeBig32 writes the 24-bit name offset into bytes 1-3 and zero into byte 0; byte 0 is
      // then set to the type, 1 for a folder and 0 for a file.
      storeBig32(at, entry.nameOffset & 0xFFFFFF);
      at[0] = entry.node->folder ? 1 : 0;
      storeBig32(at + 4, entry.word4);
      storeBig32(at + 8, entry.word8);
    }
    std::memcpy(table.data() + entries.size() * 12, names.data(), names.size());

    // Returns 0, the root entry, when no entry has the path.
    const auto entryIndex = [&](const std::string& path) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].path == path) return i;
      }
      return std::size_t{0};
    };
    // The size stored in the boot block; the broken kinds below may change it from the real table
    // size.
    std::uint64_t headerTableSize = declaredSize;
    // Makes the declared table end at disc.size + 1, one byte past the disc.
    if (options.broken == "fst-past-end") headerTableSize = disc.size - kFileTableOffset + 1;
    // Clears the root's type byte, making it a file entry.
    if (options.broken == "fst-bad-root") table[0] = 0;
    if (options.broken == "fst-bad-directory") {
      const std::size_t index = entryIndex("dataDir");
      storeBig32(table.data() + index * 12 + 8, static_cast<std::uint32_t>(index));
    }
    // Drops the final NUL. The header size shrinks with it unless fstSize fixes the declared size.
    if (options.broken == "name-past-table") {
      table.pop_back();  // the last name's NUL
      if (!options.fstSize) headerTableSize = table.size();
    }
    if (options.broken == "name-outside-table") {
      // Keeps the last entry's type byte and sets its name offset to 0xFFFFFF.
      std::uint8_t* last = table.data() + (entries.size() - 1) * 12;
      storeBig32(last, (std::uint32_t{last[0]} << 24) | 0xFFFFFF);
    }
    if (options.broken == "file-outside-image") {
      const std::size_t index = entryIndex("dataDir/movie/demo.thp");
      // Setting the size to disc.size means offset plus size always passes the end of the disc.
      storeBig32(table.data() + index * 12 + 8, static_cast<std::uint32_t>(disc.size));
    }

    const auto bytesOf = [](std::vector<std::uint8_t> bytes) {
      auto content = std::make_shared<Content>();
      content->bytes = std::move(bytes);
      return content;
    };
    // Order does not matter because place sorts. Boot 0-0x440, bi2 0x440-0x2440, apploader
    // 0x2440-0x2C60, DOL 0x4000-0x4400 and the table at 0x4400 do not overlap.
    disc.place(0, bytesOf(bootBlock(options, headerTableSize)));
    disc.place(kBi2Offset, bytesOf(bi2Block(options)));
    disc.place(kApploaderOffset, bytesOf(apploader()));
    disc.place(kDolOffset, bytesOf(bootFile()));
    disc.place(kFileTableOffset, bytesOf(std::move(table)));
    for (const FlatEntry& entry : entries) {
      // Here word4 holds the file's data offset. The region shares the file's content, so streams
      // are never expanded into memory.
      if (!entry.node->folder) disc.place(entry.word4, entry.node->content);
    }

    if (options.format == ImageFormat::Ciso) {
      if (!writeCiso(out, disc, options, error)) return abandon(error);
    } else {
      // An NKit record is only written by writeCiso, so a plain image rejects the option.
      if (options.nkitRecord) return abandon("an NKit record goes with --ciso");
      if (!writePlain(out, disc, error)) return abandon(error);
      plainSize = disc.size;
    }
  }

  out.close();
  // close flushes buffered data, so write errors may only show up here.
  if (!out) return abandon("could not write the image");
  std::error_code fsError;
  // Trailing zeros of a plain image were skipped while writing; the final size restores them.
  if (plainSize > 0) std::filesystem::resize_file(part, plainSize, fsError);
  // Only the resize can have set fsError at this point.
  if (fsError) return abandon("could not size the image: " + fsError.message());
  // Cutting happens after the resize, so it removes bytes from the image's full length.
  if (options.cutBytes > 0) {
    const std::uintmax_t size = std::filesystem::file_size(part, fsError);
    if (fsError || options.cutBytes > size) return abandon("--cut is larger than the image");
    std::filesystem::resize_file(part, size - options.cutBytes, fsError);
    if (fsError) return abandon("could not cut the image: " + fsError.message());
  }
  // The output name appears only once the image is complete; any failure before this leaves no
  // file at output.
  std::filesystem::rename(part, output, fsError);
  if (fsError) return abandon("could not rename the image: " + fsError.message());
  return true;
}

}  // namespace tovrik::tools
