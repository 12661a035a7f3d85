/*
 * These rules tell what a folder holds when an install or move target is chosen and when leftovers
 * are cleared. Unfinished work is marked by a marker file or a folder name carrying a process id,
 * and it counts as abandoned only when that process has ended and is not this one. A move marker's
 * first line is the owner's id, and a second line "made" decides whether removeAbandonedMove also
 * deletes the folder. Each chosen folder is finally measured in UTF-16 units against
 * longestWorkingFolder.
 */
#include "manage/folder_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "common/status.h"
#include "common/text.h"
#include "platform/file_facts.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/process.h"
#include "platform/self.h"
#include "platform/system_error.h"

namespace tovrik::launcher {
namespace {

bool isEmptyFolder(const std::filesystem::path& path) {
  if (!isFolder(path)) return false;
  bool empty = true;
  std::error_code error;
  // Assigning false and returning it stops the listing at the first entry; a folder that cannot be
  // listed does not count as empty.
  const bool listed = listFolder(path, [&](const ListedEntry&) { return empty = false; }, error);
  return listed && empty;
}

// A path whose state cannot be told counts as not there.
bool isThere(const std::filesystem::path& path) { return lookUpEntry(path).has_value(); }

bool isOwnFolder(const std::string& lower) {
  constexpr std::array<std::string_view, 9> names = {"vr",     "lib",      "net",          "save", "load",
                                                     "assets", "photos", "licenses", "shader_cache"};
  // The caller lower-cases names first, and any folder name beginning with vr_captures counts as
  // well.
  return std::find(names.begin(), names.end(), lower) != names.end() || lower.rfind("vr_captures", 0) == 0;
}

bool isOwnFile(const std::string& lower) {
  constexpr std::array<std::string_view, 8> exact = {
      "corvel",    "corvel.real",         "corvel-launcher", "corvel-launcher.real", "thumbs.db", "corvel-launcher.com",
      kOldFolderNote, kBeingRemovedMarker};
  if (std::find(exact.begin(), exact.end(), lower) != exact.end()) return true;
  // The extension runs from the last dot, so "notes.txt" matches and "data.tar.gz" is judged by
  // ".gz" alone.
  const auto dot = lower.rfind('.');
  if (dot == std::string::npos) return false;
  constexpr std::array<std::string_view, 13> extensions = {".exe", ".dll", ".md",  ".txt", ".dmp", ".old",   ".log",
                                                           ".csv", ".png", ".ppm", ".conf", ".part", ".unseen"};
  const std::string_view extension = std::string_view(lower).substr(dot);
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// The process id written in decimal, with nothing before or after it.
std::optional<long> processIdFrom(std::string_view digits) {
  long id = 0;
  // The digit check rules out signs, spaces and a trailing carriage return; from_chars then
  // rejects values too large for long, and zero is refused, so "0", "-5" and "12 " give no id.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (problem != std::errc() || end != digits.data() + digits.size() || id <= 0) return std::nullopt;
  return id;
}

// Work of this process is never abandoned, even when the system's answer says otherwise.
bool processHasEnded(long id) { return id != currentProcessId() && !processIsRunning(id); }

// A folder that holds something the move must not replace.
bool holdsSomething(const std::filesystem::path& path) {
  return isThere(path) && !isEmptyFolder(path) && !isAbandonedMove(path);
}

// The unfinished-move marker's lines: the copying process's id, then "made" when the move created
// the folder itself.
struct MoveMarker {
  std::optional<long> owner;
  bool madeTheFolder = false;
};

std::optional<MoveMarker> readMoveMarker(const std::filesystem::path& folder) {
  std::string bytes;
  std::error_code error;
  if (readRegularFile(folder / kUnfinishedMoveMarker, bytes, error, 4096) != FileRead::Read) return std::nullopt;
  const std::size_t lineEnd = bytes.find('\n');
  // A marker without a whole first line may be one being written right now.
  if (lineEnd == std::string::npos) return std::nullopt;
  MoveMarker marker;
  // A first line that is not a valid id leaves owner empty, and such a marker is never taken for
  // abandoned; "made" counts only as a whole second line ending in a newline.
  marker.owner = processIdFrom(std::string_view(bytes).substr(0, lineEnd));
  marker.madeTheFolder = std::string_view(bytes).substr(lineEnd + 1).starts_with("made\n");
  return marker;
}

// Counts UTF-16 units, as Windows measures a path: one per character, two beyond U+FFFF.
std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // A byte of the form 10xxxxxx continues a character, and a lead byte of 0xF0 or above starts a
    // character beyond U+FFFF, which needs a surrogate pair: "é" counts 1, such a character 2.
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

// Trailing separators make no difference to which folder a path names.
std::string comparable(const std::filesystem::path& path) {
  std::string text = asciiLower(pathText(path));
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

}  // namespace

bool looksLikeInstall(const std::filesystem::path& folder) {
  // A folder mid-move or being removed is not taken for an install even when its files are there.
  return (isRegularFile(folder / "assets" / ".tovrik-assets") || isRegularFile(folder / "corvel.exe") ||
          isRegularFile(folder / "corvel")) &&
         !isUnfinishedMove(folder) && !isBeingRemoved(folder);
}

bool isBeingRemoved(const std::filesystem::path& folder) { return isRegularFile(folder / kBeingRemovedMarker); }

bool isAbandonedPartialInstall(const std::string& name) {
  const std::string_view prefix = kPartialInstallPrefix;
  if (name.rfind(prefix, 0) != 0) return false;
  // The rest of the name must be the id alone: the prefix plus "123" qualifies, the prefix plus
  // "123-old" does not.
  const std::optional<long> id = processIdFrom(std::string_view(name).substr(prefix.size()));
  return id && processHasEnded(*id);
}

std::vector<std::filesystem::path> removeAbandonedPartialInstalls(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> abandoned;
  listFolder(folder, [&](const ListedEntry& entry) {
    // Links are skipped even when they lead to a folder, and nothing is removed until the listing
    // has ended.
    if (entry.folder && !entry.link && isAbandonedPartialInstall(pathText(entry.path.filename())))
      abandoned.push_back(entry.path);
    return true;
  });
  std::vector<std::filesystem::path> removed;
  for (const auto& path : abandoned) {
    std::error_code failed;
    // A tree that cannot be removed is left out of the result, with no error reported.
    if (removeTree(path, failed)) removed.push_back(path);
  }
  return removed;
}

bool isUnfinishedMove(const std::filesystem::path& folder) { return isRegularFile(folder / kUnfinishedMoveMarker); }

bool isAbandonedMove(const std::filesystem::path& folder) {
  const std::optional<MoveMarker> marker = readMoveMarker(folder);
  return marker && marker->owner && processHasEnded(*marker->owner);
}

bool removeAbandonedMove(const std::filesystem::path& folder, std::error_code& error) {
  const std::optional<MoveMarker> marker = readMoveMarker(folder);
  // The marker is read afresh and must satisfy the same test as isAbandonedMove, or the removal is
  // refused with operation_not_permitted.
  if (!marker || !marker->owner || !processHasEnded(*marker->owner))
    return error = std::make_error_code(std::errc::operation_not_permitted), false;
  // The copy goes first and its marker last, so that a removal stopped on the way leaves a folder
  // that is still known for what it is.
  std::vector<std::filesystem::path> copied;
  if (!listFolder(folder, [&](const ListedEntry& entry) {
        if (entry.path.filename() != kUnfinishedMoveMarker) copied.push_back(entry.path);
        return true;
      }, error))
    return false;
  for (const auto& path : copied) {
    if (!removeTree(path, error)) return false;
  }
  if (!removePath(folder / kUnfinishedMoveMarker, error)) return false;
  // A folder that was there before the move (an empty one the player chose) stays.
  return !marker->madeTheFolder || removePath(folder, error);
}

bool checkStartFolder(const std::filesystem::path& folder, std::optional<std::size_t> limit, std::string& error) {
  if (!limit) return true;
  std::error_code ignored;
  // The system puts the separator after the folder itself.
  std::string text = pathText(std::filesystem::absolute(folder, ignored).lexically_normal());
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  // For the comparison with the limit, a path of 100 ASCII characters counts 100, and each
  // character beyond U+FFFF counts twice.
  const std::size_t length = utf16Length(text);
  if (length <= *limit) return true;
  return fail(error, "That folder is " + std::to_string(length) + " characters long; the game can only start from a "
                     "folder of at most " + std::to_string(*limit) + " characters on " + systemName() +
                     ". Choose a shorter folder.");
}

bool resolveInstallFolder(const std::filesystem::path& chosen, std::filesystem::path& folder, std::string& error) {
  if (chosen.empty()) return fail(error, "Choose a folder to install to.");
  const auto use = [&](const std::filesystem::path& found) {
    if (!checkStartFolder(found, longestWorkingFolder(), error)) return false;
    folder = found;
    return true;
  };
  // The choice itself is used when it is missing, empty or an install; otherwise an install in
  // kOldProductFolderName comes first, then kProductFolderName when it is missing, empty or an
  // install.
  if (!isThere(chosen) || isEmptyFolder(chosen) || looksLikeInstall(chosen)) return use(chosen);
  if (!isFolder(chosen)) {
    return fail(error, "That is a file, not a folder. Choose a folder to install to.");
  }
  const std::filesystem::path old = chosen / kOldProductFolderName;
  if (looksLikeInstall(old)) return use(old);
  const std::filesystem::path product = chosen / kProductFolderName;
  if (!isThere(product) || isEmptyFolder(product) || looksLikeInstall(product)) return use(product);
  return fail(error, "That folder already has a \"Project Vantrel\" folder with other files in it. Choose another "
                     "folder.");
}

bool resolveMoveTarget(const std::filesystem::path& current, const std::filesystem::path& chosen,
                       std::filesystem::path& target, std::string& error) {
  // No folder at all would resolve to an empty target and pass the checks below; it stands for
  // the folder the launcher is in, which a move can never use.
  if (chosen.empty()) return fail(error, "The new folder cannot be inside the current installation.");
  std::error_code ignored;
  // Both paths are made absolute and resolved through links as far as they exist, so two spellings
  // of one folder compare equal.
  const std::filesystem::path from = std::filesystem::weakly_canonical(std::filesystem::absolute(current, ignored), ignored);
  std::filesystem::path to = std::filesystem::weakly_canonical(std::filesystem::absolute(chosen, ignored), ignored);
  if (holdsSomething(to)) to /= kProductFolderName;
  if (holdsSomething(to)) {
    return fail(error, "That folder already has a \"Project Vantrel\" folder in it. Choose another one.");
  }
  const std::string fromText = comparable(from);
  const std::string toText = comparable(to);
  // The added separator keeps a sibling such as "Games\Vantrel2" from counting as inside
  // "Games\Vantrel"; both separators are tried, as either may appear.
  if (toText == fromText || toText.rfind(fromText + "\\", 0) == 0 || toText.rfind(fromText + "/", 0) == 0) {
    return fail(error, "The new folder cannot be inside the current installation.");
  }
  // The length is checked on the final target, after the product folder may have been added.
  if (!checkStartFolder(to, longestWorkingFolder(), error)) return false;
  target = to;
  return true;
}

std::vector<std::string> listForeignEntries(const std::filesystem::path& folder, std::size_t limit) {
  std::vector<std::string> foreign;
  listFolder(folder, [&](const ListedEntry& entry) {
    // A link counts as what it leads to.
    const bool isFolderEntry = entry.link ? isFolder(entry.path) : entry.folder;
    const std::string name = pathText(entry.path.filename());
    const std::string lower = asciiLower(name);
    // Own folders and abandoned partial installs are passed over, and so is any file that
    // isOwnFile accepts.
    if (isFolderEntry ? isOwnFolder(lower) || isAbandonedPartialInstall(name) : isOwnFile(lower)) return true;
    foreign.push_back(isFolderEntry ? name + "\\" : name);
    // The listing stops once the count passes limit, so at most limit + 1 names come back and a
    // caller can tell there are more than limit; which names they are depends on listing order,
    // since sorting comes after.
    return foreign.size() <= limit;
  });
  std::sort(foreign.begin(), foreign.end());
  return foreign;
}

std::string joinQuotedNames(const std::vector<std::string>& names) {
  // Two names give "a" and "b", three give "a", "b" and "c", four or more give "a", "b", "c" and
  // more, and no names give an empty string.
  const std::size_t shown = std::min<std::size_t>(names.size(), 3);
  const bool allShown = shown == names.size();
  std::string text;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += (allShown && i == shown - 1) ? " and " : ", ";
    text += "\"" + names[i] + "\"";
  }
  if (!allShown) text += " and more";
  return text;
}

}  // namespace tovrik::launcher
