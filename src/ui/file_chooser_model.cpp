#include "ui/file_chooser_model.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "common/text.h"
#include "disc/disc_search.h"
#include "platform/environment.h"
#include "platform/folder_listing.h"
#include "platform/shell.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// A whole path in one form: ".." and "." taken out, no closing separator (but a root's), and on
// Windows a drive without its root ("D:") made the drive's root.
fs::path normalFolder(fs::path path) {
  if (path.has_root_name() && !path.has_root_directory()) {
    path = path.root_name() / fs::path("/").make_preferred() / path.relative_path();
  }
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

// Whether a place is a folder: the listing's own word, and for a link what it leads to.
bool isFolder(const fs::path& path) {
  const std::optional<ListedEntry> entry = lookUpEntry(path);
  if (!entry) return false;
  if (!entry->link) return entry->folder;
  std::error_code error;
  return fs::is_directory(path, error);
}

bool samePlace(const fs::path& a, const fs::path& b) {
  if (normalFolder(a) == normalFolder(b)) return true;
  std::error_code error;
  return fs::equivalent(a, b, error);
}

// The disc search's labels are written to stand inside a sentence ("the Desktop"); a place is
// named on a button of its own.
std::string capitalised(std::string label) {
  if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
  return label;
}

bool beforeInList(const ChooserEntry& a, const ChooserEntry& b) {
  const std::string lowerA = asciiLower(a.name);
  const std::string lowerB = asciiLower(b.name);
  return lowerA != lowerB ? lowerA < lowerB : a.name < b.name;
}

// Linux's listing passes over a folder it may not read as if it were empty; an empty listing is
// therefore asked again, without that allowance.
bool readingIsDenied(const fs::path& folder) {
  std::error_code error;
  const fs::directory_iterator probe(folder, error);
  return error == std::errc::permission_denied;
}

}  // namespace

std::vector<ChooserPlace> chooserPlaces(const fs::path& launcherFolder) {
  std::vector<ChooserPlace> places;
  const auto add = [&places](const std::string& label, const fs::path& folder) {
    if (folder.empty() || !isFolder(folder)) return;
    for (const ChooserPlace& place : places) {
      if (samePlace(place.folder, folder)) return;
    }
    places.push_back({capitalised(label), folder});
  };
  for (const SearchRoot& root : discSearchRoots(launcherFolder)) add(root.label, root.folder);
  // The disc search's test folders replace every place, as they replace its own.
  if (!environmentValue("CORVEL_LAUNCHER_TEST_DISC_ROOTS").empty()) return places;
  for (const LocalDrive& drive : localDrives()) add(drive.label, drive.root);
  add("Home", knownFolder(KnownFolder::Home));
  add("Downloads", knownFolder(KnownFolder::Downloads));
  add("Desktop", knownFolder(KnownFolder::Desktop));
  // Only where a root without a drive is a whole path (Linux) is there one file system to start at.
  const fs::path systemRoot("/");
  if (systemRoot.is_absolute()) add("File system", systemRoot);
  return places;
}

bool nameMatchesPatterns(std::string_view name, const std::vector<std::string>& patterns) {
  const std::string lower = asciiLower(name);
  for (const std::string& written : patterns) {
    const std::string pattern = asciiLower(written);
    if (pattern.empty()) continue;
    if (pattern[0] == '.') {
      if (lower.size() >= pattern.size() && lower.compare(lower.size() - pattern.size(), pattern.size(), pattern) == 0)
        return true;
    } else if (lower == pattern) {
      return true;
    }
  }
  return false;
}

std::string shownName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

std::string chooserPathLine(const ChooserModel& model, float maxWidth, const TextWidth& width) {
  if (model.atPlaces()) return "Places";
  return fitPathToWidth(shownName(pathText(model.folder())), maxWidth, width);
}

std::string fitPathToWidth(const std::string& path, float maxWidth, const TextWidth& width) {
  if (width(path) <= maxWidth) return path;
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/' && path[i] != '\\') continue;
    std::string candidate = "..." + path.substr(i);
    if (width(candidate) <= maxWidth) return candidate;
  }
  return fitTextToWidth(path, maxWidth, width);
}

// ---------------------------------------------------------------------------------------------
// ChooserModel

ChooserModel::ChooserModel(ChooserQuestion question, std::vector<ChooserPlace> places, FolderView folders)
    : question_(std::move(question)), places_(std::move(places)), folders_(std::move(folders)) {
  const fs::path& start = question_.startFolder;
  if (!start.empty() && start.is_absolute()) {
    // A new install folder, or a file chosen before: the nearest folder above it that lists.
    fs::path candidate = normalFolder(start);
    while (!(lookAt(candidate) == Found::Folder && open(candidate))) {
      const fs::path parent = candidate.parent_path();
      if (parent.empty() || parent == candidate) break;
      candidate = parent;
    }
  }
  if (folder_.empty()) showPlaces();
  message_.clear();
}

bool ChooserModel::open(const fs::path& requested) {
  const fs::path folder = normalFolder(requested);
  std::vector<ChooserEntry> folders;
  std::vector<ChooserEntry> files;
  bool cut = false;
  const bool listed = folders_.list(folder, [&](const ListedEntry& listing) {
    // Shown even when it has no exact text (U+FFFD in place of what UTF-8 cannot carry): a folder
    // is opened by its path, and only choosing such a name is refused.
    const std::string name = pathText(listing.path.filename());
    if (name.empty() || name[0] == '.') return true;
    ChooserEntry entry{shownName(name), listing.path, listing.folder, listing.link, listing.notLocal};
    if (!listing.folder) {
      const bool matches = question_.kind == ChooserQuestion::Kind::File && nameMatchesPatterns(name, question_.patterns);
      if (listing.link) {
        // Where it leads is looked at only when it is picked: among the folders unless its name
        // is that of a file wanted.
        entry.folder = !matches;
      } else if (!matches || !(listing.regularFile || listing.notLocal)) {
        return true;
      }
    }
    if (folders.size() + files.size() == kChooserEntryLimit) {
      cut = true;
      return false;
    }
    (entry.folder ? folders : files).push_back(std::move(entry));
    return true;
  });
  if (!listed || (folders.empty() && files.empty() && readingIsDenied(folder))) {
    message_ = "This folder can't be read: " + shownName(pathText(folder));
    return false;
  }
  std::sort(folders.begin(), folders.end(), beforeInList);
  std::sort(files.begin(), files.end(), beforeInList);
  folders.insert(folders.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  entries_ = std::move(folders);
  folder_ = folder;
  listNote_ = cut ? "This folder has more entries than the " + std::to_string(kChooserEntryLimit) +
                        " listed here: type a name below to reach another."
                  : std::string();
  message_.clear();
  ++generation_;
  return true;
}

void ChooserModel::showPlaces() {
  folder_.clear();
  entries_.clear();
  for (const ChooserPlace& place : places_) entries_.push_back({shownName(place.label), place.folder, true, false, false});
  listNote_.clear();
  message_.clear();
  ++generation_;
}

void ChooserModel::up() {
  if (folder_.empty()) return;
  const fs::path parent = folder_.parent_path();
  if (parent.empty() || parent == folder_) {
    showPlaces();
    return;
  }
  open(parent);
}

void ChooserModel::pick(std::size_t index) {
  if (index >= entries_.size()) return;
  // A copy: opening a folder replaces the entries.
  const ChooserEntry entry = entries_[index];
  if (!entry.link) {
    if (entry.folder) open(entry.path);
    else chooseFile(entry.path, true);
    return;
  }
  switch (lookAt(entry.path)) {
    case Found::Folder:
      open(entry.path);
      return;
    case Found::File: {
      // The link's own name or the name of the file it leads to.
      std::error_code error;
      const fs::path target = fs::canonical(entry.path, error);
      const std::optional<std::string> targetName =
          error ? std::nullopt : std::optional<std::string>(pathText(target.filename()));
      const bool matches = nameMatchesPatterns(pathText(entry.path.filename()), question_.patterns) ||
                           (targetName && nameMatchesPatterns(*targetName, question_.patterns));
      chooseFile(entry.path, matches);
      return;
    }
    case Found::Other:
      message_ = "Choose " + wantedText() + ".";
      return;
    case Found::Nothing:
      message_ = "This link leads to nothing that can be opened: " + entry.name;
      return;
  }
}

void ChooserModel::goTo(std::string_view typed) {
  const std::string text = trimmed(typed);
  if (text.empty()) return;
  fs::path path = pathFromText(text);
  if (path.has_root_name() && !path.has_root_directory()) {
    path = normalFolder(path);
  } else if (!path.is_absolute()) {
    if (folder_.empty()) {
      message_ = "Type a whole path, or open a folder first.";
      return;
    }
    path = folder_ / path;
  }
  path = normalFolder(path);
  switch (lookAt(path)) {
    case Found::Folder:
      open(path);
      return;
    case Found::File:
      chooseFile(path, nameMatchesPatterns(pathText(path.filename()), question_.patterns));
      return;
    case Found::Other:
      message_ = "Choose " + wantedText() + ".";
      return;
    case Found::Nothing:
      break;
  }
  if (question_.kind == ChooserQuestion::Kind::Folder && path.has_relative_path() &&
      lookAt(path.parent_path()) == Found::Folder) {
    choose(path);
    return;
  }
  message_ = "Nothing is at " + shownName(pathText(path)) + ".";
}

void ChooserModel::chooseCurrent() {
  if (question_.kind != ChooserQuestion::Kind::Folder) return;
  if (folder_.empty()) {
    message_ = "Open a folder first.";
    return;
  }
  choose(folder_);
}

ChooserModel::Found ChooserModel::lookAt(const fs::path& path) const {
  const std::optional<ListedEntry> entry = folders_.lookUp(path);
  if (!entry) return Found::Nothing;
  if (!entry->link) {
    if (entry->folder) return Found::Folder;
    return entry->regularFile || entry->notLocal ? Found::File : Found::Other;
  }
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return Found::Nothing;
  if (fs::is_directory(status)) return Found::Folder;
  return fs::is_regular_file(status) ? Found::File : Found::Other;
}

void ChooserModel::chooseFile(const fs::path& path, bool matches) {
  if (question_.kind == ChooserQuestion::Kind::Folder || !matches) {
    message_ = "Choose " + wantedText() + ".";
    return;
  }
  choose(path);
}

void ChooserModel::choose(const fs::path& path) {
  // The choice goes on as text that names the file again (a form's field, a command to the
  // game), so a name without exact text is refused, with the reason, rather than changed.
  std::string text;
  if (!exactPathText(path, text, message_)) return;
  choice_ = path;
  message_.clear();
}

std::string ChooserModel::wantedText() const {
  if (!question_.patternsText.empty()) return question_.patternsText;
  return question_.kind == ChooserQuestion::Kind::Folder ? "a folder" : "another kind of file";
}

}  // namespace tovrik::launcher
