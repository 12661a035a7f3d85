#include "manage/old_folder_removal.h"

#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "manage/folder_rules.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/replace_file.h"
#include "platform/test_hooks.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// A path written as one line. Windows' longest paths take about 96 KiB in UTF-8.
constexpr std::uintmax_t kMostPathLineBytes = 128 * 1024;

bool writePathLine(const fs::path& file, const fs::path& named, std::error_code& error) {
  std::string text;
  std::string reason;
  if (!exactPathText(named, text, reason)) return error = std::make_error_code(std::errc::illegal_byte_sequence), false;
  return replaceFileWhole(file, text + "\n", nullptr, &error);
}

// The path on the file's one whole line; no value for a file that is missing, not a regular file,
// or not one whole line (a file cut short is no instruction to remove anything).
std::optional<fs::path> readPathLine(const fs::path& file) {
  std::string bytes;
  std::error_code error;
  if (readRegularFile(file, bytes, error, kMostPathLineBytes) != FileRead::Read) return std::nullopt;
  if (bytes.size() < 2 || bytes.back() != '\n' || bytes.find('\n') != bytes.size() - 1) return std::nullopt;
  bytes.pop_back();
  return pathFromText(bytes);
}

// True when `folder` is `inner` or one of the folders above it, by the file system's identity.
bool holdsOrIs(const fs::path& folder, const fs::path& inner) {
  std::error_code error;
  fs::path step = fs::absolute(inner, error);
  if (error) return true;  // in doubt, never remove
  for (;;) {
    if (isSameFile(step, folder)) return true;
    if (!step.has_relative_path()) return false;
    step = step.parent_path();
  }
}

// The old folder is marked for this installation: a real folder (a link is never followed into),
// not the installation nor above it, whose marker names the installation.
bool isMarkedFor(const fs::path& oldFolder, const fs::path& installation) {
  const std::optional<ListedEntry> entry = lookUpEntry(oldFolder);
  if (!entry || !entry->folder || entry->link) return false;
  if (holdsOrIs(oldFolder, installation)) return false;
  const std::optional<fs::path> markedFor = readPathLine(oldFolder / kBeingRemovedMarker);
  return markedFor && isSameFile(*markedFor, installation);
}

}  // namespace

bool markOldFolderForRemoval(const fs::path& oldFolder, const fs::path& installation, std::error_code& error) {
  // The note first: a start that finds it and no marker leaves the old folder whole; a marker
  // without a note would leave a folder nobody removes.
  if (!writePathLine(installation / kOldFolderNote, oldFolder, error)) return false;
  if (writePathLine(oldFolder / kBeingRemovedMarker, installation, error)) return true;
  std::error_code ignored;
  removePath(installation / kOldFolderNote, ignored);
  return false;
}

bool removeMarkedOldFolder(const fs::path& oldFolder, const fs::path& installation, std::error_code& error) {
  error.clear();
  const fs::path note = installation / kOldFolderNote;
  if (!lookUpEntry(oldFolder)) return removePath(note, error);
  if (!isMarkedFor(oldFolder, installation)) return error = std::make_error_code(std::errc::operation_not_permitted), false;
  // Entry by entry with the marker last, so that a removal cut off anywhere leaves a folder that is
  // still known for what it is.
  std::vector<fs::path> entries;
  if (!listFolder(oldFolder, [&](const ListedEntry& entry) {
        if (entry.path.filename() != kBeingRemovedMarker) entries.push_back(entry.path);
        return true;
      }, error))
    return false;
  std::error_code failed;
  for (const fs::path& entry : entries) {
    std::error_code step;
    if (!removeTree(entry, step) && !failed) failed = step;
    killPoint("move:old-entry-removed");
  }
  if (failed) return error = failed, false;
  if (!removePath(oldFolder / kBeingRemovedMarker, error) || !removePath(oldFolder, error)) return false;
  return removePath(note, error);
}

fs::path finishOldFolderRemoval(const fs::path& installation) {
  const fs::path note = installation / kOldFolderNote;
  if (!lookUpEntry(note)) return {};
  const std::optional<fs::path> oldFolder = readPathLine(note);
  std::error_code error;
  if (!oldFolder || !isMarkedFor(*oldFolder, installation)) {
    removePath(note, error);
    return {};
  }
  return removeMarkedOldFolder(*oldFolder, installation, error) ? *oldFolder : fs::path();
}

}  // namespace tovrik::launcher
