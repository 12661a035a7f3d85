// The disc reader, identification and verification on images written by the project's
// sample-disc generator, as the tests of later stages and the README's demo use them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "common/build_settings.h"
#include "disc/disc_image.h"
#include "disc/known_discs.h"
#include "disc/sha256.h"
#include "platform/process.h"
#include "support/installed_package.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::RunRequest;
using tovrik::testing::runProgram;
using tovrik::testing::TempFolder;

// The SHA-256 of what `sample-disc OUTPUT` writes with no options. It is also the development
// default of the build setting VANTREL_REFERENCE_SHA256_USA, so that a development build's
// reference check passes on the sample disc; a release build sets the real dump's digest.
constexpr const char* kSampleUsaDigest = "207fc7609d679c150a0ad7120fac387438288790e0517f9ba8debf8bfeb7fb53";

// Writes a sample disc under the test's temporary folder, passing the generator's options through
// unchanged.
std::filesystem::path makeDisc(const TempFolder& folder, const std::string& name,
                               const std::vector<std::string>& options = {}) {
  return tovrik::testing::makeSampleDisc(folder / name, options);
}

// Reads the whole file into memory and hashes it in a single update, returning the digest as hex
// text, the same form as kSampleUsaDigest.
std::string fileDigest(const std::filesystem::path& path) {
  const std::string bytes = readFile(path);
  Sha256 context;
  sha256Init(context);
  sha256Update(context, bytes.data(), bytes.size());
  return sha256Hex(sha256Final(context));
}

// The common reflected CRC-32, computed bit by bit: starts at all ones, uses polynomial
// 0xEDB88320, and inverts the result; it gives the plain image's CRC to compare with the one an
// NKit record stores.
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// Reads count bytes at offset through openDiscStream, which shows a CISO as the flat disc; the
// result is trimmed to what was actually read, so a read past the disc's end gives a shorter
// string.
std::string readFlat(const std::filesystem::path& path, std::uint64_t offset, std::size_t count) {
  std::uint64_t size = 0;
  std::string error;
  auto disc = openDiscStream(path, size, error);
  // EXPECT rather than ASSERT because the function returns a value; on failure the empty result
  // also makes the caller's comparison fail.
  EXPECT_NE(disc, nullptr) << error;
  if (!disc) return {};
  std::string bytes(count, '\x55');
  disc->seekg(static_cast<std::streamoff>(offset));
  disc->read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(disc->gcount()));
  return bytes;
}

TEST(SampleDisc, DefaultUsaDiscIsDeterministicAndPassesTheDevelopmentReferenceCheck) {
  TempFolder folder;
  const auto first = makeDisc(folder, "first.iso");
  const auto second = makeDisc(folder, "second.iso");
  // Two separate runs of the generator must give identical bytes, or no fixed digest could
  // describe its output.
  EXPECT_EQ(readFile(first), readFile(second));
  EXPECT_EQ(fileDigest(first), kSampleUsaDigest)
      << "The generator's default output changed: update kSampleUsaDigest and the default of "
         "VANTREL_REFERENCE_SHA256_USA in CMakeLists.txt together.";

  DiscHeader header;
  std::string error;
  ASSERT_TRUE(readDiscHeader(first, header, error)) << error;
  EXPECT_TRUE(identifyDisc(header, error)) << error;
  EXPECT_EQ(findKnownDisc(header)->variant, "corvel");

  // A release build carries another reference digest, which the sample disc cannot match, so the
  // verification part is skipped there.
  if (std::string(build::referenceSha256Usa) != kSampleUsaDigest) {
    GTEST_SKIP() << "built with a release reference digest, which the sample disc cannot match";
  }
  std::vector<unsigned> percents;
  // The callback collects every progress percentage; the last one reported must be 100.
  EXPECT_TRUE(verifyDiscImage(first, error, [&](unsigned percent) { percents.push_back(percent); })) << error;
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100u);
}

TEST(SampleDisc, EuropeanAndUnknownDiscs) {
  TempFolder folder;
  DiscHeader header;
  std::string error;
  ASSERT_TRUE(readDiscHeader(makeDisc(folder, "pal.iso", {"--region", "pal"}), header, error)) << error;
  ASSERT_NE(findKnownDisc(header), nullptr);
  EXPECT_EQ(findKnownDisc(header)->variant, "corvel-pal");

  ASSERT_TRUE(readDiscHeader(makeDisc(folder, "rev0.iso", {"--revision", "0"}), header, error)) << error;
  EXPECT_FALSE(identifyDisc(header, error));
  // Only the first line of the error is compared, so lines the error adds after it may change
  // freely.
  EXPECT_EQ(error.substr(0, error.find('\n')), "Unrecognised disc: GTVE01, revision 0.");
}

TEST(SampleDisc, CisoFormsReadAsThePlainDisc) {
  TempFolder folder;
  const auto plain = makeDisc(folder, "plain.iso");
  const std::string plainBytes = readFile(plain);

  // The same disc stored in three block sizes must read back identically each time.
  for (const char* blockSize : {"2048", "32768", "65536"}) {
    const auto ciso = makeDisc(folder, std::string("disc-") + blockSize + ".ciso", {"--ciso", "--block-size", blockSize});
    DiscImageInfo info;
    std::string error;
    ASSERT_TRUE(openDiscImage(ciso, info, error)) << error;
    EXPECT_TRUE(info.isCiso);
    EXPECT_FALSE(info.isNkit);
    EXPECT_FALSE(info.cisoCutShort);
    // The flat disc size stays the same whatever the block size.
    EXPECT_EQ(info.discSize, 1459978240u);
    EXPECT_EQ(info.fileSize, info.requiredFileSize);
    EXPECT_EQ(describeDiscImage(info), "CISO image, " + std::to_string(info.storedBlocks) + " of " +
                                           std::to_string(info.mapBlocks) + " blocks of " +
                                           std::to_string(info.blockSize / 1024) + " KiB stored");
    EXPECT_EQ(readFlat(ciso, 0, plainBytes.size()), plainBytes) << blockSize;
    // Beyond the sample's own bytes, 1 MiB of the unstored remainder reads as zeros.
    EXPECT_EQ(readFlat(ciso, plainBytes.size(), 1 << 20), std::string(1 << 20, '\0')) << blockSize;
    // Asking for 100 bytes ten before the disc's end yields only those 10 zero bytes: reads stop
    // at the disc's end.
    EXPECT_EQ(readFlat(ciso, 1459978240 - 10, 100), std::string(10, '\0')) << blockSize;
  }
}

TEST(SampleDisc, NkitMarkerRecordAndCutShortImages) {
  TempFolder folder;
  const std::string plainCrc = [&] {
    char text[9];
    // Formats the CRC as eight uppercase hex digits, the form expected in nkitCrcText and in the
    // description.
    std::snprintf(text, sizeof text, "%08X", crc32(readFile(makeDisc(folder, "plain.iso"))));
    return std::string(text);
  }();

  DiscImageInfo info;
  std::string error;
  ASSERT_TRUE(openDiscImage(makeDisc(folder, "marker.iso", {"--nkit-marker"}), info, error)) << error;
  // An ISO carrying only the NKit marker is described as an NKit ISO.
  EXPECT_EQ(describeDiscImage(info), "ISO image (NKit)");

  ASSERT_TRUE(openDiscImage(makeDisc(folder, "record.ciso", {"--ciso", "--nkit-record"}), info, error)) << error;
  EXPECT_TRUE(info.isNkit);
  EXPECT_EQ(info.nkitCrcText, plainCrc);
  EXPECT_NE(describeDiscImage(info).find(" KiB stored, made from a dump with CRC32 " + plainCrc), std::string::npos);

  const auto cut = makeDisc(folder, "cut.ciso", {"--ciso", "--cut", "1000"});
  ASSERT_TRUE(openDiscImage(cut, info, error)) << error;
  EXPECT_TRUE(info.cisoCutShort);
  // The cut image is exactly the 1000 removed bytes short of the size its map requires.
  EXPECT_EQ(info.fileSize + 1000, info.requiredFileSize);
  const std::string description = describeDiscImage(info);
  // Compares only the part of the description from its ';' on, the part that reports the missing
  // bytes.
  EXPECT_EQ(description.substr(description.find(';')), "; INCOMPLETE: " + std::to_string(info.fileSize) + " of " +
                                                           std::to_string(info.requiredFileSize) + " bytes");
  // The missing tail of the last stored block reads as zeros.
  const std::uint64_t lastBlockEnd = static_cast<std::uint64_t>(info.mapBlocks) * info.blockSize;
  EXPECT_EQ(readFlat(cut, lastBlockEnd - 1000, 1000), std::string(1000, '\0'));
}

TEST(SampleDisc, BrokenImagesGetTheirMessages) {
  TempFolder folder;
  struct Case {
    const char* kind;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "The disc image is empty."},
      {"tiny", "That file is too small to be a GameCube disc."},
      {"ciso-bad-block-size", "This CISO image has an invalid block size (3000 bytes). The file is damaged or not a disc image."},
      {"ciso-no-data", "This CISO image holds no data."},
      {"ciso-header-cut", "This CISO image is cut short: its header is incomplete."},
  };
  // Each broken kind must fail both reading the header and verification with its exact message.
  for (const Case& test : cases) {
    const auto image = makeDisc(folder, std::string(test.kind) + ".img", {"--broken", test.kind});
    DiscHeader header;
    std::string error;
    EXPECT_FALSE(readDiscHeader(image, header, error)) << test.kind;
    EXPECT_EQ(error, test.message) << test.kind;
    // A 7-byte plain image opens; its check then fails on the digest instead.
    EXPECT_FALSE(verifyDiscImage(image, error)) << test.kind;
    // Only tiny fails verification with a message of another kind, so only its text is not
    // compared.
    if (std::string(test.kind) != "tiny") {
      EXPECT_EQ(error, test.message) << test.kind;
    }
  }
}

// Debian installs dolphin-tool in /usr/games, which is often not on PATH.
std::filesystem::path dolphinTool() {
  // The fixed Debian path is tried first, then a search of PATH; an empty path means the tool was
  // not found, and the test is skipped.
  const std::filesystem::path debian = "/usr/games/dolphin-tool";
  if (std::filesystem::is_regular_file(debian)) return debian;
  return findProgram("dolphin-tool");
}

// The conversion stage hands RVZ, WIA and GCZ images to dolphin-tool: it must take ours.
TEST(SampleDisc, DolphinToolConvertsTheImagesBothWaysPosix) {
  const auto tool = dolphinTool();
  if (tool.empty()) GTEST_SKIP() << "dolphin-tool is not installed (Debian package dolphin-emu)";
  TempFolder folder;
  // --file-size makes a small image, so each conversion stays quick.
  const auto plain = makeDisc(folder, "disc.iso", {"--file-size", "3000000"});
  struct Format {
    const char* name;
    std::vector<std::string> options;
  };
  // Each format gets its own block size and, for rvz and wia, a compression method and level.
  const Format formats[] = {
      {"rvz", {"-b", "131072", "-c", "zstd", "-l", "5"}},
      {"wia", {"-b", "2097152", "-c", "lzma", "-l", "5"}},
      {"gcz", {"-b", "32768"}},
  };
  for (const Format& format : formats) {
    const auto packed = folder / (std::string("disc.") + format.name);
    const auto back = folder / (std::string("back-") + format.name + ".iso");
    RunRequest request;
    request.program = tool;
    // The tool runs with a home folder inside the temporary folder, so it does not read or write
    // the user's own settings.
    request.environment = tovrik::testing::isolatedEnvironment(folder / "home");
    request.arguments = {"convert", "-i", plain.string(), "-o", packed.string(), "-f", format.name};
    request.arguments.insert(request.arguments.end(), format.options.begin(), format.options.end());
    auto result = runProgram(request);
    ASSERT_EQ(result.exitCode, 0) << format.name << ": " << result.out << result.err;
    request.arguments = {"convert", "-i", packed.string(), "-o", back.string(), "-f", "iso"};
    result = runProgram(request);
    ASSERT_EQ(result.exitCode, 0) << format.name << ": " << result.out << result.err;
    // The conversion and its way back must give the original bytes, compared by digest.
    EXPECT_EQ(fileDigest(back), fileDigest(plain)) << format.name;
  }
}

}  // namespace
}  // namespace tovrik::launcher
