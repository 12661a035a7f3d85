// A small GameCube image with a file table, built in memory, for tests that need to place every
// byte of the table themselves (the sample-disc generator covers whole discs).
//
// Layout: the disc header (game id, revision, magic word, FST offset and size at 0x424), the
// FST at kTableOffset, then the files' data, each at a 32-byte boundary.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tovrik::testing {

inline constexpr std::uint32_t kTableOffset = 0x1000;

// One entry of the tree in depth-first order; `depth` 1 is directly below the root.
struct DiscNode {
  int depth;
  std::string name;  // raw bytes
  bool folder;
  std::string data;  // files only
};

inline void putBig32(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value >> 24);
  bytes[at + 1] = static_cast<char>(value >> 16);
  bytes[at + 2] = static_cast<char>(value >> 8);
  bytes[at + 3] = static_cast<char>(value);
}

// Where entry `index` sits in the image.
inline std::size_t entryAt(std::size_t index) { return kTableOffset + 12 * index; }

inline std::string buildDisc(const std::vector<DiscNode>& nodes, const std::string& gameId = "GTVE01",
                             char revision = 1) {
  const std::size_t count = nodes.size() + 1;
  std::string names;
  std::vector<std::uint32_t> nameOffsets;
  for (const DiscNode& node : nodes) {
    nameOffsets.push_back(static_cast<std::uint32_t>(names.size()));
    names += node.name;
    names += '\0';
  }
  const std::size_t tableSize = count * 12 + names.size();
  std::size_t next = (kTableOffset + tableSize + 31) / 32 * 32;
  std::vector<std::uint32_t> dataOffsets;
  for (const DiscNode& node : nodes) {
    dataOffsets.push_back(static_cast<std::uint32_t>(next));
    if (!node.folder) next = (next + node.data.size() + 31) / 32 * 32;
  }
  std::string disc(next + 64, '\0');
  std::memcpy(disc.data(), gameId.data(), gameId.size());
  disc[7] = revision;
  putBig32(disc, 0x1C, 0xC2339F3D);
  putBig32(disc, 0x424, kTableOffset);
  putBig32(disc, 0x428, static_cast<std::uint32_t>(tableSize));

  disc[entryAt(0)] = 1;
  putBig32(disc, entryAt(0) + 8, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::size_t at = entryAt(i + 1);
    putBig32(disc, at, nameOffsets[i]);
    disc[at] = nodes[i].folder ? 1 : 0;
    if (nodes[i].folder) {
      std::size_t end = i + 1;
      while (end < nodes.size() && nodes[end].depth > nodes[i].depth) ++end;
      putBig32(disc, at + 8, static_cast<std::uint32_t>(end + 1));
    } else {
      putBig32(disc, at + 4, dataOffsets[i]);
      putBig32(disc, at + 8, static_cast<std::uint32_t>(nodes[i].data.size()));
      std::memcpy(disc.data() + dataOffsets[i], nodes[i].data.data(), nodes[i].data.size());
    }
  }
  std::memcpy(disc.data() + kTableOffset + count * 12, names.data(), names.size());
  return disc;
}

// The smallest tree an install accepts, plus `extra` entries below dataDir.
inline std::vector<DiscNode> gameTree(const std::vector<DiscNode>& extra = {}) {
  std::vector<DiscNode> nodes = {{1, "dataDir", true, ""}, {2, "parms", true, ""}, {3, "gamePrms.bin", false, "PRMS"}};
  nodes.insert(nodes.end(), extra.begin(), extra.end());
  return nodes;
}

}  // namespace tovrik::testing
