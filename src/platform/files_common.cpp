// The file services whose rules are the same on every system.
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/file_facts.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/system_error.h"

namespace tovrik::launcher {

namespace fs = std::filesystem;

bool createFolders(const fs::path& folder, std::error_code& error, bool* made) {
  error.clear();
  if (made) *made = false;
  // A trailing separator names the same folder.
  fs::path target = folder;
  if (!target.has_filename() && target.has_relative_path()) target = target.parent_path();
  if (target.empty()) return error = std::make_error_code(std::errc::invalid_argument), false;
  // The folders to make, from the innermost up to the first that is there (a file there refuses
  // them through the system's own error).
  std::vector<fs::path> missing;
  for (fs::path at = target; !at.empty() && !lookUpEntry(at); at = at.parent_path()) {
    // A root that is not there (a drive letter without a drive) is not made: the folder below it
    // fails with the system's words for that.
    if (at.parent_path() == at) break;
    missing.push_back(at);
  }
  if (missing.empty()) return isFolder(target) || createFolder(target, error);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (createFolder(*it, error)) continue;
    // Made meanwhile by someone else: as good as made here.
    if (!isFolder(*it)) return false;
    error.clear();
    if (*it == target) return true;
  }
  if (made) *made = true;
  return true;
}

bool emptyFolder(const fs::path& folder, std::error_code& error) {
  std::vector<fs::path> entries;
  if (!listFolder(folder, [&](const ListedEntry& entry) { return entries.push_back(entry.path), true; }, error))
    return false;
  for (const fs::path& entry : entries) {
    std::error_code failed;
    if (!removeTree(entry, failed) && !error) error = failed;
  }
  return !error;
}

bool removeTree(const fs::path& path, std::error_code& error) {
  error.clear();
  const std::optional<ListedEntry> entry = lookUpEntry(path);
  // What is not there (or cannot be looked at) gets the system's answer from the removal itself.
  if (entry && entry->folder && !entry->link) {
    std::error_code inside;
    emptyFolder(path, inside);
    if (!removePath(path, error) && inside) error = inside;
    return !error;
  }
  return removePath(path, error);
}

bool walkTree(const fs::path& folder, const std::function<bool(const ListedEntry&)>& visit, std::error_code& error) {
  // One folder's entries are taken whole before its subfolders are listed, so that no more than
  // one listing is open at a time, however deep the tree.
  std::vector<ListedEntry> entries;
  if (!listFolder(folder, [&](const ListedEntry& entry) { return entries.push_back(entry), true; }, error))
    return false;
  for (const ListedEntry& entry : entries) {
    if (!visit(entry)) return true;
    if (entry.folder && !entry.link) {
      bool stopped = false;
      const bool listed = walkTree(entry.path, [&](const ListedEntry& inner) {
        if (visit(inner)) return true;
        stopped = true;
        return false;
      }, error);
      if (!listed) return false;
      if (stopped) return true;
    }
  }
  return true;
}

std::string fileReadReason(FileRead result, const std::error_code& error, std::uintmax_t maxBytes) {
  switch (result) {
    case FileRead::Read:
    case FileRead::Missing:
      return {};
    case FileRead::NotAFile:
      return fileProblemText(FileRefusal::NotAFile);
    case FileRead::TooLarge:
      return fileProblemText(FileRefusal::TooLarge, maxBytes);
    case FileRead::Failed:
      break;
  }
  return fileProblemText(error);
}

FileRead readRegularFile(const fs::path& file, std::string& bytes, std::error_code& error, std::uintmax_t maxBytes,
                         LinkRule links) {
  if (readWholeFile(file, maxBytes, links, bytes, error)) return FileRead::Read;
  if (error == FileRefusal::NotAFile) return FileRead::NotAFile;
  if (error == FileRefusal::TooLarge) return FileRead::TooLarge;
  if (isMissingFileError(error)) return FileRead::Missing;
  return FileRead::Failed;
}

bool writeWholeFile(const fs::path& file, std::string_view bytes, std::error_code& error) {
  return removeLeftoverFile(file, error) && writeNewFile(file, bytes, error);
}

bool copyFileContents(const fs::path& source, const fs::path& destination, std::error_code& error) {
  InputFile in;
  if (!in.open(source, LinkRule::Follow, error)) return false;
  OutputFile out;
  if (!removeLeftoverFile(destination, error) || !out.create(destination, error)) return false;
  constexpr std::size_t kChunk = 1 << 20;
  std::string buffer(kChunk, '\0');
  for (;;) {
    std::size_t got = 0;
    if (!in.read(buffer.data(), kChunk, got, error)) return false;
    if (!out.write(buffer.data(), got, error)) return false;
    if (got < kChunk) break;
  }
  return out.setPermissions(in.permissions(), error) && out.close(error);
}

std::optional<std::string> readSettingsFile(const std::filesystem::path& file, std::string* problem) {
  constexpr std::uintmax_t kLargest = 1u << 20;  // a few settings; far larger is no settings file
  std::string bytes;
  std::error_code error;
  const FileRead result = readRegularFile(file, bytes, error, kLargest);
  const std::string reason = fileReadReason(result, error, kLargest);
  if (problem) *problem = reason;
  if (result == FileRead::Read) return bytes;
  if (!reason.empty()) reportUnreadableFile(file, reason, "the launcher uses its defaults");
  return std::nullopt;
}

void reportUnreadableFile(const std::filesystem::path& file, const std::string& reason, const std::string& consequence) {
  static std::mutex lock;
  static std::set<std::filesystem::path> reported;
  std::lock_guard guard(lock);
  if (!reported.insert(file).second) return;
  std::fprintf(stderr, "%s can't be read (%s): %s.\n", pathForMessage(file).c_str(), reason.c_str(), consequence.c_str());
  std::fflush(stderr);
}

}  // namespace tovrik::launcher
