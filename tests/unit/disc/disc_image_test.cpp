/*
 * Checks the disc image readers against images written into a temporary folder. openDiscImage
 * fills a DiscImageInfo, which describeDiscImage and cisoNote turn into text, and readDiscHeader
 * takes the game id and revision from the image's start. Two helpers build the bytes: a CISO
 * header with a block map, and a plain disc start. The cases cover plain, NKit and CISO images,
 * each refusal sentence, and a seeded run of random bytes, where any refusal must still leave a
 * sentence in the error string.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "disc/ciso_stream.h"
#include "disc/disc_image.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// The magic comes first, then the block size as four little-endian bytes at offset 4, then a map
// from offset 8 in which only even entries are marked: 3 stored blocks mark entries 0, 2 and 4, so
// the map spans 5 blocks.
std::string cisoHeader(std::uint32_t blockSize, std::size_t storedBlocks) {
  std::string bytes(kCisoHeaderSize, '\0');
  std::memcpy(bytes.data(), "CISO", 4);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(blockSize >> (8 * i));
  for (std::size_t i = 0; i < storedBlocks; ++i) bytes[8 + 2 * i] = 1;  // every other block stored
  return bytes;
}

// The id goes at offset 0 and the revision in byte 7; byte 6 and the rest stay zero.
std::string discStart(const std::string& id, char revision, std::size_t size) {
  std::string bytes(size, '\0');
  std::memcpy(bytes.data(), id.data(), id.size());
  bytes[7] = revision;
  return bytes;
}

TEST(DiscImage, PlainImage) {
  TempFolder folder;
  writeFile(folder / "disc.iso", discStart("GTVE01", 1, 4096));
  DiscImageInfo info;
  std::string error;
  ASSERT_TRUE(openDiscImage(folder / "disc.iso", info, error)) << error;
  EXPECT_FALSE(info.isCiso);
  EXPECT_FALSE(info.isNkit);
  EXPECT_EQ(info.fileSize, 4096u);
  EXPECT_EQ(info.discSize, 4096u);
  EXPECT_EQ(describeDiscImage(info), "ISO image");

  DiscHeader header;
  ASSERT_TRUE(readDiscHeader(folder / "disc.iso", header, error)) << error;
  EXPECT_EQ(header.gameId, "GTVE01");
  EXPECT_EQ(header.revision, 1u);
}

// The marker is four bytes at offset 512, so a 515-byte file holds only "NKI" and must not count
// as NKit, while 516 bytes hold it whole.
TEST(DiscImage, NkitMarkerNeedsMoreThan515Bytes) {
  TempFolder folder;
  for (std::size_t size : {515u, 516u}) {
    std::string bytes = discStart("GTVE01", 1, size);
    std::memcpy(bytes.data() + 512, "NKIT", std::min<std::size_t>(4, size - 512));
    writeFile(folder / "disc.iso", bytes);
    DiscImageInfo info;
    std::string error;
    ASSERT_TRUE(openDiscImage(folder / "disc.iso", info, error)) << error;
    EXPECT_EQ(info.isNkit, size == 516) << size;
  }
}

TEST(DiscImage, CisoWithNkitRecord) {
  TempFolder folder;
  // Three 32 KiB blocks follow a header that the expected sizes count as one 32 KiB block; a
  // record only lengthens the file, so it never falls short of requiredFileSize and cisoCutShort
  // stays false.
  const std::string base = cisoHeader(32768, 3) + discStart("GTVE01", 1, 3 * 32768);
  struct Case {
    std::string record;
    bool nkit;
    const char* crc;
  };
  // A record is 24 bytes: the tag, twelve zero bytes, then four CRC bytes that only a v2 record
  // turns into upper-case hex; a v1 record marks NKit without a CRC, and a 23-byte or wrongly
  // tagged record marks nothing.
  const Case cases[] = {
      {std::string("NKIT  v2") + std::string(12, '\0') + "\x0A\x1B\x2C\xFD", true, "0A1B2CFD"},
      {std::string("NKIT  v1") + std::string(12, '\0') + "\x0A\x1B\x2C\xFD", true, ""},
      {std::string("NKIT  v2") + std::string(11, '\0') + "\x0A\x1B\x2C", false, ""},  // 23 bytes: too short
      {std::string("XKIT  v2") + std::string(12, '\0') + "\x0A\x1B\x2C\xFD", false, ""},
      {"", false, ""},
  };
  for (const Case& test : cases) {
    writeFile(folder / "disc.ciso", base + test.record);
    DiscImageInfo info;
    std::string error;
    ASSERT_TRUE(openDiscImage(folder / "disc.ciso", info, error)) << error;
    EXPECT_TRUE(info.isCiso);
    EXPECT_EQ(info.isNkit, test.nkit) << test.record;
    EXPECT_EQ(info.nkitCrcText, test.crc) << test.record;
    EXPECT_EQ(info.blockSize, 32768u);
    EXPECT_EQ(info.storedBlocks, 3u);
    EXPECT_EQ(info.mapBlocks, 5u);
    EXPECT_EQ(info.requiredFileSize, 32768u + 3 * 32768);
    // A CISO image reports the full GameCube disc size, whatever its stored blocks hold.
    EXPECT_EQ(info.discSize, kGameCubeDiscSize);
    EXPECT_FALSE(info.cisoCutShort);
  }
}

TEST(DiscImage, Errors) {
  TempFolder folder;
  writeFile(folder / "empty.iso", "");
  writeFile(folder / "tiny.iso", "GTVE01\x01");
  std::filesystem::create_directory(folder / "folder.iso");
  writeFile(folder / "cut.ciso", cisoHeader(32768, 1).substr(0, 100));
  writeFile(folder / "nodata.ciso", cisoHeader(32768, 0));
  struct Case {
    const char* name;
    const char* describeError;  // from openDiscImage
    const char* headerError;    // from readDiscHeader
  };
  // The system's reason for a missing file differs by system: only the sentence's start is fixed.
  const char* const missing = "Could not open the disc image: ";
  const char* const notAFile =
      "Could not open the disc image: it is not a file (a folder, a pipe or a device stands there).";
  // tiny.iso is seven bytes, which openDiscImage accepts but readDiscHeader refuses, hence its
  // null first sentence; cut.ciso keeps 100 header bytes and nodata.ciso marks no block.
  const Case cases[] = {
      {"missing.iso", missing, missing},
      {"folder.iso", notAFile, notAFile},
      {"empty.iso", "The disc image is empty.", "The disc image is empty."},
      {"tiny.iso", nullptr, "That file is too small to be a GameCube disc."},
      {"cut.ciso", "This CISO image is cut short: its header is incomplete.",
       "This CISO image is cut short: its header is incomplete."},
      {"nodata.ciso", "This CISO image holds no data.", "This CISO image holds no data."},
  };
  for (const Case& test : cases) {
    DiscImageInfo info;
    std::string error;
    const auto expectError = [&](const std::string& expected) {
      if (expected == missing) {
        // rfind at position 0 tests for the prefix, and the size check asks that at least two
        // characters of the system's reason follow it.
        EXPECT_EQ(error.rfind(missing, 0), 0u) << test.name << ": " << error;
        EXPECT_GT(error.size(), expected.size() + 1) << test.name << ": " << error;
      } else {
        EXPECT_EQ(error, expected) << test.name;
      }
    };
    if (test.describeError) {
      EXPECT_FALSE(openDiscImage(folder / test.name, info, error)) << test.name;
      expectError(test.describeError);
    } else {
      EXPECT_TRUE(openDiscImage(folder / test.name, info, error)) << test.name;
    }
    DiscHeader header;
    EXPECT_FALSE(readDiscHeader(folder / test.name, header, error)) << test.name;
    expectError(test.headerError);
  }
  // Starting at 99 shows that a failed openDiscStream resets the size to 0 as well as returning no
  // stream.
  std::uint64_t size = 99;
  std::string error;
  EXPECT_EQ(openDiscStream(folder / "missing.iso", size, error), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(DiscImage, Descriptions) {
  DiscImageInfo plainNkit;
  plainNkit.isNkit = true;
  EXPECT_EQ(describeDiscImage(plainNkit), "ISO image (NKit)");

  DiscImageInfo example;
  example.isCiso = true;
  example.isNkit = true;
  example.blockSize = 32768;
  example.storedBlocks = 1000;
  example.mapBlocks = 44555;
  example.nkitCrcText = "0A1B2C3D";
  EXPECT_EQ(describeDiscImage(example),
            "CISO image (NKit), 1000 of 44555 blocks of 32 KiB stored, made from a dump with CRC32 0A1B2C3D");

  DiscImageInfo cut;
  cut.isCiso = true;
  cut.blockSize = 2097152;
  cut.storedBlocks = 2;
  cut.mapBlocks = 3;
  cut.cisoCutShort = true;
  cut.fileSize = 100000;
  // 4227072 is a 32 KiB header plus two 2 MiB blocks; sizes print in KiB, so 2097152 shows as 2048
  // KiB, and a cut-short image adds the held and required byte counts.
  cut.requiredFileSize = 4227072;
  EXPECT_EQ(describeDiscImage(cut), "CISO image, 2 of 3 blocks of 2048 KiB stored; INCOMPLETE: 100000 of 4227072 bytes");
}

TEST(DiscImage, NoteForCisoAndNkit) {
  const std::string tail =
      " file. Those are made by removing the disc's padding, so they can never match the reference dump's "
      "checksum. The launcher checked the file's structure instead and verifies every file it extracts.";
  DiscImageInfo info;
  // A plain ISO gets no note; only the note's start changes with CISO, NKit or both.
  EXPECT_EQ(cisoNote(info), "");
  info.isNkit = true;
  EXPECT_EQ(cisoNote(info), "Your disc image is a NKit" + tail);
  info.isCiso = true;
  EXPECT_EQ(cisoNote(info), "Your disc image is a CISO (NKit)" + tail);
  info.isNkit = false;
  EXPECT_EQ(cisoNote(info), "Your disc image is a CISO" + tail);
}

TEST(DiscImage, RandomBytesNeverCrashTheReaders) {
  TempFolder folder;
  // The fixed seed makes every run write the same 200 files of up to 2999 bytes.
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 3000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    if (round % 2 == 0) {
      // Half of them claim to be CISO images, with headers that are random too.
      std::string header = "CISO" + std::string(kCisoHeaderSize - 4, '\0');
      for (std::size_t i = 4; i < header.size(); ++i) header[i] = static_cast<char>(random() % 4);
      // Every fourth round takes 2048, 4096, 8192 or 16384 as the block size; the others take any
      // 32-bit value, zero included.
      const std::uint32_t blockSize = round % 4 == 0 ? 2048u << (random() % 4) : static_cast<std::uint32_t>(random());
      for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>(blockSize >> (8 * i));
      // Every tenth round keeps only a random, shorter part of the header, which reaches the
      // cut-short paths.
      bytes = header.substr(0, round % 10 == 0 ? random() % kCisoHeaderSize : kCisoHeaderSize) + bytes;
    }
    writeFile(folder / "random.img", bytes);
    DiscImageInfo info;
    DiscHeader header;
    std::string error;
    // Either outcome is allowed, but a refusal must carry a sentence and an accepted image a
    // description.
    if (!openDiscImage(folder / "random.img", info, error)) EXPECT_FALSE(error.empty());
    else EXPECT_FALSE(describeDiscImage(info).empty());
    if (!readDiscHeader(folder / "random.img", header, error)) EXPECT_FALSE(error.empty());
    else EXPECT_EQ(header.gameId.size(), 6u);
  }
}

}  // namespace
}  // namespace tovrik::launcher
