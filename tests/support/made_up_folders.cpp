/*
 * Keeps made-up entries in a map shared by pointer, so views taken by view() also see entries
 * added later. Their lookUp finds one exact path, and list visits the entries whose parent is the
 * folder, in the map's path order.
 */
#include "support/made_up_folders.h"

namespace tovrik::testing {

namespace fs = std::filesystem;

void MadeUpFolders::addFolder(const fs::path& folder) {
  // Climbs toward the root and stops at the first folder already known, so ancestors are added
  // once: "/a/b" adds "/a/b", "/a" and "/".
  for (fs::path at = folder; !at.empty() && entries_->count(at) == 0; at = at.parent_path()) {
    launcher::ListedEntry entry;
    entry.path = at;
    entry.folder = true;
    entries_->emplace(at, entry);
    // The root is its own parent; without this the loop would never end.
    if (at == at.parent_path()) break;
  }
}

void MadeUpFolders::addFile(const fs::path& file, std::uintmax_t size) {
  addFolder(file.parent_path());
  launcher::ListedEntry entry;
  entry.path = file;
  entry.regularFile = true;
  entry.size = size;
  (*entries_)[file] = entry;
}

launcher::FolderView MadeUpFolders::view() const {
  launcher::FolderView view;
  view.lookUp = [entries = entries_](const fs::path& path) -> std::optional<launcher::ListedEntry> {
    const auto found = entries->find(path);
    if (found == entries->end()) return std::nullopt;
    return found->second;
  };
  view.list = [entries = entries_](const fs::path& folder,
                                   const std::function<bool(const launcher::ListedEntry&)>& visit) {
    const auto found = entries->find(folder);
    // A missing path or a file gives false; an empty folder gives true without any visit.
    if (found == entries->end() || !found->second.folder) return false;
    for (const auto& [path, entry] : *entries) {
      // A false from visit stops the listing early, yet the call still returns true.
      if (path.parent_path() == folder && path != folder && !visit(entry)) break;
    }
    return true;
  };
  return view;
}

}  // namespace tovrik::testing
