#include "platform/replace_file.h"

#include <system_error>

#include "platform/file_io.h"
#include "platform/files.h"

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
  // A ".part" file or link left by a launcher that ended early goes; a folder, a named pipe or a
  // device of that name was not made here and is left alone. The new one is made exclusively, so no
  // byte goes through a link or into a pipe put at the name meanwhile.
  if (!removeLeftoverFile(part, reason)) return failed(part, false);
  OutputFile out;
  if (!out.create(part, reason)) return failed(part, false);
  // The bytes reach the disk before the new name does: otherwise a power cut just after the rename
  // can leave the target empty on file systems that write names ahead of data.
  if (!out.write(bytes, reason) || !out.flushToDisk(reason) || !out.close(reason)) {
    out = OutputFile();  // closed before its name goes: Windows keeps an open file's name
    return failed(part, true);
  }
  if (!renamePath(part, target, reason)) return failed(target, true);
  // The rename itself lives in the folder. It has happened either way: a failed flush of the
  // folder leaves the new file in place, so it does not make the replacement a failure.
  std::error_code flushError;
  flushFolderToDisk(target.parent_path(), flushError);
  return true;
}

}  // namespace tovrik::launcher
