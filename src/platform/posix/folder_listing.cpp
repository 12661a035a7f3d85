/*
 * Lists folder entries and looks up single paths without following links, and finds drives mounted
 * under the user's folders in /media and /run/media. describe turns a path and its link-level
 * status into a ListedEntry, and both listFolder overloads hand these to the visitor until it
 * returns false. The first overload skips entries it cannot read and permission-denied folders,
 * while the second stops at the first error and reports it.
 */
#include "platform/folder_listing.h"

#include <algorithm>
#include <system_error>

#include "common/text.h"
#include "platform/environment.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// The status comes from symlink_status, so a link is flagged as a link, not as its target's type;
// a size is read only for regular files and is 0 when it cannot be read.
ListedEntry describe(const fs::path& path, const fs::file_status& status) {
  ListedEntry entry;
  entry.path = path;
  entry.link = fs::is_symlink(status);
  entry.folder = fs::is_directory(status);
  entry.regularFile = fs::is_regular_file(status);
  if (entry.regularFile) {
    std::error_code error;
    entry.size = fs::file_size(path, error);
    if (error) entry.size = 0;
  }
  return entry;
}

void appendMountedDrives(std::vector<LocalDrive>& drives, const fs::path& mountFolder) {
  std::vector<fs::path> found;
  std::error_code error;
  // Iteration stops quietly at the first error, so a missing mount folder adds no drives.
  for (fs::directory_iterator it(mountFolder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) found.push_back(it->path());
  }
  // Sorting makes the order stable, e.g. "/media/u/A" before "/media/u/B", whatever order the
  // folder lists them in.
  std::sort(found.begin(), found.end());
  for (const fs::path& drive : found) drives.push_back({drive, "drive " + pathText(drive.filename())});
}

}  // namespace

std::optional<ListedEntry> lookUpEntry(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return std::nullopt;
  return describe(path, status);
}

bool listFolder(const fs::path& folder, const std::function<bool(const ListedEntry&)>& visit) {
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  // False only when the folder cannot be opened; a later iteration error ends the listing but
  // still returns true.
  if (error) return false;
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    const fs::file_status status = it->symlink_status(typeError);
    if (typeError) continue;
    if (!visit(describe(it->path(), status))) break;
  }
  return true;
}

bool listFolder(const fs::path& folder, const std::function<bool(const ListedEntry&)>& visit, std::error_code& error) {
  error.clear();
  fs::directory_iterator it(folder, error);
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    const fs::file_status status = it->symlink_status(error);
    if (error) return false;
    // A visitor that stops early still counts as success.
    if (!visit(describe(it->path(), status))) return true;
  }
  return !error;
}

std::vector<LocalDrive> localDrives() {
  std::vector<LocalDrive> drives;
  std::string user = environmentValue("USER");
  if (user.empty()) user = environmentValue("LOGNAME");
  // A user name that could climb out of the mount folder, such as ".." or "a/b", is rejected and
  // no drives are listed.
  if (!user.empty() && user.find('/') == std::string::npos && user != "." && user != "..") {
    appendMountedDrives(drives, fs::path("/media") / pathFromText(user));
    appendMountedDrives(drives, fs::path("/run/media") / pathFromText(user));
  }
  return drives;
}

}  // namespace tovrik::launcher
