// The CISO reader: a header parsed from the input and the stream over the whole file. Every read,
// large (straight into the caller's memory) or byte by byte (through the stream's buffer), must
// give what the block map says: a stored block's bytes from the file, zeros for an absent block
// or for a stored block past the end of a file cut short.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disc/ciso_stream.h"
#include "fuzz_support.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

namespace {

char expectedByte(const CisoLayout& layout, std::string_view file, std::uint64_t position) {
  const std::uint64_t block = position / layout.blockSize;
  if (block >= layout.blockOffsets.size() || layout.blockOffsets[block] < 0) return 0;
  const std::uint64_t at = static_cast<std::uint64_t>(layout.blockOffsets[block]) + position % layout.blockSize;
  return at < file.size() ? file[at] : 0;
}

// Positions worth reading: the start of the disc, the start, middle and end of each block the map
// knows (stored or not), the disc's end, and a few spread by the input's own bytes.
std::vector<std::uint64_t> readPositions(const CisoLayout& layout, std::string_view file) {
  std::vector<std::uint64_t> positions = {0, layout.discSize - 1};
  const std::size_t blocks = std::min<std::size_t>(layout.blockOffsets.size(), 24);
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::uint64_t start = std::uint64_t{i} * layout.blockSize;
    positions.insert(positions.end(), {start, start + layout.blockSize / 2, start + layout.blockSize - 3});
  }
  std::uint64_t spread = 0x9E3779B97F4A7C15ull ^ file.size();
  for (int i = 0; i < 8; ++i) {
    spread = spread * 6364136223846793005ull + static_cast<unsigned char>(file[(spread >> 33) % file.size()]);
    positions.push_back((spread >> 11) % layout.discSize);
  }
  return positions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file = tovrik::fuzz::textOf(data, size);
  CisoLayout parsed;
  std::string error;
  const bool headerRead = parseCisoHeader(std::span(data, size), parsed, error);
  require(headerRead || !error.empty(), "a refused CISO header came without a reason");

  const auto path = tovrik::fuzz::writeScratchFile("image.ciso", file);
  CisoStream stream;
  const bool opened = stream.buffer().open(path, error);
  require(opened == headerRead, "the stream and the header parser disagree about the file");
  if (!opened) return 0;
  const CisoLayout& layout = stream.buffer().layout();
  require(layout.blockOffsets == parsed.blockOffsets, "the stream's block map differs from the parsed one");
  require(layout.discSize >= kGameCubeDiscSize && layout.discSize == stream.buffer().discSize(),
          "the disc is smaller than a GameCube disc");

  std::vector<char> got;
  for (const std::uint64_t position : readPositions(layout, file)) {
    // A large read crossing into the next block (from a block's last bytes) or two (from a block's
    // start while blocks are small), cut at the disc's end.
    const std::uint64_t wanted = std::min<std::uint64_t>(2 * std::uint64_t{layout.blockSize} + 5, 20000);
    const std::uint64_t count = std::min(wanted, layout.discSize - position);
    got.assign(static_cast<std::size_t>(count), '\x55');
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(position));
    stream.read(got.data(), static_cast<std::streamsize>(count));
    require(static_cast<std::uint64_t>(stream.gcount()) == count, "a read inside the disc came back short");
    for (std::uint64_t i = 0; i < count; ++i) {
      if (got[i] != expectedByte(layout, file, position + i)) {
        tovrik::fuzz::finding("disc byte " + std::to_string(position + i) + " differs from the block map");
      }
    }
    // The same start byte by byte, through the buffer.
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(position));
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, 70); ++i) {
      const int byte = stream.get();
      require(byte != std::char_traits<char>::eof(), "a byte inside the disc could not be read");
      require(static_cast<char>(byte) == expectedByte(layout, file, position + i), "a buffered read differs from the block map");
    }
  }
  // Nothing lies past the disc's end.
  stream.clear();
  stream.seekg(static_cast<std::streamoff>(layout.discSize));
  char past = 0;
  stream.read(&past, 1);
  require(stream.gcount() == 0, "a read past the disc's end delivered bytes");
  return 0;
}
