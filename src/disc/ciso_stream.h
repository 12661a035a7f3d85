// CISO images: the header parser and the stream that presents a CISO file as the flat disc it
// stands for.
//
// CISO file layout (all integers little-endian):
//
//   offset  size   field
//   0       4      magic, the bytes "CISO"
//   4       4      block size in bytes (unsigned)
//   8       32760  block map, one byte per disc block: 1 = stored, any other value = absent
//   32768   ...    the stored blocks, in block order, each exactly one block size long
//
// Disc block i, when stored, sits at file offset 32768 + (stored blocks before i) x block size.
// An absent block reads as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace tovrik::launcher {

inline constexpr std::size_t kCisoHeaderSize = 32768;
inline constexpr std::size_t kCisoMapEntries = kCisoHeaderSize - 8;
inline constexpr std::uint32_t kCisoMinBlockSize = 2048;
inline constexpr std::uint32_t kCisoMaxBlockSize = 64u * 1024 * 1024;

// The size of a GameCube disc in bytes.
inline constexpr std::uint64_t kGameCubeDiscSize = 1459978240;

// The parsed header of a CISO image.
struct CisoLayout {
  std::uint32_t blockSize = 0;
  // One entry per map entry up to and including the last stored block: the block's file offset,
  // or -1 when it is not stored.
  std::vector<std::int64_t> blockOffsets;
  std::uint64_t storedBlocks = 0;
  // The flat disc: block size x map entries, and never less than a GameCube disc.
  std::uint64_t discSize = 0;
  // 32768 + stored blocks x block size: what the file needs to hold every stored block.
  std::uint64_t requiredFileSize = 0;
};

// True only when the file opens and its first four bytes are "CISO".
bool isCisoFile(const std::filesystem::path& path);
bool isCisoFile(const InputFile& file);

// Parses the 32768 header bytes, "CISO" first (fewer count as a header cut short).
bool parseCisoHeader(std::span<const std::uint8_t> header, CisoLayout& layout, std::string& error);

// A read-only stream buffer over a CISO image that reads as the flat disc. Small reads go through
// a 64 KiB buffer; large reads (xsgetn) go block by block straight into the caller's memory, runs
// of stored blocks that sit back to back in the file in one read. Absent blocks, and the part of a
// stored block beyond the end of a file cut short, read as zeros without touching the file. A
// read error inside the file ends the data delivered there (the caller sees a short count).
class CisoStreamBuf : public std::streambuf {
 public:
  static constexpr std::size_t kBufferSize = 65536;

  CisoStreamBuf();
  ~CisoStreamBuf() override;
  CisoStreamBuf(const CisoStreamBuf&) = delete;
  CisoStreamBuf& operator=(const CisoStreamBuf&) = delete;

  // Opens the image (disc/image_file.h), reads and parses its header, and positions the stream
  // at disc offset 0; or does so with an image file opened already.
  bool open(const std::filesystem::path& path, std::string& error);
  bool open(InputFile file, std::string& error);

  std::uint64_t discSize() const { return layout_.discSize; }
  const CisoLayout& layout() const { return layout_; }

  // How many reads the buffer has made from the image file: absent blocks must not add to it.
  std::uint64_t fileReads() const { return fileReads_; }

 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
  std::streamsize xsgetn(char_type* destination, std::streamsize count) override;
  int_type underflow() override;

 private:
  // Fills `destination` with `count` disc bytes from `position` (count never reaches past the
  // disc size). Returns the bytes delivered, fewer only after a read error inside the file.
  std::size_t readDisc(std::uint64_t position, char* destination, std::size_t count);
  // Reads from the image file; returns the bytes that arrived.
  std::size_t readFile(std::uint64_t offset, char* destination, std::size_t count);
  std::uint64_t currentPosition() const;
  void emptyGetArea();

  // Read at explicit offsets, without a buffer of its own: the one below is the only one, and
  // large reads go straight from the system into the destination.
  InputFile file_;
  std::uint64_t fileSize_ = 0;
  CisoLayout layout_;
  std::vector<char> buffer_;
  std::uint64_t bufferStart_ = 0;  // disc offset of the buffer's first byte
  std::uint64_t fileReads_ = 0;
};

// An input stream that owns one CisoStreamBuf and reads through it.
class CisoStream : public std::istream {
 public:
  CisoStream();
  ~CisoStream() override;

  CisoStreamBuf& buffer() { return buffer_; }

 private:
  CisoStreamBuf buffer_;
};

}  // namespace tovrik::launcher
