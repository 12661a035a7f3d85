// What a shell link (.lnk) holds, read through the shell's own link object rather than the
// launcher's code, for tests that check the links the launcher makes (Windows only).
#pragma once

#include <filesystem>
#include <optional>

namespace tovrik::testing {

struct ShellLink {
  std::filesystem::path target;         // the program, as stored (not resolved)
  std::filesystem::path workingFolder;  // the folder the program starts in
  std::filesystem::path iconFile;       // the file of the icon, and the icon's index in it
  int iconIndex = -1;
};

// The link's contents; none when the file is missing or no link the shell can load.
std::optional<ShellLink> readShellLink(const std::filesystem::path& link);

}  // namespace tovrik::testing
