// Steam's list of non-Steam games as tests make it up: other programs' entries around the
// launcher's, and an entry as it must read after the installation moved.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "steam/binary_vdf.h"

namespace tovrik::testing {

// A root value of Steam's that the launcher does not interpret (8 bytes), then the list "shortcuts"
// with entries "0" to "4" for other programs, then `more`, when given, as its last entry.
launcher::BinaryVdfList otherGamesList(const std::optional<launcher::BinaryVdfNode>& more = std::nullopt);

// The entry after its program moved to the launcher in `newInstall`: "Exe" and "StartDir" (its
// children 2 and 3, as makeShortcutEntry orders them) name the new folder; everything else, the
// appid too, is as it was.
launcher::BinaryVdfNode movedEntry(launcher::BinaryVdfNode entry, const std::filesystem::path& newInstall);

}  // namespace tovrik::testing
