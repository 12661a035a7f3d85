// An installation of the game that the launcher does not run from: the one a player made with a
// launcher from an unzipped release (through the hub's install form or the command line), found
// again when that launcher starts once more.
#pragma once

#include <filesystem>

namespace tovrik::launcher {

// Remembers the folder of a finished installation for the launchers that do not run from one: a
// line in the user's cache folder, replaced whole. Failures only cost the finding later.
void rememberInstallation(const std::filesystem::path& installFolder);

// The first installation, other than the launcher's own folder, that holds game data and both
// programs: the remembered one, then the folder the hub's install form offers, then the default
// install folder. Empty when there is none.
std::filesystem::path otherInstallation(const std::filesystem::path& launcherFolder);

}  // namespace tovrik::launcher
