// Files made large without writing their bytes.
#pragma once

#include <cstdint>
#include <filesystem>

namespace tovrik::testing {

// Sets the file's size (a larger one reads as zeros), beyond 2 GiB too, which std::filesystem's
// resize_file cannot reach with Windows' C library. Throws std::filesystem::filesystem_error.
void setFileSize(const std::filesystem::path& file, std::uint64_t size);

}  // namespace tovrik::testing
