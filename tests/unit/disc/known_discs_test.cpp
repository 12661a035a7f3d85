/*
 * Tests for identifying and checking disc images. They cover the table of supported discs and its
 * exact match on id and revision, the error texts for unrecognised and non-GameCube images, and
 * the check on the header's magic words. They also cover how variant names are normalised and how
 * the game build is found. The rest covers the whole-image digest check: its progress, its
 * cancellation, its refusal of CISO and NKit images, and its open and read errors. discBytes and
 * headerWith build images in memory, which the tests write into a TempFolder and pass to
 * verifyDiscImage or checkDiscStructure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/build_settings.h"
#include "disc/ciso_stream.h"
#include "disc/known_discs.h"
#include "disc/sha256.h"
#include "platform/interrupt.h"
#include "support/sparse_file.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// Builds an image of `size` bytes: the id from offset 0, the revision at byte 7, then from offset
// 8 the pattern i * 7 + i / 1000 cut to a byte (i = 1000 gives 7001 mod 256 = 89), so the data is
// not all zeros. `size` must be at least 8 and at least the id's length.
std::string discBytes(const std::string& id, char revision, std::size_t size) {
  std::string bytes(size, '\0');
  std::memcpy(bytes.data(), id.data(), id.size());
  // With a six-byte id, byte 6 stays zero.
  bytes[7] = revision;
  for (std::size_t i = 8; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 1000);
  return bytes;
}

// Computes the digest independently of verifyDiscImage, to build the "Found:" line the mismatch
// text must carry.
std::string digestText(const std::string& bytes) {
  Sha256 context;
  sha256Init(context);
  sha256Update(context, bytes.data(), bytes.size());
  return sha256Hex(sha256Final(context));
}

// Row order matters below: unknown discs are compared with the first row, and the supported-disc
// list follows this order.
TEST(KnownDiscs, TableAndMatching) {
  ASSERT_EQ(knownDiscs().size(), 2u);
  EXPECT_EQ(knownDiscs()[0].referenceDigest, build::referenceSha256Usa);
  EXPECT_EQ(knownDiscs()[1].referenceDigest, build::referenceSha256Pal);

  struct Case {
    std::string id;
    unsigned revision;
    const char* variant;  // nullptr: no match
  };
  // A match needs both id and revision. A five-byte id, the id with a trailing NUL (seven bytes)
  // and the lowercase id all miss, so the id is compared byte for byte, length included.
  const Case cases[] = {
      {"GTVE01", 1, "corvel"},   {"GTVP01", 0, "corvel-pal"}, {"GTVE01", 0, nullptr},
      {"GTVP01", 1, nullptr},    {"GTVE0", 1, nullptr},       {std::string("GTVE01\0", 7), 1, nullptr},
      {"gtve01", 1, nullptr},
  };
  for (const Case& test : cases) {
    // findKnownDisc gives a pointer into the table, or nullptr for no match.
    const KnownDisc* disc = findKnownDisc({test.id, test.revision});
    if (test.variant == nullptr) {
      EXPECT_EQ(disc, nullptr) << test.id << " " << test.revision;
    } else {
      // ASSERT stops this test before the dereference below if the lookup found nothing.
      ASSERT_NE(disc, nullptr) << test.id;
      EXPECT_EQ(disc->variant, test.variant);
    }
  }
}

TEST(KnownDiscs, UnrecognisedDiscListsBothSupportedDiscs) {
  std::string error;
  // On a miss, identifyDisc fills `error` with the id and revision, then one line per table row:
  // name, id and revision.
  EXPECT_TRUE(identifyDisc({"GTVE01", 1}, error));
  EXPECT_FALSE(identifyDisc({"GTVE01", 0}, error));
  EXPECT_EQ(error,
            "Unrecognised disc: GTVE01, revision 0.\n\nSupported discs:\n"
            "  - Tovrik USA Rev. 1 (GTVE01, revision 1)\n"
            "  - Tovrik Europa (En, Fr, De, Es, It) (GTVP01, revision 0)");
}

TEST(KnownDiscs, UnrecognisedDiscShowsPrintableCharactersOnly) {
  std::string error;
  EXPECT_FALSE(identifyDisc({std::string("\x01G\x7FT\n\xE9", 6), 3}, error));
  EXPECT_EQ(error.substr(0, error.find('\n')), "Unrecognised disc: ?G?T??, revision 3.");
  // identifyDisc's error is exactly unrecognisedDiscMessage for the same id and revision.
  EXPECT_EQ(error, unrecognisedDiscMessage({std::string("\x01G\x7FT\n\xE9", 6), 3}));
  // notGameCubeDiscMessage puts its reason where the id and revision would go and appends the same
  // list of supported discs.
  EXPECT_EQ(notGameCubeDiscMessage("this image holds a Wii disc."),
            "Unrecognised disc: this image holds a Wii disc.\n\nSupported discs:\n"
            "  - Tovrik USA Rev. 1 (GTVE01, revision 1)\n"
            "  - Tovrik Europa (En, Fr, De, Es, It) (GTVP01, revision 0)");
}

// The first 0x20 bytes of a disc header with the given magic words.
std::string headerWith(const std::string& id, bool gameCube, bool wii) {
  // Revision 1 sits at byte 7, so the refusals below report revision 1. Bytes 0x18 to 0x1F are
  // cleared because discBytes' pattern would otherwise fill them; only the words asked for are
  // then present.
  std::string bytes = discBytes(id, 1, 0x20);
  std::memset(bytes.data() + 0x18, 0, 8);
  // The Wii word goes at 0x18 and the GameCube word at 0x1C; the latter ends at 0x20, which is why
  // 0x1F bytes are too small.
  if (wii) std::memcpy(bytes.data() + 0x18, "\x5D\x1C\x9E\xA3", 4);
  if (gameCube) std::memcpy(bytes.data() + 0x1C, "\xC2\x33\x9F\x3D", 4);
  return bytes;
}

TEST(KnownDiscs, GameCubeHeaderNeedsItsMagicWordAndNotTheWiiOne) {
  struct Case {
    std::string bytes;
    std::string error;  // empty: a GameCube header
  };
  const std::string tooSmall = "That file is too small to be a GameCube disc.";
  // A header is accepted with the GameCube word and without the Wii word; the id is not judged
  // here. Every refusal for the words reads as an unrecognised disc with the header's id and
  // revision.
  const Case cases[] = {
      {headerWith("GTVE01", true, false), ""},
      {headerWith("GZLE01", true, false), ""},  // any GameCube disc; identification comes later
      {headerWith("RSPE01", false, true), unrecognisedDiscMessage({"RSPE01", 1})},
      {headerWith("GTVE01", true, true), unrecognisedDiscMessage({"GTVE01", 1})},
      {headerWith("GTVE01", false, false), unrecognisedDiscMessage({"GTVE01", 1})},
      {headerWith("GTVE01", true, false).substr(0, 0x1F), tooSmall},
  };
  for (const Case& test : cases) {
    std::string error;
    const auto* data = reinterpret_cast<const unsigned char*>(test.bytes.data());
    // The header check takes raw bytes, so the string is viewed as a span of unsigned char.
    const bool accepted = checkGameCubeHeader(std::span<const unsigned char>(data, test.bytes.size()), error);
    // The error is streamed so that a wrongly refused header shows why.
    EXPECT_EQ(accepted, test.error.empty()) << error;
    if (!accepted) {
      EXPECT_EQ(error, test.error);
    }
  }
}

TEST(KnownDiscs, RegionCheckNames) {
  struct Case {
    const char* given;
    const char* normalized;
  };
  // normalizeVariant trims spaces, tabs, CR and LF from both ends and removes one trailing ".exe"
  // in any case, keeping the rest's case. "game.exe.exe" keeps one ".exe", and an empty result (""
  // or " .exe ") falls back to "corvel".
  const Case cases[] = {
      {"corvel", "corvel"},  {" Corvel-PAL.EXE \t\r\n", "Corvel-PAL"}, {"", "corvel"}, {" .exe ", "corvel"},
      {"game.exe.exe", "game.exe"}, {"corvel-pal", "corvel-pal"},
  };
  for (const Case& test : cases) EXPECT_EQ(normalizeVariant(test.given), test.normalized) << test.given;
  // The name is normalised, then ".exe" and the suffix are appended: "corvel-pal.exe" becomes
  // "corvel-pal", then "corvel-pal.exe.real".
  EXPECT_EQ(gameExecutableName("corvel-pal.exe", ".real"), "corvel-pal.exe.real");
  EXPECT_EQ(gameExecutableName("", ""), "corvel.exe");

  // The PAL variant gets its own text, naming the European disc, the package version and the
  // missing file. Other variants get the general text.
  EXPECT_EQ(missingGameMessage("corvel-pal"),
            "This is the European disc. This Project Vantrel package (0.3.0) only has the game for Tovrik USA Rev. 1, "
            "so it cannot install this disc (it needs corvel-pal.exe).");
  EXPECT_EQ(missingGameMessage("corvel"),
            "This disc needs corvel.exe, but the package does not include it. Use a complete Project Vantrel package.");
}

TEST(KnownDiscs, GameSourcePath) {
  TempFolder folder;
  writeFile(folder / "corvel-pal.exe.real", "pal");
  std::filesystem::create_directory(folder / "corvel-pal.exe");  // a folder is not a game build
  // With the ".real" suffix, the regular file is found and returned.
  EXPECT_EQ(gameSourcePath(folder.path(), "corvel-pal", ".real"), folder / "corvel-pal.exe.real");
  // With no suffix, the candidate corvel-pal.exe is a folder, so an empty path comes back.
  EXPECT_EQ(gameSourcePath(folder.path(), "corvel-pal", ""), std::filesystem::path());
  // The default build's path comes back whether the file exists or not.
  EXPECT_EQ(gameSourcePath(folder.path(), " corvel.EXE", ""), folder / "corvel.exe");
  EXPECT_EQ(gameSourcePath(folder.path(), "", ".real"), folder / "corvel.exe.real");
}

TEST(VerifyDiscImage, MismatchTextLinesUpBothDigests) {
  TempFolder folder;
  struct Case {
    std::string id;
    char revision;
    const char* name;
    std::string expected;
  };
  // ABCD99 is in no row, yet it is compared with the first row's digest and named after that disc.
  const Case cases[] = {
      {"GTVE01", 1, "Tovrik USA Rev. 1", build::referenceSha256Usa},
      {"GTVP01", 0, "Tovrik Europa (En, Fr, De, Es, It)", build::referenceSha256Pal},
      {"ABCD99", 3, "Tovrik USA Rev. 1", build::referenceSha256Usa},  // unknown discs meet the first row
  };
  for (const Case& test : cases) {
    // A build without this row's digest gives the no-reference text instead of the mismatch text.
    if (test.expected.empty()) continue;  // a build without this digest: see the test below
    // The patterned 5000 bytes cannot match the digest of a full disc dump, so every case reaches
    // the mismatch text.
    const std::string bytes = discBytes(test.id, test.revision, 5000);
    writeFile(folder / "disc.iso", bytes);
    std::string error;
    EXPECT_FALSE(verifyDiscImage(folder / "disc.iso", error));
    // "Expected: " and "Found:    " are both ten characters: the digests start in one column.
    const std::string found = digestText(bytes);
    EXPECT_EQ(error, "This image does not match an intact dump of " + std::string(test.name) +
                         ".\nExpected: " + test.expected + "\nFound:    " + found +
                         "\n\nThe likeliest cause is a copy that was damaged in transit. Copy the file again from "
                         "the original and check the hash before installing. If you are sure your dump is good and "
                         "simply differs from the reference one, --skip-verify skips this check.");
  }
}

// Progress is the bytes done times 100 over the total, rounded down, sent at the end of each 1 MiB
// piece and only when the value changes.
TEST(VerifyDiscImage, ProgressOncePerPercent) {
  TempFolder folder;
  // 3.5 MiB: pieces end at 1, 2, 3 and 3.5 MiB.
  writeFile(folder / "small.iso", discBytes("GTVE01", 1, 3670016));
  std::vector<unsigned> reported;
  std::string error;
  // For 3670016 bytes: 1048576 * 100 / 3670016 = 28.57 gives 28, 2 MiB gives 57, 3 MiB gives 85,
  // and the last half piece gives 100.
  verifyDiscImage(folder / "small.iso", error, [&](unsigned percent) { reported.push_back(percent); });
  EXPECT_EQ(reported, (std::vector<unsigned>{28, 57, 85, 100}));

  // 250 pieces: most percentages are reached twice or three times but reported once.
  writeFile(folder / "large.iso", discBytes("GTVE01", 1, 16));
  // A sparse 250 MiB file whose pieces each add 0.4 %: the first reports 0, and later repeats such
  // as 0.4 and 0.8 are dropped, leaving 0 to 100 once each.
  std::filesystem::resize_file(folder / "large.iso", 250ull * 1048576);
  reported.clear();
  verifyDiscImage(folder / "large.iso", error, [&](unsigned percent) { reported.push_back(percent); });
  std::vector<unsigned> everyPercent;
  for (unsigned p = 0; p <= 100; ++p) everyPercent.push_back(p);
  EXPECT_EQ(reported, everyPercent);
}

TEST(VerifyDiscImage, FileThatShrinksWhileReadIsAReadError) {
  TempFolder folder;
  const auto path = folder / "shrinking.iso";
  writeFile(path, discBytes("GTVE01", 1, 3 * 1048576));
  std::string error;
  bool shrunk = false;
  EXPECT_FALSE(verifyDiscImage(path, error, [&](unsigned) {
    // The first progress call comes after the first 1 MiB piece and cuts the file to 1.5 MiB, so
    // the second piece finds only 0.5 MiB. `shrunk` limits the cut to one.
    if (!shrunk) std::filesystem::resize_file(path, 1048576 + 1048576 / 2);
    shrunk = true;
  }));
  // The short read is reported as a read error, not as a digest mismatch.
  EXPECT_EQ(error,
            "Could not read the whole image: it may be damaged, or the drive it is on is returning read errors.");
}

TEST(VerifyDiscImage, CisoAndNkitImagesAreRefusedWithoutReadingData) {
  TempFolder folder;
  // The CISO header begins "CISO"; the block size is little-endian from byte 4, so byte 5 = 0x80
  // gives 0x8000 = 32768. Byte 8 = 1 marks the first block as stored.
  std::string ciso(kCisoHeaderSize, '\0');
  std::memcpy(ciso.data(), "CISO", 4);
  ciso[5] = static_cast<char>(0x80);  // 32768-byte blocks
  ciso[8] = 1;
  // The CISO file is the header followed by block 0's data.
  writeFile(folder / "disc.ciso", ciso + discBytes("GTVE01", 1, 32768));
  // A very large file: reading it would take long and would report progress at once.
  tovrik::testing::setFileSize(folder / "disc.ciso", 64ull << 30);

  std::string nkit = discBytes("GTVE01", 1, 4096);
  // "NKIT" at offset 512 of an otherwise plain image marks it as an NKit image.
  std::memcpy(nkit.data() + 512, "NKIT", 4);
  writeFile(folder / "nkit.iso", nkit);

  struct Case {
    const char* name;
    const char* description;
  };
  // The refusal describes the image: for CISO, the stored and total block counts and the block
  // size in KiB.
  const Case cases[] = {{"disc.ciso", "CISO image, 1 of 1 blocks of 32 KiB stored"}, {"nkit.iso", "ISO image (NKit)"}};
  for (const Case& test : cases) {
    bool progressed = false;
    std::string error;
    EXPECT_FALSE(verifyDiscImage(folder / test.name, error, [&](unsigned) { progressed = true; }));
    EXPECT_EQ(error, "This is a " + std::string(test.description) +
                         ". CISO and NKit images are made by removing the disc's padding, so they can never match "
                         "the reference dump's hash.");
    // No progress means the image was refused before any of its data was hashed.
    EXPECT_FALSE(progressed);
  }
}

// A build that lacks a disc's reference digest must not call every dump of that disc damaged:
// the install flow checks such a disc by its structure, and the digest check refuses to judge.
TEST(VerifyDiscImage, ARowWithoutADigestIsNeverCalledAMismatch) {
  TempFolder folder;
  int rowsWithoutDigest = 0;
  for (const KnownDisc& disc : knownDiscs()) {
    // Rows that have a digest are skipped. For a row without one, verifyDiscImage still returns
    // false, but with the no-reference text; noReferenceNote is the matching text for the
    // structure-check path.
    if (!disc.referenceDigest.empty()) continue;
    ++rowsWithoutDigest;
    writeFile(folder / "disc.iso", discBytes(disc.gameId, static_cast<char>(disc.revision), 5000));
    std::string error;
    EXPECT_FALSE(verifyDiscImage(folder / "disc.iso", error));
    EXPECT_EQ(error, "This launcher has no reference checksum for " + disc.name +
                         ", so it cannot compare the image with an intact dump.");
    EXPECT_EQ(noReferenceNote(disc), "This launcher has no reference checksum for " + disc.name +
                                         ", so it checked the disc's structure instead and verifies every file it "
                                         "extracts.");
  }
  // When every row has a digest, the loop checks nothing, so the test reports a skip rather than a
  // pass.
  if (rowsWithoutDigest == 0) GTEST_SKIP() << "this build has a reference digest for every disc";
}

TEST(VerifyDiscImage, StopsWhenAnInterruptIsRequested) {
  TempFolder folder;
  writeFile(folder / "disc.iso", discBytes("GTVE01", 1, 3 * 1048576));
  std::vector<unsigned> reported;
  std::string error;
  const bool verified = verifyDiscImage(folder / "disc.iso", error, [&](unsigned percent) {
    reported.push_back(percent);
    requestInterrupt();  // as the window's close does while the check reports progress
  });
  // The request is cleared before the expectations, so tests after this one start without a
  // pending interrupt.
  clearInterrupt();
  EXPECT_FALSE(verified);
  EXPECT_EQ(error, "The check of the disc image was cancelled.");
  // 3 MiB in 1 MiB pieces: the first piece gives 1048576 * 100 / 3145728 = 33.3, reported as 33,
  // and no piece follows the request.
  EXPECT_EQ(reported, std::vector<unsigned>{33});  // stopped after the first piece
}

TEST(CheckDiscStructure, ReadsTheHeaderThroughTheDiscReader) {
  TempFolder folder;
  // Despite its name, `usa` holds a GTVP01 header followed by 4096 zero bytes.
  const std::string usa = headerWith("GTVP01", true, false) + std::string(4096, '\0');
  writeFile(folder / "plain.iso", usa);
  writeFile(folder / "wii.iso", headerWith("RSPP01", false, true) + std::string(4096, '\0'));
  writeFile(folder / "tiny.iso", usa.substr(0, 0x10));
  std::string ciso(kCisoHeaderSize, '\0');
  std::memcpy(ciso.data(), "CISO", 4);
  ciso[5] = static_cast<char>(0x80);  // 32768-byte blocks
  ciso[8] = 1;
  // The CISO file stores that same image as block 0, padded to 32768 bytes, so the header is read
  // through the block map and passes like the plain file.
  writeFile(folder / "disc.ciso", ciso + usa + std::string(32768 - usa.size(), '\0'));

  std::string error;
  EXPECT_TRUE(checkDiscStructure(folder / "plain.iso", error)) << error;
  EXPECT_TRUE(checkDiscStructure(folder / "disc.ciso", error)) << error;
  EXPECT_FALSE(checkDiscStructure(folder / "wii.iso", error));
  // The Wii image's refusal names its id and revision 1.
  EXPECT_EQ(error, unrecognisedDiscMessage({"RSPP01", 1}));
  // Sixteen bytes cannot hold the 0x20-byte header.
  EXPECT_FALSE(checkDiscStructure(folder / "tiny.iso", error));
  EXPECT_EQ(error, "That file is too small to be a GameCube disc.");
  EXPECT_FALSE(checkDiscStructure(folder / "missing.iso", error));
  // rfind with position 0 tests for a prefix; the system's reason follows it.
  EXPECT_EQ(error.rfind("Could not open the disc image: ", 0), 0u) << error;
}

TEST(VerifyDiscImage, OpenErrorsStand) {
  TempFolder folder;
  std::string error;
  EXPECT_FALSE(verifyDiscImage(folder / "missing.iso", error));
  EXPECT_EQ(error.rfind("Could not open the disc image: ", 0), 0u) << error;
  writeFile(folder / "empty.iso", "");
  // An empty file has its own message, distinct from an open failure.
  EXPECT_FALSE(verifyDiscImage(folder / "empty.iso", error));
  EXPECT_EQ(error, "The disc image is empty.");
}

}  // namespace
}  // namespace tovrik::launcher
