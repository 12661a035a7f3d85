// Questions about a path that never throw: an error while looking counts as "no".
#pragma once

#include <filesystem>

namespace tovrik::launcher {

// The path is a regular file (links followed).
inline bool isRegularFile(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

// The path is a folder (links followed).
inline bool isFolder(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

}  // namespace tovrik::launcher
