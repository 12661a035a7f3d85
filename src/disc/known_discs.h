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

// Whole percentages, reported at most once per value.
using PercentCallback = std::function<void(unsigned percent)>;

// The reference-dump check: the SHA-256 of the whole plain image against the matching row's
// digest, read in 1 MiB pieces through one buffer. CISO and NKit images are refused at once,
// without reading their data.
bool verifyDiscImage(const std::filesystem::path& path, std::string& error, const PercentCallback& progress = {});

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
