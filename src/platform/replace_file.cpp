#include "platform/replace_file.h"

#include <system_error>

#include "platform/files.h"

namespace tovrik::launcher {

bool replaceFileWhole(const std::filesystem::path& target, std::string_view bytes, std::filesystem::path* failedPath,
                      std::error_code* error) {
  std::filesystem::path part = target;
  part += ".part";
  std::error_code reason;
  auto failed = [&](const std::filesystem::path& which) {
    // A folder of the ".part" name was not made here and stays.
    std::error_code ignored;
    if (!std::filesystem::is_directory(part, ignored)) std::filesystem::remove(part, ignored);
    if (failedPath) *failedPath = which;
    if (error) *error = reason;
    return false;
  };
  if (!writeWholeFile(part, bytes, reason)) return failed(part);
  // The bytes reach the disk before the new name does: otherwise a power cut just after the rename
  // can leave the target empty on file systems that write names ahead of data.
  if (!flushFileToDisk(part, reason)) return failed(part);
  if (!renamePath(part, target, reason)) return failed(target);
  // The rename itself lives in the folder. It has happened either way: a failed flush of the
  // folder leaves the new file in place, so it does not make the replacement a failure.
  std::error_code flushError;
  flushFolderToDisk(target.parent_path(), flushError);
  return true;
}

}  // namespace tovrik::launcher
