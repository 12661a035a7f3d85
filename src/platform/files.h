// File facts the launcher's rules need beyond what std::filesystem offers.
#pragma once

#include <filesystem>
#include <cstdint>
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

// Gives an executable's present bytes the name `previous` while a new file is renamed over it,
// so that the program stays reachable at one of the two names at every moment. A second name of
// the same file where a name can be removed while the program runs (Linux: a hard link); an
// independent copy on Windows, where no name of a running program's file can be removed and a
// linked `previous` would stay until the program ends. On failure `previous` may be left partial
// (or absent): it is only ever kept while the executable itself is missing.
bool keepPreviousExecutable(const std::filesystem::path& executable, const std::filesystem::path& previous,
                            std::error_code& error);

// Renames a file or folder, replacing a file of the new name, with the system's real error on
// failure (std::filesystem under MinGW reports every Windows failure but a refused access as EIO,
// "Input/output error"). A rename never copies: across volumes it fails.
bool renamePath(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

// Whether both paths name the same existing file or folder (by the file system's identity, not
// by text). Windows' C library gives no identity, so the Windows form asks the file system.
bool isSameFile(const std::filesystem::path& first, const std::filesystem::path& second);

// How many names the file has (more than one: hard links). Windows' C library always answers 1,
// so the Windows form asks the file system itself.
std::uintmax_t fileNameCount(const std::filesystem::path& file, std::error_code& error);

// Makes the system write the file's bytes to the disk before returning (fsync), so that a rename
// of the file that follows cannot leave an empty or partial file behind after a power cut.
bool flushFileToDisk(const std::filesystem::path& file, std::error_code& error);

// Makes the system write the folder's entries to the disk before returning, so that a rename or a
// new name inside it survives a power cut. A file system that keeps nothing to flush for a folder
// counts as done.
bool flushFolderToDisk(const std::filesystem::path& folder, std::error_code& error);

}  // namespace tovrik::launcher
