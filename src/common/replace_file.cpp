#include "common/replace_file.h"

#include <fstream>
#include <system_error>

#include "platform/files.h"

namespace tovrik::launcher {

bool replaceFileWhole(const std::filesystem::path& target, std::string_view bytes, std::filesystem::path* failedPath) {
  std::filesystem::path part = target;
  part += ".part";
  std::error_code ignored;
  auto failed = [&](const std::filesystem::path& which, bool partExists) {
    if (partExists) std::filesystem::remove(part, ignored);
    if (failedPath) *failedPath = which;
    return false;
  };
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    // Nothing was made when the file could not be opened (it may be a folder of that name).
    if (!out.is_open()) return failed(part, false);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return failed(part, true);
  }
  // The bytes reach the disk before the new name does: otherwise a power cut just after the rename
  // can leave the target empty on file systems that write names ahead of data.
  std::error_code flushError;
  if (!flushFileToDisk(part, flushError)) return failed(part, true);
  std::error_code renameError;
  std::filesystem::rename(part, target, renameError);
  if (renameError) return failed(target, true);
  // The rename itself lives in the folder. It has happened either way: a failed flush of the
  // folder leaves the new file in place, so it does not make the replacement a failure.
  flushFolderToDisk(target.parent_path(), flushError);
  return true;
}

}  // namespace tovrik::launcher
