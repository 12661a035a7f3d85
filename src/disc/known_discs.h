// The supported discs: identification, the reference-dump check and the region check that picks
// the game build a disc needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "disc/disc_image.h"

namespace tovrik::launcher {

struct KnownDisc {
  std::string gameId;           // the disc header's 6-character game id
  unsigned revision = 0;        // the disc header's revision byte
  std::string name;             // the disc's name for the user
  std::string referenceDigest;  // SHA-256 text of an intact plain dump (a setting of the build)
  std::string variant;          // the game build that plays it: the executable's name without ".exe"
};

// The variant used when no row matches: corvel.exe up to its last dot.
inline constexpr const char* kDefaultVariant = "corvel";

// The table, USA row first.
std::span<const KnownDisc> knownDiscs();

// The row whose id (exactly 6 bytes) and revision match the header, or none.
const KnownDisc* findKnownDisc(const DiscHeader& header);

// True for a supported disc; otherwise `error` is the "Unrecognised disc" text listing them.
bool identifyDisc(const DiscHeader& header, std::string& error);

// The "Unrecognised disc" text for a header. The id is raw disc bytes: anything outside printable
// ASCII is shown as "?", so a foreign or damaged header cannot put control bytes on a console.
std::string unrecognisedDiscMessage(const DiscHeader& header);

// The same text for an image whose header cannot be read plainly but which is not a GameCube disc;
// `why` is the sentence after "Unrecognised disc: ".
std::string notGameCubeDiscMessage(const std::string& why);

// The disc header's magic words (big-endian): a GameCube disc has its word at 0x1C, a Wii disc
// its own at 0x18.
inline constexpr std::uint32_t kGameCubeMagic = 0xC2339F3D;
inline constexpr std::uint32_t kWiiMagic = 0x5D1C9EA3;
inline constexpr std::size_t kGameCubeMagicOffset = 0x1C;
inline constexpr std::size_t kWiiMagicOffset = 0x18;

// Looks at the first bytes of a disc header (at least 0x20 of them): true when they carry the
// GameCube magic word and not the Wii one; otherwise `error` is the "Unrecognised disc" text.
bool checkGameCubeHeader(std::span<const unsigned char> header, std::string& error);

// Whole percentages, reported at most once per value.
using PercentCallback = std::function<void(unsigned percent)>;

// The reference-dump check: the SHA-256 of the whole plain image against the matching row's
// digest, read in 1 MiB pieces through one buffer. CISO and NKit images are refused at once,
// without reading their data. A row without a digest cannot be checked this way (the caller
// checks such a disc by its structure instead) and is refused without blaming the dump. The
// check stops between pieces when an interrupt is requested (platform/interrupt.h).
bool verifyDiscImage(const std::filesystem::path& path, std::string& error, const PercentCallback& progress = {});

// The structural check of a plain image, for a disc whose row has no reference digest: the
// header read through the disc reader carries the GameCube magic word and not the Wii one.
bool checkDiscStructure(const std::filesystem::path& path, std::string& error);

// What the user reads when a plain image is checked by its structure for want of a digest.
std::string noReferenceNote(const KnownDisc& disc);

// Blanks and line ends trimmed, a ".exe" ending (any case) removed; empty becomes "corvel".
std::string normalizeVariant(const std::string& name);

// The normalized variant + ".exe" + suffix.
std::string gameExecutableName(const std::string& variant, const std::string& suffix);

// The variant's executable in the folder when it is a regular file; for the default variant the
// path of corvel.exe + suffix whether it exists or not; otherwise the empty path.
std::filesystem::path gameSourcePath(const std::filesystem::path& folder, const std::string& variant,
                                     const std::string& suffix);

// What the user reads when the package lacks the build a disc needs.
std::string missingGameMessage(const std::string& variant);

}  // namespace tovrik::launcher
