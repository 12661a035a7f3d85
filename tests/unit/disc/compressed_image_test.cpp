// The look at an RVZ, WIA or GCZ image's first bytes before it may reach the converter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "disc/compressed_image.h"
#include "disc/known_discs.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using testing::TempFolder;
using testing::writeFile;

// Writes value as four bytes, most significant first, at offset.
void putBig32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Writes the low count bytes of value, least significant first, at offset.
void putLittle(std::string& bytes, std::size_t offset, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

enum class Magic { GameCube, Wii, None };

// The first 0x80 bytes of a disc: id, revision and one magic word.
std::string discHeader(const std::string& id, char revision, Magic magic) {
  // The id fills from byte 0 and the revision sits at byte 7; the GameCube and Wii magic words go
  // at different offsets, and Magic::None leaves both zero.
  std::string bytes(0x80, '\0');
  bytes.replace(0, id.size(), id);
  bytes[7] = revision;
  if (magic == Magic::GameCube) putBig32(bytes, 0x1C, 0xC2339F3D);
  if (magic == Magic::Wii) putBig32(bytes, 0x18, 0x5D1C9EA3);
  bytes.replace(0x20, 6, "Tovrik");
  return bytes;
}

// A GameCube header with id GTVE01 and revision 1; the cases below accept it, so it is a disc the
// launcher knows.
const std::string kUsa = discHeader("GTVE01", 1, Magic::GameCube);
const std::string kWiiDisc = discHeader("RSPE01", 0, Magic::Wii);

// A WIA or RVZ file head, the disc type and the disc's stored header, then some data.
std::string wiaImage(const char* magic, std::uint32_t discType, const std::string& header) {
  // A 0x58-byte head with the magic at 0 and the disc type, big-endian, at 0x48; the disc header
  // follows at 0x58, then 0x100 filler bytes.
  std::string bytes(0x58, '\0');
  bytes.replace(0, 4, magic, 4);
  putBig32(bytes, 0x48, discType);
  return bytes + header + std::string(0x100, '\x5A');
}

// A GCZ with two blocks of 0x8000 bytes; block 0 is stored plainly when `plainHeader` is given.
std::string gczImage(std::uint32_t subType, const std::string* plainHeader) {
  // 0x20 bytes of head, then 12 bytes for each of the two blocks; fields are little-endian, with
  // the magic at 0, the sub-type at 4, 0x10000 (two blocks of 0x8000) at 0x10, the block size at
  // 0x18 and the block count at 0x1C.
  std::string bytes(0x20 + 12 * 2, '\0');
  putLittle(bytes, 0, 0xB10BC001, 4);
  putLittle(bytes, 4, subType, 4);
  putLittle(bytes, 0x10, 0x10000, 8);
  putLittle(bytes, 0x18, 0x8000, 4);
  putLittle(bytes, 0x1C, 2, 4);
  // Block 0 starts 16 bytes into the data, after some other block's bytes.
  putLittle(bytes, 0x20, 16 | (plainHeader ? std::uint64_t{1} << 63 : 0), 8);
  bytes += std::string(16, '\x11');
  bytes += plainHeader ? *plainHeader : std::string(40, '\x78');
  return bytes;
}

// The message expected for a disc whose id and revision are not known.
std::string unrecognised(const std::string& id, unsigned revision) {
  return unrecognisedDiscMessage({id, revision});
}

TEST(CheckBeforeConversion, ReadsWhatEachContainerShowsWithoutDecoding) {
  // Plain disc images with room past their header, for checking names against contents.
  const std::string usaPlain = kUsa + std::string(0x200, '\0');
  const std::string wiiPlain = kWiiDisc + std::string(0x200, '\0');
  // The first 0x8000 bytes of a CISO file with only its magic set.
  std::string ciso(0x8000, '\0');
  ciso.replace(0, 4, "CISO");
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;  // empty: the image may be converted
  };
  // Each case's name supplies the extension, so the same bytes can be right under one name and
  // wrong under another. A known id without the GameCube magic word is unrecognised, a plain Wii
  // disc is reported as unrecognised rather than misnamed, and a GCZ whose block 0 is compressed
  // is accepted because its header cannot be read without decoding.
  const Case cases[] = {
      {"game.rvz", wiaImage("RVZ\x01", 1, kUsa), ""},
      {"game.WIA", wiaImage("WIA\x01", 1, kUsa), ""},
      {"wii.rvz", wiaImage("RVZ\x01", 2, kWiiDisc), unrecognised("RSPE01", 0)},
      {"said-wii.rvz", wiaImage("RVZ\x01", 2, kUsa),
       notGameCubeDiscMessage("this RVZ image holds a Wii disc, not a GameCube disc.")},
      {"odd-type.wia", wiaImage("WIA\x01", 7, kUsa),
       notGameCubeDiscMessage("this WIA image does not say that it holds a GameCube disc.")},
      {"other-game.rvz", wiaImage("RVZ\x01", 1, discHeader("GZLE01", 0, Magic::GameCube)),
       unrecognised("GZLE01", 0)},
      {"no-magic.rvz", wiaImage("RVZ\x01", 1, discHeader("GTVE01", 1, Magic::None)), unrecognised("GTVE01", 1)},
      {"short.rvz", wiaImage("RVZ\x01", 1, kUsa).substr(0, 0x60),
       "This RVZ image is cut short: its header is incomplete."},
      {"renamed.wia", wiaImage("RVZ\x01", 1, kUsa),
       "This file is named as a WIA image but holds an RVZ image. Rename it to end in .rvz and choose it again."},
      {"renamed.gcz", ciso,
       "This file is named as a GCZ image but holds a CISO image. Rename it to end in .ciso and choose it again."},
      // The case that made the converter spin: a Wii disc under a compressed image's name.
      {"wii-plain.gcz", wiiPlain, unrecognised("RSPE01", 0)},
      {"usa-plain.rvz", usaPlain,
       "This file is named as an RVZ image but holds a plain disc image. Rename it to end in .iso and choose it "
       "again."},
      {"notes.rvz", "These are my notes, not a disc image at all, as anyone can see.",
       "This file is not an RVZ image: it does not start with that format's signature. It may be damaged, or not a "
       "disc image at all."},
      {"empty.gcz", "", "The disc image is empty."},
      {"compressed-start.gcz", gczImage(0, nullptr), ""},
      {"plain-start.gcz", gczImage(0, &kUsa), ""},
      {"wii.gcz", gczImage(1, nullptr),
       notGameCubeDiscMessage("this GCZ image holds a Wii disc, not a GameCube disc.")},
      {"odd-type.gcz", gczImage(5, nullptr),
       notGameCubeDiscMessage("this GCZ image does not say that it holds a GameCube disc.")},
      {"plain-wii-start.gcz", gczImage(0, &kWiiDisc), unrecognised("RSPE01", 0)},
      {"cut-start.gcz", gczImage(0, &kUsa).substr(0, 0x20 + 24 + 16 + 8),
       "This GCZ image is cut short: it ends before the disc's header."},
      {"short.gcz", gczImage(0, nullptr).substr(0, 0x24), "This GCZ image is cut short: its header is incomplete."},
  };
  TempFolder folder;
  // All cases share one folder; each name is distinct, so no file overwrites another.
  for (const Case& test : cases) {
    writeFile(folder / test.name, test.bytes);
    std::string error;
    const bool accepted = checkBeforeConversion(folder / test.name, error);
    // Acceptance must match an empty expected error; the actual error is printed to explain a
    // mismatch.
    EXPECT_EQ(accepted, test.error.empty()) << test.name << ": " << error;
    if (!accepted) {
      EXPECT_EQ(error, test.error) << test.name;
    }
  }
}

TEST(CheckBeforeConversion, LeavesOtherFormsAndMissingFilesToTheirOwnChecks) {
  TempFolder folder;
  std::string error;
  // Images that are not converted are not looked at here.
  EXPECT_TRUE(checkBeforeConversion(folder / "absent.iso", error));
  EXPECT_TRUE(checkBeforeConversion(folder / "absent.ciso", error));
  EXPECT_FALSE(checkBeforeConversion(folder / "absent.rvz", error));
  EXPECT_EQ(error.rfind("Could not open the disc image: ", 0), 0u) << error;
  // A folder with a converted image's extension is refused as not a file.
  std::filesystem::create_directories(folder / "folder.wia");
  EXPECT_FALSE(checkBeforeConversion(folder / "folder.wia", error));
  EXPECT_EQ(error, "Could not open the disc image: it is not a file (a folder, a pipe or a device stands there).");
}

}  // namespace
}  // namespace tovrik::launcher
