/*
 * Checks CISO reading at two levels: parseCisoHeader turning a header span into a CisoLayout or an
 * error message, and CisoStream serving the flat disc through a buffer opened on a file. Test
 * files are built in memory by cisoBytes and written into a TempFolder. expectedByte then works
 * out each disc byte straight from those file bytes, so every read through the stream is compared
 * with an answer that does not use the stream's code. The buffer's fileReads counter shows when a
 * read or seek was served without touching the file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "disc/ciso_stream.h"
#include "disc/disc_image.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// A CISO file: the header with the given map values (the rest of the map 0), then the stored
// blocks' bytes as given (which may be fewer or more than the map asks for).
std::string cisoBytes(std::uint32_t blockSize, const std::vector<std::uint8_t>& map, const std::string& blocks) {
  // The header is kCisoHeaderSize zero bytes, so every map entry not given stays 0 (absent); the
  // map passed in must fit within it.
  std::string bytes(kCisoHeaderSize, '\0');
  std::memcpy(bytes.data(), "CISO", 4);
  // Block size goes in bytes 4 to 7, least significant byte first: 2048 gives 00 08 00 00.
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(blockSize >> (8 * i));
  // Map values start at byte 8, one byte per block.
  for (std::size_t i = 0; i < map.size(); ++i) bytes[8 + i] = static_cast<char>(map[i]);
  return bytes + blocks;
}

// Returns size bytes from a Mersenne twister seeded with seed, each byte the low 8 bits of one
// draw, so the same seed always gives the same data and stored blocks differ from zeros.
std::string patternBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// What the flat disc holds at `position`, worked out from the file's bytes independently of the
// stream: stored blocks in map order, zeros for absent blocks and past the file's end.
char expectedByte(const std::string& file, std::uint32_t blockSize, std::uint64_t position) {
  // Disc blocks past the end of the map hold no data and read as zero.
  const std::uint64_t block = position / blockSize;
  if (block >= kCisoMapEntries) return 0;
  const auto* map = reinterpret_cast<const std::uint8_t*>(file.data() + 8);
  // Only the value 1 marks a stored block; 0, 2 or 255 all read as zeros.
  if (map[block] != 1) return 0;
  std::uint64_t before = 0;
  // Stored blocks lie in the file back to back in map order, so a block's place is the count of
  // stored blocks before it: with map {1,0,1,1,2,1}, block 5 has three before it and starts at
  // kCisoHeaderSize + 3 × blockSize.
  for (std::uint64_t i = 0; i < block; ++i) before += map[i] == 1 ? 1 : 0;
  const std::uint64_t at = kCisoHeaderSize + before * blockSize + position % blockSize;
  // Positions beyond the end of a file that is cut short read as zero.
  return at < file.size() ? file[at] : 0;
}

// EXPECT_TRUE rather than an ASSERT macro, which can only appear in a function returning void; the
// stream is returned even when open fails, with the failure and its message recorded in the test.
std::unique_ptr<CisoStream> openCiso(const std::filesystem::path& path) {
  auto stream = std::make_unique<CisoStream>();
  std::string error;
  EXPECT_TRUE(stream->buffer().open(path, error)) << error;
  return stream;
}

TEST(CisoHeader, BlockSizeBounds) {
  struct Case {
    std::uint32_t blockSize;
    bool valid;
  };
  // Accepted sizes here are 2048, 32768 and 67108864; a smaller size, one that is not a power of
  // two, zero, twice the largest accepted size and the 32-bit maximum are all refused.
  const Case cases[] = {{2048, true},  {32768, true}, {67108864, true},  {1024, false},
                        {3000, false}, {0, false},    {134217728, false}, {0xFFFFFFFF, false}};
  for (const Case& test : cases) {
    const std::string bytes = cisoBytes(test.blockSize, {1}, "");
    CisoLayout layout;
    std::string error;
    const bool parsed = parseCisoHeader(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), kCisoHeaderSize), layout, error);
    EXPECT_EQ(parsed, test.valid) << test.blockSize;
    // Every refused size must give the same message with its own value in it.
    if (!test.valid) {
      EXPECT_EQ(error, "This CISO image has an invalid block size (" + std::to_string(test.blockSize) +
                           " bytes). The file is damaged or not a disc image.");
    }
  }
}

TEST(CisoHeader, LayoutCountsOnlyTheValueOneAsStored) {
  // Map {1,0,2,1,255,0} stores entries 0 and 3. Offsets are kept only up to the last stored entry,
  // so the 255 and the trailing 0 add nothing; entry 0 sits at 32768, right after the header, and
  // entry 3 at 32768 + 2048 because one stored block comes before it.
  const std::string bytes = cisoBytes(2048, {1, 0, 2, 1, 255, 0}, "");
  CisoLayout layout;
  std::string error;
  ASSERT_TRUE(parseCisoHeader(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), kCisoHeaderSize), layout,
                              error));
  EXPECT_EQ(layout.blockSize, 2048u);
  EXPECT_EQ(layout.blockOffsets, (std::vector<std::int64_t>{32768, -1, -1, 32768 + 2048}));
  EXPECT_EQ(layout.storedBlocks, 2u);
  EXPECT_EQ(layout.requiredFileSize, 32768u + 2 * 2048);
  // Four mapped blocks of 2048 bytes are far less than a GameCube disc, and discSize stays at
  // kGameCubeDiscSize.
  EXPECT_EQ(layout.discSize, kGameCubeDiscSize);
}

TEST(CisoHeader, DiscLargerThanAGameCubeDiscKeepsItsMappedSize) {
  // Only the 32nd entry is stored, so the mapped end is 32 × 64 MiB, which goes past a GameCube
  // disc and becomes discSize.
  std::vector<std::uint8_t> map(32, 0);
  map[31] = 1;
  const std::string bytes = cisoBytes(67108864, map, "");
  CisoLayout layout;
  std::string error;
  ASSERT_TRUE(parseCisoHeader(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), kCisoHeaderSize), layout,
                              error));
  EXPECT_EQ(layout.discSize, 32ull * 67108864);
}

TEST(CisoHeader, RefusesEmptyMapsAndShortHeaders) {
  CisoLayout layout;
  std::string error;
  // A map with no entry equal to 1 has no data, even when other values such as 2 are present.
  const std::string empty = cisoBytes(32768, {0, 2, 0}, "");
  EXPECT_FALSE(parseCisoHeader(std::span(reinterpret_cast<const std::uint8_t*>(empty.data()), kCisoHeaderSize),
                               layout, error));
  EXPECT_EQ(error, "This CISO image holds no data.");
  const std::string full = cisoBytes(32768, {1}, "");
  // A span one byte shorter than the header is refused as incomplete although its bytes are
  // otherwise valid.
  EXPECT_FALSE(parseCisoHeader(std::span(reinterpret_cast<const std::uint8_t*>(full.data()), kCisoHeaderSize - 1),
                               layout, error));
  EXPECT_EQ(error, "This CISO image is cut short: its header is incomplete.");
  std::string otherMagic = full;
  // Changing the first magic byte alone makes the file not a CISO image.
  otherMagic[0] = 'B';
  EXPECT_FALSE(parseCisoHeader(std::span(reinterpret_cast<const std::uint8_t*>(otherMagic.data()), kCisoHeaderSize),
                               layout, error));
  EXPECT_EQ(error, "This file is not a CISO image: it does not begin with \"CISO\".");
}

TEST(CisoStream, OpenErrors) {
  TempFolder folder;
  std::string error;
  CisoStream missing;
  EXPECT_FALSE(missing.buffer().open(folder / "missing.ciso", error));
  // Only the prefix is fixed; the rest of the message carries the system's reason.
  EXPECT_EQ(error.rfind("Could not open the disc image: ", 0), 0u) << error;

  // 20000 bytes is less than the header, so open fails the same way parseCisoHeader does on a
  // short span.
  writeFile(folder / "cut.ciso", cisoBytes(32768, {1}, "").substr(0, 20000));
  CisoStream cut;
  EXPECT_FALSE(cut.buffer().open(folder / "cut.ciso", error));
  EXPECT_EQ(error, "This CISO image is cut short: its header is incomplete.");

  // A bad block size is refused at open even when the file holds a block's worth of data.
  writeFile(folder / "bad.ciso", cisoBytes(1024, {1}, std::string(1024, 'x')));
  CisoStream bad;
  EXPECT_FALSE(bad.buffer().open(folder / "bad.ciso", error));
  EXPECT_EQ(error, "This CISO image has an invalid block size (1024 bytes). The file is damaged or not a disc image.");
}

TEST(CisoStream, OnlyBlockZeroStoredReadsAsAWholeDiscOfZerosAfterIt) {
  TempFolder folder;
  const std::string block = patternBytes(0x8000, 1);
  writeFile(folder / "one.ciso", cisoBytes(0x8000, {1}, block));
  auto stream = openCiso(folder / "one.ciso");
  // A map with only block 0 stored still reports the full disc size of 1459978240 bytes.
  EXPECT_EQ(stream->buffer().discSize(), 1459978240u);

  std::string first(0x8000, '\0');
  stream->read(first.data(), static_cast<std::streamsize>(first.size()));
  EXPECT_EQ(first, block);
  // The counter is noted once block 0 has been read, so the reads that follow can be shown to
  // touch the file no further.
  const std::uint64_t readsSoFar = stream->buffer().fileReads();

  // Everything after block 0 is absent: it reads as zeros and costs no file access.
  std::string rest(3 * 1048576, '\x7F');
  // The buffer is filled with 0x7F first so that any zero in it can only come from the read.
  stream->read(rest.data(), static_cast<std::streamsize>(rest.size()));
  EXPECT_EQ(stream->gcount(), static_cast<std::streamsize>(rest.size()));
  EXPECT_EQ(rest, std::string(rest.size(), '\0'));
  // A far seek into absent data and a one-byte get also leave the counter unchanged.
  stream->seekg(1000000000);
  EXPECT_EQ(stream->get(), 0);
  EXPECT_EQ(stream->buffer().fileReads(), readsSoFar);
}

TEST(CisoStream, BufferedAndDirectReadsMatchTheMap) {
  TempFolder folder;
  const std::uint32_t blockSize = 2048;
  // Stored entries are 0, 2, 3, 5 and 8, five blocks, matching the five blocks of pattern data;
  // entry 4 holds 2 and reads as zeros.
  const std::vector<std::uint8_t> map = {1, 0, 1, 1, 2, 1, 0, 0, 1};
  const std::string file = cisoBytes(blockSize, map, patternBytes(5 * blockSize, 2));
  writeFile(folder / "disc.ciso", file);
  // Twelve blocks run three past the nine-entry map, so the end of every pass reads zeros.
  const std::uint64_t span = 12 * blockSize;

  // The same bytes are checked three ways: one get at a time, one read of the whole span, and
  // random seeks followed by reads.
  auto byteWise = openCiso(folder / "disc.ciso");
  for (std::uint64_t p = 0; p < span; ++p) {
    const int c = byteWise->get();
    ASSERT_EQ(c, static_cast<unsigned char>(expectedByte(file, blockSize, p))) << "offset " << p;
  }

  auto whole = openCiso(folder / "disc.ciso");
  std::string bytes(span, '\0');
  whole->read(bytes.data(), static_cast<std::streamsize>(span));
  for (std::uint64_t p = 0; p < span; ++p) ASSERT_EQ(bytes[p], expectedByte(file, blockSize, p)) << "offset " << p;

  // Mixed small and large reads from random places, crossing the 64 KiB buffer and the blocks.
  auto mixed = openCiso(folder / "disc.ciso");
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    // Start points reach 70000 bytes past the span, still inside the disc, and lengths up to
    // 140000 exceed the 64 KiB buffer; every third round reads only 1 to 16 bytes.
    const std::uint64_t at = random() % (span + 70000);
    const std::size_t length = round % 3 == 0 ? 1 + random() % 16 : 1 + random() % 140000;
    ASSERT_TRUE(mixed->seekg(static_cast<std::streamoff>(at)));
    std::string got(length, '\x55');
    mixed->read(got.data(), static_cast<std::streamsize>(length));
    ASSERT_EQ(mixed->gcount(), static_cast<std::streamsize>(length));
    for (std::size_t i = 0; i < length; ++i) {
      ASSERT_EQ(got[i], expectedByte(file, blockSize, at + i)) << "round " << round << " offset " << at + i;
    }
    // After a full read the position must be exactly the start plus the length.
    EXPECT_EQ(static_cast<std::uint64_t>(mixed->tellg()), at + length);
  }
}

TEST(CisoStream, FileCutShortReadsItsMissingTailAsZeros) {
  TempFolder folder;
  const std::uint32_t blockSize = 4096;
  // Disc block 3 is the third stored block, so the file ends 1000 bytes into it.
  const std::string stored = patternBytes(2 * blockSize + 1000, 4);  // the third block ends after 1000 bytes
  writeFile(folder / "cut.ciso", cisoBytes(blockSize, {1, 1, 0, 1}, stored));

  auto stream = openCiso(folder / "cut.ciso");
  // Five blocks are read: two stored, one absent, the cut one and one past the map; the 0x55 fill
  // shows every zero was written by the read.
  std::string bytes(5 * blockSize, '\x55');
  stream->read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_EQ(stream->gcount(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(bytes.substr(0, 2 * blockSize), stored.substr(0, 2 * blockSize));
  EXPECT_EQ(bytes.substr(2 * blockSize, blockSize), std::string(blockSize, '\0'));
  EXPECT_EQ(bytes.substr(3 * blockSize, 1000), stored.substr(2 * blockSize, 1000));
  // The cut block's missing 3096 bytes and all of block 4 read as zeros, and gcount still counts
  // the whole read.
  EXPECT_EQ(bytes.substr(3 * blockSize + 1000), std::string(2 * blockSize - 1000, '\0'));

  DiscImageInfo info;
  std::string error;
  ASSERT_TRUE(openDiscImage(folder / "cut.ciso", info, error)) << error;
  EXPECT_TRUE(info.cisoCutShort);
  // requiredFileSize counts all three stored blocks after the header, though the file holds only 2
  // × 4096 + 1000 bytes of them.
  EXPECT_EQ(info.requiredFileSize, 32768u + 3 * blockSize);
}

TEST(CisoStream, SeeksStayWithinTheDisc) {
  TempFolder folder;
  writeFile(folder / "disc.ciso", cisoBytes(2048, {1}, patternBytes(2048, 5)));
  auto stream = openCiso(folder / "disc.ciso");
  const auto size = static_cast<std::streamoff>(kGameCubeDiscSize);

  // Seeking exactly to the disc's end is allowed; only reading there gives end of file.
  EXPECT_EQ(stream->seekg(size).tellg(), size);
  EXPECT_EQ(stream->get(), std::char_traits<char>::eof());
  // A failed read or seek leaves the stream in a fail state, so clear() comes before each next
  // seek.
  stream->clear();
  char byte = 'x';
  // One byte past the end, before the start, and past the end from std::ios::end are all refused.
  EXPECT_FALSE(stream->seekg(size + 1));
  stream->clear();
  EXPECT_FALSE(stream->seekg(-1, std::ios::beg));
  stream->clear();
  EXPECT_FALSE(stream->seekg(1, std::ios::end));
  stream->clear();
  // The extreme std::streamoff offsets from the current position are refused too, in both
  // directions.
  EXPECT_FALSE(stream->seekg(std::numeric_limits<std::streamoff>::min(), std::ios::cur));
  stream->clear();
  EXPECT_FALSE(stream->seekg(std::numeric_limits<std::streamoff>::max(), std::ios::cur));
  stream->clear();
  // The last disc byte lies in an absent block, so it reads as zero, and the next get finds end of
  // file.
  EXPECT_EQ(stream->seekg(-1, std::ios::end).tellg(), size - 1);
  EXPECT_TRUE(stream->read(&byte, 1));
  EXPECT_EQ(byte, '\0');
  EXPECT_EQ(stream->gcount(), 1);
  EXPECT_EQ(stream->get(), std::char_traits<char>::eof());
}

TEST(CisoStream, SeekInsideTheBufferReadsNothingNew) {
  TempFolder folder;
  const std::string block = patternBytes(2048, 6);
  writeFile(folder / "disc.ciso", cisoBytes(2048, {1}, block));
  auto stream = openCiso(folder / "disc.ciso");
  char bytes[10];
  stream->read(bytes, sizeof bytes);
  const std::uint64_t reads = stream->buffer().fileReads();
  // The first read filled the buffer from block 0, so seeking back to byte 3 is served from
  // memory.
  stream->seekg(3);
  EXPECT_EQ(stream->get(), static_cast<unsigned char>(block[3]));
  // After the get the position is 4, so -2 from the current place lands on byte 2.
  stream->seekg(-2, std::ios::cur);
  EXPECT_EQ(stream->get(), static_cast<unsigned char>(block[2]));
  EXPECT_EQ(stream->buffer().fileReads(), reads);
}

TEST(CisoStream, RandomFilesNeverReadOutsideTheirBytes) {
  TempFolder folder;
  std::mt19937 random(7);
  const std::uint32_t sizes[] = {2048, 4096, 32768, 65536};
  for (int round = 0; round < 60; ++round) {
    // Each round draws a block size, a map of 1 to 40 entries with values 0 to 2, and a stored
    // length up to 20 blocks, which may be shorter or longer than the map asks for.
    const std::uint32_t blockSize = sizes[random() % 4];
    std::vector<std::uint8_t> map(1 + random() % 40);
    for (auto& value : map) value = static_cast<std::uint8_t>(random() % 3);
    // One entry is forced to 1 so the header is never refused as holding no data.
    map[random() % map.size()] = 1;
    const std::string file = cisoBytes(blockSize, map, patternBytes(random() % (20 * blockSize), round));
    const auto path = folder / ("r" + std::to_string(round) + ".ciso");
    writeFile(path, file);

    auto stream = openCiso(path);
    for (int probe = 0; probe < 20; ++probe) {
      // Probes start up to two blocks past the map and read up to three blocks, so reads cross
      // absent, stored, cut-short and unmapped regions.
      const std::uint64_t at = random() % (static_cast<std::uint64_t>(map.size() + 2) * blockSize);
      const std::size_t length = 1 + random() % (3 * blockSize);
      // Resets any state flags left by the previous probe before seeking.
      stream->clear();
      ASSERT_TRUE(stream->seekg(static_cast<std::streamoff>(at)));
      std::string got(length, '\x55');
      stream->read(got.data(), static_cast<std::streamsize>(length));
      ASSERT_EQ(stream->gcount(), static_cast<std::streamsize>(length));
      for (std::size_t i = 0; i < length; ++i) {
        ASSERT_EQ(got[i], expectedByte(file, blockSize, at + i)) << "round " << round << " offset " << at + i;
      }
    }
  }
}

}  // namespace
}  // namespace tovrik::launcher
