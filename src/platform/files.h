// File facts the launcher's rules need beyond what std::filesystem offers.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_io.h"

namespace tovrik::launcher {

// The form of a path that the system's file calls take at any length. On Windows an absolute path
// longer than a folder's path may be (MAX_PATH less 12) becomes "\\?\C:\..." or
// "\\?\UNC\server\share\..." (a relative one is made absolute first); every other path, and
// every path on Linux, stays as it is. The functions of the platform layer use it themselves; it is
// for the C library's streams. It is never for messages, nor for std::filesystem's questions
// (exists, status, directory iteration): Windows' older C library refuses a '?' in a name there,
// so they would fail on it. Ask file_facts.h and folder_listing.h instead.
std::filesystem::path longPathForm(const std::filesystem::path& path);

// Creates one folder (its parent must be there), with the system's real error on failure (also
// when something of that name is already there).
bool createFolder(const std::filesystem::path& folder, std::error_code& error);

// Creates the folder and its missing parents; true when the folder is there afterwards, also when it
// was before. `made`, when given, says whether this call created `folder` itself. On failure
// `error` is the system's error for the first folder that could not be made (a drive that is not
// there: "The system cannot find the path specified.").
bool createFolders(const std::filesystem::path& folder, std::error_code& error, bool* made = nullptr);

// Removes a file, a link (never what it leads to) or an empty folder; one that is not there counts
// as removed. Windows: a read-only file is removed too.
bool removePath(const std::filesystem::path& path, std::error_code& error);

// Removes the folder with everything in it; links inside are removed, never followed. One that is
// not there counts as removed. Goes on past an entry it cannot remove, and reports the first such
// error.
bool removeTree(const std::filesystem::path& path, std::error_code& error);

// Removes everything inside the folder and leaves the folder itself, as removeTree does.
bool emptyFolder(const std::filesystem::path& folder, std::error_code& error);

// Makes `copy` a link to what the link `link` leads to: on Linux the same link text; on Windows a
// junction for a local folder (no privilege needed), else a symbolic link to the resolved target.
bool copyLink(const std::filesystem::path& link, const std::filesystem::path& copy, std::error_code& error);

// Whether another process holds the file: runs it, maps it (a loaded library) or has it open.
// False for a missing file. The launcher's own process does not count.
bool isFileInUse(const std::filesystem::path& path);

// Copies a regular file's bytes and permission bits into `destination`, a new file: a file or a link
// left at that name by an earlier run is removed first (a link itself, never what it leads to), and
// anything else there (a folder, a pipe, a device) refuses the copy. The source is read as
// InputFile reads it (a link to a file is followed) and the bytes go through the system's own calls,
// so a failure carries its real error ("No space left on device"). On failure `destination` may
// hold part of the bytes: callers copy to a temporary name and rename it into place only after
// success.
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

// Whether two paths are the same name as the system compares names, whether or not anything stands
// there: the same parts once normalised lexically, with letter case ignored on Windows as NTFS
// ignores it (each UTF-16 unit upper-cased by the system's own table) and compared byte for byte on
// Linux. Empty paths are never the same.
bool samePathText(const std::filesystem::path& first, const std::filesystem::path& second);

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

// How reading a whole file ended.
enum class FileRead {
  Read,      // `bytes` holds the whole file
  Missing,   // there is no such file
  NotAFile,  // a folder, a named pipe, a device or a socket stands there: nothing was read from it
  TooLarge,  // the file holds more than the caller's limit
  Failed,    // it could not be opened or read to its end: `error` says why
};

// Reads a whole regular file without ever waiting on it, through InputFile: a named pipe, a device
// or a folder put in a file's place is refused at once instead of holding the launcher (and its
// window), and so is a link at the name unless `links` says to follow it (Failed, with `error`
// FileRefusal::Link).
FileRead readRegularFile(const std::filesystem::path& file, std::string& bytes, std::error_code& error,
                         std::uintmax_t maxBytes = 64u << 20, LinkRule links = LinkRule::Refuse);

// Writes the bytes as a new file, as copyFileContents makes its destination: a file or a link left
// at the name is removed first, anything else there refuses, and the file is created exclusively,
// so the bytes never go through a link or into a pipe. A failure carries the system's real error
// ("No space left on device"); the file may then hold part of the bytes: callers write to a
// temporary name and rename it into place only after success.
bool writeWholeFile(const std::filesystem::path& file, std::string_view bytes, std::error_code& error);

// Why a file could not be read, for messages: "it is not a file (a folder, a pipe or a device
// stands there)", "it is larger than ...", or the system's text. Empty for Read and Missing.
std::string fileReadReason(FileRead result, const std::error_code& error, std::uintmax_t maxBytes = 64u << 20);

// Names a file that is there but cannot be read on standard error, once per run and path:
// "PATH can't be read (REASON): CONSEQUENCE." The readers that go on without such a file (with
// defaults, without a picture) use it, so that the file is not taken silently for a missing one.
void reportUnreadableFile(const std::filesystem::path& file, const std::string& reason, const std::string& consequence);

// Reads a small settings file a person may edit (launcher.conf, online.conf): its bytes, or no value
// when it is missing or cannot be read. One that cannot be read (a folder, a named pipe or a device
// in its place, more than 1 MiB, a read error) is named on standard error once per run, so that it
// is not taken silently for an empty file; `problem`, when given, receives why (empty when missing).
std::optional<std::string> readSettingsFile(const std::filesystem::path& file, std::string* problem = nullptr);

// A lock other launchers respect, held on a small lock file of its own (made when missing and left
// in place, since removing it would race with the next taker) for as long as the object lives. The
// system's own file locks: released when the holder ends in any way, so a killed launcher never
// leaves it held.
class ExclusiveFileLock {
 public:
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  // Takes the lock, waiting while another holder has it for at most `patience`. Null with `error`
  // set when the lock file cannot be made or the lock was not free in time (std::errc::timed_out).
  static std::unique_ptr<ExclusiveFileLock> take(const std::filesystem::path& lockFile,
                                                 std::chrono::milliseconds patience, std::error_code& error);

 private:
  struct Held;
  explicit ExclusiveFileLock(std::unique_ptr<Held> held);
  std::unique_ptr<Held> held_;
};

}  // namespace tovrik::launcher
