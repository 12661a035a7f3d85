// Replacing a file that other programs read while they run: the new bytes go to NAME.part beside
// it, which is then renamed over it, so a reader sees the old file or the new one, never half.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tovrik::launcher {

// True when the target now holds `bytes`. On failure the ".part" file is removed, the target is as
// it was, `failedPath` (when given) names the file that could not be written (the ".part" file, or
// the target when the rename failed) and `error` (when given) holds the system's error ("No space
// left on device").
bool replaceFileWhole(const std::filesystem::path& target, std::string_view bytes,
                      std::filesystem::path* failedPath = nullptr, std::error_code* error = nullptr);

}  // namespace tovrik::launcher
