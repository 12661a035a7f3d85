// The Linux forms of the Steam host facts, with their roots as parameters so that tests can
// check them against made-up folders.
#pragma once

#include <filesystem>
#include <vector>

namespace tovrik::launcher::posix {

// The places Steam installs itself under a home folder, in the order to try.
std::vector<std::filesystem::path> steamFolderCandidatesUnder(const std::filesystem::path& home);

// Whether a process folder under `procRoot` (a /proc) has the command name "steam"; true when
// `procRoot` cannot be listed.
bool steamProcessListed(const std::filesystem::path& procRoot);

}  // namespace tovrik::launcher::posix
