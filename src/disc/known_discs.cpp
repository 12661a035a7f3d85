/*
 * Holds the table of supported discs and the checks built on it. These are matching a header to a
 * row, testing the GameCube and Wii magic words, hashing a whole plain image against the build's
 * reference digest, and the messages for unrecognised or missing discs. It also maps a variant
 * name to the game executable file it names. verifyDiscImage needs a plain, non-NKit image, while
 * checkDiscStructure reads the header through openDiscStream, so it accepts CISO images too.
 */
#include "disc/known_discs.h"

#include <algorithm>
#include <array>
#include <istream>
#include <memory>
#include <vector>

#include "common/build_settings.h"
#include "common/status.h"
#include "common/text.h"
#include "disc/image_file.h"
#include "disc/sha256.h"
#include "platform/interrupt.h"

namespace tovrik::launcher {
namespace {

// The hash reads the image in pieces of 1 MiB, so memory use stays the same whatever the image's
// size.
constexpr std::size_t kPieceSize = 1048576;

// Built once, on the first call; findKnownDisc hands out pointers into these rows, and they stay
// valid for the rest of the program.
const std::array<KnownDisc, 2>& table() {
  // The reference digests are settings of the build: a release passes the digests of intact
  // dumps; a development build uses the digest of the project's own sample disc.
  static const std::array<KnownDisc, 2> rows = {{
      {"GTVE01", 1, "Tovrik USA Rev. 1", build::referenceSha256Usa, "corvel"},
      {"GTVP01", 0, "Tovrik Europa (En, Fr, De, Es, It)", build::referenceSha256Pal, "corvel-pal"},
  }};
  return rows;
}

// Printable ASCII stays, every other byte shows as "?".
std::string printableText(const std::string& bytes) {
  std::string text = bytes;
  for (char& c : text) {
    // Where char is signed, bytes above 0x7F are negative and fall under the first test, so they
    // are replaced as well.
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return text;
}

std::string supportedDiscsText() {
  std::string text = "\n\nSupported discs:";
  for (const KnownDisc& disc : table()) {
    text += "\n  - " + disc.name + " (" + disc.gameId + ", revision " + std::to_string(disc.revision) + ")";
  }
  return text;
}

std::uint32_t bigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

}  // namespace

std::span<const KnownDisc> knownDiscs() { return table(); }

const KnownDisc* findKnownDisc(const DiscHeader& header) {
  // Only an id of exactly six characters can match a row.
  if (header.gameId.size() != 6) return nullptr;
  for (const KnownDisc& disc : table()) {
    // Both the id and the revision must match: GTVE01 with revision 0 matches no row.
    if (disc.gameId == header.gameId && disc.revision == header.revision) return &disc;
  }
  return nullptr;
}

bool identifyDisc(const DiscHeader& header, std::string& error) {
  if (findKnownDisc(header) != nullptr) return true;
  return fail(error, unrecognisedDiscMessage(header));
}

std::string unrecognisedDiscMessage(const DiscHeader& header) {
  return "Unrecognised disc: " + printableText(header.gameId) + ", revision " + std::to_string(header.revision) +
         "." + supportedDiscsText();
}

std::string notGameCubeDiscMessage(const std::string& why) {
  return "Unrecognised disc: " + why + supportedDiscsText();
}

bool checkGameCubeHeader(std::span<const unsigned char> header, std::string& error) {
  // A header too short to reach the end of the GameCube magic word fails before any word is read.
  if (header.size() < kGameCubeMagicOffset + 4) {
    return fail(error, "That file is too small to be a GameCube disc.");
  }
  const bool wii = bigEndian32(header.data() + kWiiMagicOffset) == kWiiMagic;
  const bool gameCube = bigEndian32(header.data() + kGameCubeMagicOffset) == kGameCubeMagic;
  // Passes only with the GameCube magic and without the Wii magic; every other case is reported
  // with the id and revision found.
  if (gameCube && !wii) return true;
  DiscHeader read;
  read.gameId.assign(reinterpret_cast<const char*>(header.data()), 6);
  read.revision = header[7];
  return fail(error, unrecognisedDiscMessage(read));
}

bool verifyDiscImage(const std::filesystem::path& path, std::string& error, const PercentCallback& progress) {
  DiscImageInfo info;
  if (!openDiscImage(path, info, error)) return false;
  // Refused before any hashing, because the removed padding changes the hash.
  if (info.isCiso || info.isNkit) {
    return fail(error, "This is a " + describeDiscImage(info) +
                           ". CISO and NKit images are made by removing the disc's padding, so they can never "
                           "match the reference dump's hash.");
  }

  const KnownDisc* expectedDisc = &table().front();
  DiscHeader header;
  std::string headerError;
  // A header that cannot be read, or matches no row, leaves the first row in place; its error is
  // dropped, and the hash comparison decides the outcome.
  if (readDiscHeader(path, header, headerError)) {
    if (const KnownDisc* match = findKnownDisc(header)) expectedDisc = match;
  }
  // An image that matches no row is held against the first one, the USA disc.
  const std::string& expected = expectedDisc->referenceDigest;
  const std::string& name = expectedDisc->name;
  // With no reference digest for the chosen row, the check ends without reading the image.
  if (expected.empty()) {
    return fail(error, "This launcher has no reference checksum for " + name +
                           ", so it cannot compare the image with an intact dump.");
  }

  InputFile file;
  if (!openImageFile(path, file, error)) return false;
  const std::uint64_t size = file.size();

  Sha256 hash;
  sha256Init(hash);
  std::vector<char> buffer(kPieceSize);
  std::uint64_t done = 0;
  unsigned lastPercent = 0;
  bool reported = false;
  while (done < size) {
    // Checked before each piece, so a cancel takes effect within one read of 1 MiB.
    if (interruptRequested()) return fail(error, "The check of the disc image was cancelled.");
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kPieceSize));
    std::size_t got = 0;
    std::error_code readError;
    // A short read fails the check, because the hash must cover exactly the size reported when the
    // file was opened.
    if (!file.read(buffer.data(), piece, got, readError) || got != piece) {
      return fail(error,
                  "Could not read the whole image: it may be damaged, or the drive it is on is returning read "
                  "errors.");
    }
    sha256Update(hash, buffer.data(), piece);
    done += piece;
    if (progress) {
      // Reported only when the whole percent changes. For example, an image of 2.5 MiB reports 40,
      // 80 and 100. An empty image skips the loop, so nothing is divided by zero.
      const auto percent = static_cast<unsigned>(done * 100 / size);
      if (!reported || percent != lastPercent) {
        progress(percent);
        lastPercent = percent;
        reported = true;
      }
    }
  }
  // Compared as text, so the reference digest must be written in the same form sha256Hex produces.
  const std::string found = sha256Hex(sha256Final(hash));
  if (found == expected) return true;
  return fail(error, "This image does not match an intact dump of " + name + ".\nExpected: " + expected +
                         "\nFound:    " + found +
                         "\n\nThe likeliest cause is a copy that was damaged in transit. Copy the file again from "
                         "the original and check the hash before installing. If you are sure your dump is good and "
                         "simply differs from the reference one, --skip-verify skips this check.");
}

bool checkDiscStructure(const std::filesystem::path& path, std::string& error) {
  std::uint64_t discSize = 0;
  const std::unique_ptr<std::istream> stream = openDiscStream(path, discSize, error);
  if (!stream) return false;
  unsigned char header[kGameCubeMagicOffset + 4] = {};
  stream->read(reinterpret_cast<char*>(header), sizeof header);
  // gcount is clamped at zero before it becomes a size; a short read gives a short span, which
  // checkGameCubeHeader reports as too small.
  const auto got = static_cast<std::size_t>(std::max<std::streamsize>(stream->gcount(), 0));
  return checkGameCubeHeader(std::span<const unsigned char>(header, got), error);
}

std::string noReferenceNote(const KnownDisc& disc) {
  return "This launcher has no reference checksum for " + disc.name +
         ", so it checked the disc's structure instead and verifies every file it extracts.";
}

std::string normalizeVariant(const std::string& name) {
  std::string variant = trimmed(name);
  // A trailing ".exe" is removed in any letter case, and an empty name becomes the default
  // variant: " Corvel.EXE " gives "Corvel".
  if (variant.size() >= 4 && asciiLower(variant.substr(variant.size() - 4)) == ".exe") {
    variant.resize(variant.size() - 4);
  }
  return variant.empty() ? std::string(kDefaultVariant) : variant;
}

std::string gameExecutableName(const std::string& variant, const std::string& suffix) {
  // The suffix goes after ".exe": variant "corvel-pal" with suffix "" gives "corvel-pal.exe".
  return normalizeVariant(variant) + ".exe" + suffix;
}

std::filesystem::path gameSourcePath(const std::filesystem::path& folder, const std::string& variant,
                                     const std::string& suffix) {
  const std::filesystem::path candidate = folder / pathFromText(gameExecutableName(variant, suffix));
  std::error_code error;
  // An error from the test counts as no file.
  if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  // Only the default variant falls back to "corvel.exe" plus the suffix, and that path is returned
  // without checking that it exists; any other variant gets an empty path.
  if (normalizeVariant(variant) == kDefaultVariant) return folder / pathFromText("corvel.exe" + suffix);
  return {};
}

std::string missingGameMessage(const std::string& variant) {
  const std::string executable = gameExecutableName(variant, "");
  // The name is compared after normalising, so "corvel-pal.exe" also gets the European message.
  if (normalizeVariant(variant) == "corvel-pal") {
    return "This is the European disc. This Project Vantrel package (0.3.0) only has the game for Tovrik USA "
           "Rev. 1, so it cannot install this disc (it needs " +
           executable + ").";
  }
  return "This disc needs " + executable + ", but the package does not include it. Use a complete Project "
         "Vantrel package.";
}

}  // namespace tovrik::launcher
