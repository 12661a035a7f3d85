// What the system knows about an installed Steam: where it may live and whether it runs. Steam's
// own files are read by the Steam subsystem; only these facts depend on the system.
#pragma once

#include <filesystem>
#include <vector>

namespace tovrik::launcher {

// The folders Steam may be installed in, in the order to try: on Windows the registry's Steam
// paths, on Linux the known install places under the home folder (native, Debian's package,
// Flatpak, Snap). Whether each exists is for the caller to check.
std::vector<std::filesystem::path> steamFolderCandidates();

// Whether the Steam client runs. True when the list of processes cannot be read, so that nothing
// is written while Steam might be running.
bool steamClientRuns();

}  // namespace tovrik::launcher
