// File facts the launcher's rules need beyond what std::filesystem offers.
#pragma once

#include <filesystem>

namespace tovrik::launcher {

// Whether another process holds the file: runs it, maps it (a loaded library) or has it open.
// False for a missing file. The launcher's own process does not count.
bool isFileInUse(const std::filesystem::path& path);

}  // namespace tovrik::launcher
