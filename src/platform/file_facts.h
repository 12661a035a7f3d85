// Questions about a path that never throw: an error while looking counts as "no". Asked of the
// system itself, so that they hold for paths of any length (std::filesystem's questions fail on
// the long form of a path with Windows' older C library).
#pragma once

#include <filesystem>

namespace tovrik::launcher {

// The path is a regular file (links followed).
bool isRegularFile(const std::filesystem::path& path);

// The path is a folder (links followed).
bool isFolder(const std::filesystem::path& path);

}  // namespace tovrik::launcher
