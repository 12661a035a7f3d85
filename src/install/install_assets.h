// Installing the game's data from a disc image: the disc tree is extracted into a temporary
// folder beside the install (assets.partial.<process id>), checked, marked, and renamed to
// `assets` only when complete, so that no run ever leaves a partial `assets` behind.
//
// Marker files written into `assets`:
//   .tovrik-assets  the game id, " revision=", the revision in decimal, a line feed
//   .tovrik-build   the variant of the game build the disc needs, a line feed
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tovrik::launcher {

// Progress of an install: a whole percentage and the entry being extracted (or
// "Finishing installation...").
using InstallProgress = std::function<void(unsigned percent, const std::string& text)>;

// The error of an install stopped by Ctrl-C, a termination request or requestInterrupt().
inline constexpr const char* kInstallCancelled = "The install was cancelled.";

// Extracts, checks, marks and renames into place. Before it writes anything it reads the disc's
// table and refuses a disc that lacks the game's data or puts a folder where a file the launcher or
// the game needs goes (needed_files.h). Before it extracts it removes the extraction folders of
// earlier runs whose process has ended. A stop request (platform/interrupt.h) ends it
// with kInstallCancelled after its extraction folder is removed.
bool installAssets(const std::filesystem::path& image, const std::filesystem::path& installFolder,
                   std::string& error, const InstallProgress& progress);

}  // namespace tovrik::launcher
