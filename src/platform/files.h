// File facts the launcher's rules need beyond what std::filesystem offers.
#pragma once

#include <filesystem>
#include <system_error>

namespace tovrik::launcher {

// Whether another process holds the file: runs it, maps it (a loaded library) or has it open.
// False for a missing file. The launcher's own process does not count.
bool isFileInUse(const std::filesystem::path& path);

// Copies a regular file's bytes and permission bits into `destination` (created or truncated)
// with the system's own read and write calls, so that a failure carries the system's real error
// code (a full disk says "No space left on device"). On failure `destination` may hold part of the
// bytes: callers copy to a temporary name and rename it into place only after success.
bool copyFileContents(const std::filesystem::path& source, const std::filesystem::path& destination,
                      std::error_code& error);

// Makes the system write the file's bytes to the disk before returning (fsync), so that a rename
// of the file that follows cannot leave an empty or partial file behind after a power cut.
bool flushFileToDisk(const std::filesystem::path& file, std::error_code& error);

// Makes the system write the folder's entries to the disk before returning, so that a rename or a
// new name inside it survives a power cut. A file system that keeps nothing to flush for a folder
// counts as done.
bool flushFolderToDisk(const std::filesystem::path& folder, std::error_code& error);

}  // namespace tovrik::launcher
