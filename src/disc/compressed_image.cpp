/*
 * Inspects an image's first bytes before it goes to the outside converter, refusing files whose
 * contents don't match their RVZ, WIA or GCZ extension, and discs that aren't supported GameCube
 * discs. checkBeforeConversion reads one fixed-size head and picks the container from its magic
 * with containerOf. It then hands off to checkWia, which serves both WIA and RVZ, or to checkGcz.
 * Both end in checkDiscHeader whenever a plainly stored disc header is available. kContainers ties
 * each container to its extension and wording, and factsOf looks an entry up. Nothing is
 * decompressed, so a GCZ whose first block is compressed passes on its sub-type alone.
 */
#include "disc/compressed_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "common/status.h"
#include "common/text.h"
#include "disc/image_file.h"
#include "disc/known_discs.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

enum class Container { Plain, Ciso, Wia, Rvz, Gcz };

struct ContainerFacts {
  Container container;
  const char* extension;  // the one its files are named with
  const char* name;       // as it appears in a sentence: "This RVZ image ..."
  const char* withArticle;
};

// factsOf falls back to the first entry when no entry matches.
constexpr ContainerFacts kContainers[] = {
    {Container::Plain, ".iso", "plain", "a plain disc image"},
    {Container::Ciso, ".ciso", "CISO", "a CISO image"},
    {Container::Wia, ".wia", "WIA", "a WIA image"},
    {Container::Rvz, ".rvz", "RVZ", "an RVZ image"},
    {Container::Gcz, ".gcz", "GCZ", "a GCZ image"},
};

const ContainerFacts& factsOf(Container container) {
  for (const ContainerFacts& facts : kContainers) {
    if (facts.container == container) return facts;
  }
  return kContainers[0];
}

// WIA and RVZ: the disc type word and the plainly stored start of the disc.
constexpr std::size_t kWiaDiscTypeOffset = 0x48;
constexpr std::size_t kWiaDiscHeaderOffset = 0x58;
constexpr std::size_t kWiaDiscHeaderSize = 0x80;
constexpr std::uint32_t kWiaGameCubeDisc = 1;
constexpr std::uint32_t kWiaWiiDisc = 2;

// GCZ: the fixed header, then the block offsets and checksums.
constexpr std::uint32_t kGczMagic = 0xB10BC001;
constexpr std::size_t kGczHeaderSize = 0x20;
constexpr std::uint32_t kGczGameCubeDisc = 0;
constexpr std::uint32_t kGczWiiDisc = 1;
constexpr std::uint64_t kGczStoredPlainly = std::uint64_t{1} << 63;

// What the checks need from the file's start: the WIA/RVZ head with its disc header.
constexpr std::size_t kHeadSize = kWiaDiscHeaderOffset + kWiaDiscHeaderSize;

// Enough of a disc header for its id, revision and magic words.
constexpr std::size_t kDiscHeaderBytes = kGameCubeMagicOffset + 4;

// WIA and RVZ store their integers most significant byte first, and the disc's magic words are
// read the same way.
std::uint32_t bigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

// Reads count bytes with the least significant first, walking down from the last byte. For bytes
// 01 C0 0B B1 and a count of 4, the value is 0xB10BC001.
std::uint64_t littleEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// A head shorter than four bytes can carry no magic and counts as plain. The GCZ magic is compared
// as a little-endian number, the others byte by byte.
Container containerOf(const std::vector<unsigned char>& head) {
  if (head.size() < 4) return Container::Plain;
  if (std::memcmp(head.data(), "CISO", 4) == 0) return Container::Ciso;
  if (std::memcmp(head.data(), "WIA\x01", 4) == 0) return Container::Wia;
  if (std::memcmp(head.data(), "RVZ\x01", 4) == 0) return Container::Rvz;
  if (littleEndian(head.data(), 4) == kGczMagic) return Container::Gcz;
  return Container::Plain;
}

// A disc header read plainly: a GameCube disc, and one of the supported ones.
bool checkDiscHeader(std::span<const unsigned char> header, std::string& error) {
  // After the header check, the first six bytes are taken as the game id and byte 7 as the
  // revision, and identifyDisc decides whether that pair is supported.
  if (!checkGameCubeHeader(header, error)) return false;
  DiscHeader read;
  read.gameId.assign(reinterpret_cast<const char*>(header.data()), 6);
  read.revision = header[7];
  return identifyDisc(read, error);
}

bool cutShort(const ContainerFacts& facts, std::string& error) {
  return fail(error, std::string("This ") + facts.name + " image is cut short: its header is incomplete.");
}

bool checkWia(const ContainerFacts& facts, const std::vector<unsigned char>& head, std::string& error) {
  // kHeadSize reaches the end of the disc header copy, so a shorter head is refused here before
  // subspan could go out of range.
  if (head.size() < kHeadSize) return cutShort(facts, error);
  // The disc header is checked before the disc type word, so a header failure is reported even
  // when the type word says Wii.
  if (!checkDiscHeader(std::span<const unsigned char>(head).subspan(kWiaDiscHeaderOffset, kWiaDiscHeaderSize),
                       error)) {
    return false;
  }
  const std::uint32_t discType = bigEndian32(head.data() + kWiaDiscTypeOffset);
  if (discType == kWiaWiiDisc) {
    return fail(error, notGameCubeDiscMessage(std::string("this ") + facts.name +
                                              " image holds a Wii disc, not a GameCube disc."));
  }
  if (discType != kWiaGameCubeDisc) {
    return fail(error, notGameCubeDiscMessage(std::string("this ") + facts.name +
                                              " image does not say that it holds a GameCube disc."));
  }
  return true;
}

bool checkGcz(const InputFile& file, const std::vector<unsigned char>& head, std::string& error) {
  const ContainerFacts& facts = factsOf(Container::Gcz);
  // Requires the fixed header plus the eight bytes of block 0's offset.
  if (head.size() < kGczHeaderSize + 8) return cutShort(facts, error);
  const auto subType = static_cast<std::uint32_t>(littleEndian(head.data() + 4, 4));
  if (subType == kGczWiiDisc) {
    return fail(error, notGameCubeDiscMessage("this GCZ image holds a Wii disc, not a GameCube disc."));
  }
  if (subType != kGczGameCubeDisc) {
    return fail(error, notGameCubeDiscMessage("this GCZ image does not say that it holds a GameCube disc."));
  }
  // Block 0 holds the disc header; only a block stored without compression can be read here.
  const std::uint64_t blocks = littleEndian(head.data() + 0x1C, 4);
  const std::uint64_t firstBlock = littleEndian(head.data() + kGczHeaderSize, 8);
  // With no blocks, or a compressed block 0, nothing more is readable without decoding, so the
  // image passes on its sub-type alone.
  if (blocks == 0 || (firstBlock & kGczStoredPlainly) == 0) return true;
  // The data starts after n eight-byte offsets and n four-byte checksums. With 10 blocks, it
  // starts at 0x20 + 120 = 152.
  const std::uint64_t dataStart = kGczHeaderSize + 12 * blocks;
  unsigned char header[kDiscHeaderBytes] = {};
  std::size_t got = 0;
  std::error_code ignored;
  if (!file.readAt(dataStart + (firstBlock & ~kGczStoredPlainly), header, sizeof header, got, ignored) ||
      got != sizeof header) {
    return fail(error, "This GCZ image is cut short: it ends before the disc's header.");
  }
  return checkDiscHeader(header, error);
}

}  // namespace

// Only names of the converted containers are checked. Plain and CISO extensions, and unknown ones,
// pass untouched.
bool checkBeforeConversion(const fs::path& image, std::string& error) {
  const std::string extension = asciiLower(pathText(image.extension()));
  const ContainerFacts* promised = nullptr;
  for (const ContainerFacts& facts : kContainers) {
    if (facts.container != Container::Plain && facts.container != Container::Ciso && extension == facts.extension) {
      promised = &facts;
    }
  }
  if (promised == nullptr) return true;

  InputFile file;
  if (!openImageFile(image, file, error)) return false;
  // One read of kHeadSize bytes serves every container. A shorter file keeps what arrived, and
  // each check decides whether that is enough.
  std::vector<unsigned char> head(kHeadSize);
  std::size_t got = 0;
  std::error_code reason;
  if (!file.readAt(0, head.data(), head.size(), got, reason)) {
    return fail(error, "Could not read the disc image: " + withoutFullStop(fileProblemText(reason)) + ".");
  }
  head.resize(got);
  if (head.empty()) return fail(error, "The disc image is empty.");

  const Container found = containerOf(head);
  if (found == Container::Plain) {
    // A disc header at the very start: a plain image under a compressed image's name. A Wii disc
    // named like this is what makes the converter spin, so it is told apart here.
    if (head.size() >= kDiscHeaderBytes) {
      const bool wii = bigEndian32(head.data() + kWiiMagicOffset) == kWiiMagic;
      const bool gameCube = bigEndian32(head.data() + kGameCubeMagicOffset) == kGameCubeMagic;
      if (wii || gameCube) {
        // A header that checkGameCubeHeader rejects is reported with its own message, and only an
        // accepted one gets the rename advice.
        if (!checkGameCubeHeader(head, error)) return false;
        return fail(error, std::string("This file is named as ") + promised->withArticle +
                               " but holds a plain disc image. Rename it to end in .iso and choose it again.");
      }
    }
    return fail(error, std::string("This file is not ") + promised->withArticle +
                           ": it does not start with that format's signature. It may be damaged, or not a disc "
                           "image at all.");
  }
  // The file holds another container than its name says, so the message names the real one and its
  // extension. For example, a .rvz that holds WIA is told to end in .wia.
  if (found != promised->container) {
    const ContainerFacts& actual = factsOf(found);
    return fail(error, std::string("This file is named as ") + promised->withArticle + " but holds " +
                           actual.withArticle + ". Rename it to end in " + actual.extension +
                           " and choose it again.");
  }
  if (found == Container::Gcz) return checkGcz(file, head, error);
  // Here found equals the promised container and is either WIA or RVZ.
  return checkWia(*promised, head, error);
}

}  // namespace tovrik::launcher
