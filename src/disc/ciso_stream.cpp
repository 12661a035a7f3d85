/*
 * Presents a CISO image as the flat disc it stands for: parseCisoHeader turns the block map into a
 * table of file offsets, and CisoStreamBuf serves reads and seeks against that table. The open
 * method reads the header once and must succeed before reads or seeks, since underflow, xsgetn and
 * seekoff all rely on layout_ and buffer_. Small reads refill the 64 KiB get area through
 * underflow, and large ones bypass it through xsgetn. Both go through readDisc, which zero-fills
 * absent blocks and calls readFile only for stored ones. The disc position is always bufferStart_
 * plus the get pointer's offset, so every path that empties or replaces the get area sets
 * bufferStart_ first.
 */
#include "disc/ciso_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "common/status.h"
#include "common/text.h"
#include "disc/image_file.h"

namespace tovrik::launcher {
namespace {

constexpr char kCisoMagic[4] = {'C', 'I', 'S', 'O'};

// Assembles four bytes with the least significant first, which is how the CISO header stores its
// block size.
std::uint32_t loadLittleEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
         (std::uint32_t{bytes[3]} << 24);
}

// Zero is excluded explicitly because 0 & (0 - 1) is also 0. For 4096, 4096 & 4095 is 0 and it
// passes, while 6144 & 6143 is 4096, so 6144 is refused.
bool isPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

// Any failure to open reads as "not CISO", and the open error text is dropped.
bool isCisoFile(const std::filesystem::path& path) {
  InputFile file;
  std::string ignored;
  return openImageFile(path, file, ignored) && isCisoFile(file);
}

// A read that brings fewer than four bytes counts as not CISO, so an empty or tiny file yields
// false rather than an error.
bool isCisoFile(const InputFile& file) {
  char magic[4] = {};
  std::size_t got = 0;
  std::error_code ignored;
  return file.readAt(0, magic, sizeof magic, got, ignored) && got == sizeof magic &&
         std::memcmp(magic, kCisoMagic, sizeof magic) == 0;
}

bool parseCisoHeader(std::span<const std::uint8_t> header, CisoLayout& layout, std::string& error) {
  // Reset first, so a failed parse never leaves an earlier image's offsets in the caller's layout.
  layout = CisoLayout{};
  if (header.size() < kCisoHeaderSize) {
    return fail(error, "This CISO image is cut short: its header is incomplete.");
  }
  if (std::memcmp(header.data(), kCisoMagic, sizeof kCisoMagic) != 0) {
    return fail(error, "This file is not a CISO image: it does not begin with \"CISO\".");
  }
  const std::uint32_t blockSize = loadLittleEndian32(header.data() + 4);
  if (blockSize < kCisoMinBlockSize || blockSize > kCisoMaxBlockSize || !isPowerOfTwo(blockSize)) {
    return fail(error, "This CISO image has an invalid block size (" + std::to_string(blockSize) +
                           " bytes). The file is damaged or not a disc image.");
  }
  const std::uint8_t* map = header.data() + 8;
  std::size_t mapBlocks = 0;
  // Scanning backwards finds the last stored block, and absent entries after it are trimmed, so
  // blockOffsets always ends on a stored block. With a map of 1,0,1,0,0,... mapBlocks is 3.
  for (std::size_t i = kCisoMapEntries; i > 0; --i) {
    if (map[i - 1] == 1) {
      mapBlocks = i;
      break;
    }
  }
  // Covers a map in which no entry equals 1, whatever other values it holds.
  if (mapBlocks == 0) return fail(error, "This CISO image holds no data.");

  layout.blockSize = blockSize;
  layout.blockOffsets.assign(mapBlocks, -1);
  // Stored blocks are packed in map order right after the header, so each one's offset is a
  // running sum. With block size 2048 and map 1,0,1, block 0 sits at 32768, block 2 at 34816,
  // block 1 stays -1 and requiredFileSize becomes 36864.
  std::uint64_t running = kCisoHeaderSize;
  for (std::size_t i = 0; i < mapBlocks; ++i) {
    if (map[i] != 1) continue;
    layout.blockOffsets[i] = static_cast<std::int64_t>(running);
    ++layout.storedBlocks;
    running += blockSize;
  }
  layout.requiredFileSize = running;
  // A map shorter than a GameCube disc still yields the full disc size. The tail beyond the map
  // lies past blockOffsets, so readDisc returns zeros for it.
  layout.discSize = std::max<std::uint64_t>(std::uint64_t{blockSize} * mapBlocks, kGameCubeDiscSize);
  return true;
}

// ---- CisoStreamBuf ----

CisoStreamBuf::CisoStreamBuf() = default;

CisoStreamBuf::~CisoStreamBuf() = default;

bool CisoStreamBuf::open(const std::filesystem::path& path, std::string& error) {
  InputFile file;
  return openImageFile(path, file, error) && open(std::move(file), error);
}

// The file is kept even if the header turns out bad. A parse failure leaves layout_ reset by
// parseCisoHeader.
bool CisoStreamBuf::open(InputFile file, std::string& error) {
  file_ = std::move(file);
  fileSize_ = file_.size();

  std::vector<std::uint8_t> header(kCisoHeaderSize);
  std::size_t got = 0;
  std::error_code reason;
  if (!file_.readAt(0, header.data(), header.size(), got, reason)) {
    return fail(error, "Could not read the CISO image's header: " + withoutFullStop(fileProblemText(reason)) + ".");
  }
  // A short header keeps its real length, so parseCisoHeader reports it as cut short instead of
  // reading the vector's zero padding.
  header.resize(got);
  if (!parseCisoHeader(header, layout_, error)) return false;

  // The buffer's storage is not resized after this. The get area always points into it, and
  // currentPosition and seekoff depend on that.
  buffer_.assign(kBufferSize, 0);
  bufferStart_ = 0;
  emptyGetArea();
  return true;
}

// Gives the disc offset of the next byte to hand out: the buffer's start plus how far the get
// pointer has moved into it.
std::uint64_t CisoStreamBuf::currentPosition() const {
  return bufferStart_ + static_cast<std::uint64_t>(gptr() - eback());
}

// With an empty get area, the next read calls underflow, which reloads from currentPosition(),
// that is from bufferStart_. So bufferStart_ must hold the wanted position before this is called.
void CisoStreamBuf::emptyGetArea() {
  char* start = buffer_.data();
  setg(start, start, start);
}

std::size_t CisoStreamBuf::readFile(std::uint64_t offset, char* destination, std::size_t count) {
  // Counted before the read, so a failed or short read still adds one, while zero-filled blocks
  // never reach this method.
  ++fileReads_;
  std::size_t got = 0;
  std::error_code ignored;  // the short count is the answer (see readDisc)
  file_.readAt(offset, destination, count, got, ignored);
  return got;
}

std::size_t CisoStreamBuf::readDisc(std::uint64_t position, char* destination, std::size_t count) {
  const std::uint64_t blockSize = layout_.blockSize;
  const auto& offsets = layout_.blockOffsets;
  std::size_t delivered = 0;
  while (delivered < count) {
    const std::uint64_t at = position + delivered;
    // Each pass covers at most the rest of one block. With block size 2048 and position 5000,
    // block is 2, within is 904 and piece starts at 1144.
    const std::uint64_t block = at / blockSize;
    const std::uint64_t within = at % blockSize;
    std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize - within, count - delivered));
    // Blocks past the trimmed map, or marked absent, are zeros and cost no file read.
    if (block >= offsets.size() || offsets[block] < 0) {
      std::memset(destination + delivered, 0, piece);
      delivered += piece;
      continue;
    }
    // Stored blocks that follow each other in the file are read in one go.
    std::uint64_t next = block + 1;
    // A following block joins only if it is stored exactly one block further on in the file, and
    // the last one joined may be taken only in part, so piece never passes count.
    while (delivered + piece < count && next < offsets.size() && offsets[next] >= 0 &&
           offsets[next] == offsets[next - 1] + static_cast<std::int64_t>(blockSize)) {
      piece += static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, count - delivered - piece));
      ++next;
    }
    const std::uint64_t fileOffset = static_cast<std::uint64_t>(offsets[block]) + within;
    const std::size_t got = readFile(fileOffset, destination + delivered, piece);
    if (got < piece) {
      if (fileOffset + got < fileSize_) return delivered + got;  // a read error inside the file
      // The file ends before its map says it should: what is missing reads as zeros.
      std::memset(destination + delivered + got, 0, piece - got);
    }
    delivered += piece;
  }
  return delivered;
}

// The refill stops at the disc's end, so the last buffer of a disc may hold fewer than 64 KiB. A
// read error can leave it short or empty, and an empty refill reports eof.
CisoStreamBuf::int_type CisoStreamBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Taken before setg replaces the get area, since it is computed from the old one.
  const std::uint64_t position = currentPosition();
  if (position >= layout_.discSize) return traits_type::eof();
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(layout_.discSize - position, kBufferSize));
  const std::size_t got = readDisc(position, buffer_.data(), want);
  bufferStart_ = position;
  char* start = buffer_.data();
  setg(start, start, start + got);
  return got > 0 ? traits_type::to_int_type(*start) : traits_type::eof();
}

// First hands out what the get area already holds, then refills through underflow for a small
// remainder, or reads the rest straight into destination.
std::streamsize CisoStreamBuf::xsgetn(char_type* destination, std::streamsize count) {
  if (count <= 0) return 0;
  const auto wanted = static_cast<std::uint64_t>(count);
  const auto buffered = static_cast<std::uint64_t>(egptr() - gptr());
  const std::uint64_t fromBuffer = std::min(buffered, wanted);
  if (fromBuffer > 0) {
    std::memcpy(destination, gptr(), static_cast<std::size_t>(fromBuffer));
    // fromBuffer is at most the 64 KiB the buffer holds, so it fits gbump's int argument.
    gbump(static_cast<int>(fromBuffer));
  }
  if (fromBuffer == wanted) return count;

  // A small rest goes through the buffer, so that a run of small reads costs one file read per
  // 64 KiB and not one each.
  if (wanted - fromBuffer < kBufferSize) {
    std::uint64_t delivered = fromBuffer;
    // Stops early at the disc's end or after a read error, returning a short count.
    while (delivered < wanted && underflow() != traits_type::eof()) {
      const auto take = std::min(static_cast<std::uint64_t>(egptr() - gptr()), wanted - delivered);
      std::memcpy(destination + delivered, gptr(), static_cast<std::size_t>(take));
      gbump(static_cast<int>(take));
      delivered += take;
    }
    return static_cast<std::streamsize>(delivered);
  }

  const std::uint64_t position = currentPosition();
  // seekoff never moves past discSize, so at worst left is 0 and readDisc is asked for nothing.
  const std::uint64_t left = position < layout_.discSize ? layout_.discSize - position : 0;
  const auto direct = static_cast<std::size_t>(std::min(wanted - fromBuffer, left));
  const std::size_t got = readDisc(position, destination + fromBuffer, direct);
  // The buffer is dropped and restarted just after the delivered bytes, so the next small read
  // refills from there. After a short read, that is where the error stopped.
  bufferStart_ = position + got;
  emptyGetArea();
  return static_cast<std::streamsize>(fromBuffer + got);
}

// Only the input side can seek. Targets run from 0 to discSize inclusive, and any target outside
// that range fails without moving.
CisoStreamBuf::pos_type CisoStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                               std::ios_base::openmode which) {
  const pos_type failed = pos_type(off_type(-1));
  if ((which & std::ios_base::in) == 0) return failed;
  std::uint64_t base = 0;
  if (direction == std::ios_base::cur) base = currentPosition();
  else if (direction == std::ios_base::end) base = layout_.discSize;
  else if (direction != std::ios_base::beg) return failed;

  std::uint64_t target = 0;
  if (offset < 0) {
    // -(offset + 1) + 1 is the distance without overflowing on the most negative offset.
    const std::uint64_t back = static_cast<std::uint64_t>(-(offset + 1)) + 1;
    // A move back before disc offset 0 fails.
    if (back > base) return failed;
    target = base - back;
  } else {
    const auto forward = static_cast<std::uint64_t>(offset);
    // Checked as a subtraction so base + forward cannot wrap. From base 100 on a disc of 1000, any
    // forward above 900 fails.
    if (base > layout_.discSize || forward > layout_.discSize - base) return failed;
    target = base + forward;
  }
  if (target > layout_.discSize) return failed;

  const auto filled = static_cast<std::uint64_t>(egptr() - eback());
  // A target within the loaded bytes, end included, only moves the get pointer and keeps the
  // buffer. Before open, eback() is null and the buffer is restarted instead.
  if (eback() != nullptr && target >= bufferStart_ && target <= bufferStart_ + filled) {
    setg(eback(), eback() + (target - bufferStart_), egptr());
  } else {
    bufferStart_ = target;
    emptyGetArea();
  }
  return pos_type(static_cast<off_type>(target));
}

// An absolute position is treated as an offset from the beginning, with the same bounds.
CisoStreamBuf::pos_type CisoStreamBuf::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

// ---- CisoStream ----

CisoStream::CisoStream() : std::istream(nullptr) { rdbuf(&buffer_); }

CisoStream::~CisoStream() = default;

}  // namespace tovrik::launcher
