#include "platform/replace_file.h"

#include <optional>
#include <system_error>

#include "platform/files.h"
#include "platform/folder_listing.h"

namespace tovrik::launcher {

bool replaceFileWhole(const std::filesystem::path& target, std::string_view bytes, std::filesystem::path* failedPath,
                      std::error_code* error) {
  std::filesystem::path part = target;
  part += ".part";
  std::error_code reason;
  auto failed = [&](const std::filesystem::path& which, bool removePart) {
    std::error_code ignored;
    if (removePart) removePath(part, ignored);
    if (failedPath) *failedPath = which;
    if (error) *error = reason;
    return false;
  };
  // A folder, a named pipe or a device of the ".part" name was not made here: it is left alone.
  const std::optional<ListedEntry> found = lookUpEntry(part);
  if (found && !found->regularFile && !found->link) {
    reason = std::make_error_code(found->folder ? std::errc::is_a_directory : std::errc::file_exists);
    return failed(part, false);
  }
  if (!writeWholeFile(part, bytes, reason)) return failed(part, true);
  // The bytes reach the disk before the new name does: otherwise a power cut just after the rename
  // can leave the target empty on file systems that write names ahead of data.
  if (!flushFileToDisk(part, reason)) return failed(part, true);
  if (!renamePath(part, target, reason)) return failed(target, true);
  // The rename itself lives in the folder. It has happened either way: a failed flush of the
  // folder leaves the new file in place, so it does not make the replacement a failure.
  std::error_code flushError;
  flushFolderToDisk(target.parent_path(), flushError);
  return true;
}

}  // namespace tovrik::launcher
