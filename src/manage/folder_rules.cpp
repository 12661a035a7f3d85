#include "manage/folder_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>

#include "common/file_facts.h"
#include "common/status.h"
#include "common/text.h"
#include "platform/self.h"

namespace tovrik::launcher {
namespace {

bool isEmptyFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error) && std::filesystem::is_empty(path, error) && !error;
}

// A path whose state cannot be told counts as not there.
bool isThere(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error) && !error;
}

bool isOwnFolder(const std::string& lower) {
  constexpr std::array<std::string_view, 9> names = {"vr",     "lib",      "net",          "save", "load",
                                                     "assets", "photos", "licenses", "shader_cache"};
  return std::find(names.begin(), names.end(), lower) != names.end() || lower.rfind("vr_captures", 0) == 0;
}

bool isOwnFile(const std::string& lower) {
  constexpr std::array<std::string_view, 6> exact = {"corvel",    "corvel.real", "corvel-launcher",
                                                     "corvel-launcher.real", "thumbs.db", "corvel-launcher.com"};
  if (std::find(exact.begin(), exact.end(), lower) != exact.end()) return true;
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
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (problem != std::errc() || end != digits.data() + digits.size() || id <= 0) return std::nullopt;
  return id;
}

// Work of this process is never abandoned, even when the system's answer says otherwise.
bool processHasEnded(long id) { return id != currentProcessId() && !processIsRunning(id); }

// A folder that holds something the move must not replace.
bool holdsSomething(const std::filesystem::path& path) {
  std::error_code ignored;
  return isThere(path) && !std::filesystem::is_empty(path, ignored) && !isAbandonedMove(path);
}

// Trailing separators make no difference to which folder a path names.
std::string comparable(const std::filesystem::path& path) {
  std::string text = asciiLower(pathText(path));
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

}  // namespace

bool looksLikeInstall(const std::filesystem::path& folder) {
  return (isRegularFile(folder / "assets" / ".tovrik-assets") || isRegularFile(folder / "corvel.exe") ||
          isRegularFile(folder / "corvel")) &&
         !isUnfinishedMove(folder);
}

bool isAbandonedPartialInstall(const std::string& name) {
  const std::string_view prefix = kPartialInstallPrefix;
  if (name.rfind(prefix, 0) != 0) return false;
  const std::optional<long> id = processIdFrom(std::string_view(name).substr(prefix.size()));
  return id && processHasEnded(*id);
}

std::vector<std::filesystem::path> removeAbandonedPartialInstalls(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> abandoned;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_directory(kind) && !it->is_symlink(kind) && isAbandonedPartialInstall(pathText(it->path().filename())))
      abandoned.push_back(it->path());
  }
  std::vector<std::filesystem::path> removed;
  for (const auto& path : abandoned) {
    std::error_code failed;
    std::filesystem::remove_all(path, failed);
    if (!failed) removed.push_back(path);
  }
  return removed;
}

bool isUnfinishedMove(const std::filesystem::path& folder) { return isRegularFile(folder / kUnfinishedMoveMarker); }

bool isAbandonedMove(const std::filesystem::path& folder) {
  std::ifstream marker(folder / kUnfinishedMoveMarker, std::ios::binary);
  std::string line;
  if (!marker.is_open() || !std::getline(marker, line)) return false;
  // A marker without a readable id may be one being written right now: it is not given up.
  const std::optional<long> id = processIdFrom(line);
  return id && processHasEnded(*id);
}

bool resolveInstallFolder(const std::filesystem::path& chosen, std::filesystem::path& folder, std::string& error) {
  if (chosen.empty()) return fail(error, "Choose a folder to install to.");
  if (!isThere(chosen) || isEmptyFolder(chosen) || looksLikeInstall(chosen)) {
    folder = chosen;
    return true;
  }
  std::error_code kind;
  if (!std::filesystem::is_directory(chosen, kind)) {
    return fail(error, "That is a file, not a folder. Choose a folder to install to.");
  }
  const std::filesystem::path old = chosen / kOldProductFolderName;
  if (looksLikeInstall(old)) {
    folder = old;
    return true;
  }
  const std::filesystem::path product = chosen / kProductFolderName;
  if (!isThere(product) || isEmptyFolder(product) || looksLikeInstall(product)) {
    folder = product;
    return true;
  }
  return fail(error, "That folder already has a \"Project Vantrel\" folder with other files in it. Choose another "
                     "folder.");
}

bool resolveMoveTarget(const std::filesystem::path& current, const std::filesystem::path& chosen,
                       std::filesystem::path& target, std::string& error) {
  // No folder at all would resolve to an empty target and pass the checks below; it stands for
  // the folder the launcher is in, which a move can never use.
  if (chosen.empty()) return fail(error, "The new folder cannot be inside the current installation.");
  std::error_code ignored;
  const std::filesystem::path from = std::filesystem::weakly_canonical(std::filesystem::absolute(current, ignored), ignored);
  std::filesystem::path to = std::filesystem::weakly_canonical(std::filesystem::absolute(chosen, ignored), ignored);
  if (holdsSomething(to)) to /= kProductFolderName;
  if (holdsSomething(to)) {
    return fail(error, "That folder already has a \"Project Vantrel\" folder in it. Choose another one.");
  }
  const std::string fromText = comparable(from);
  const std::string toText = comparable(to);
  if (toText == fromText || toText.rfind(fromText + "\\", 0) == 0 || toText.rfind(fromText + "/", 0) == 0) {
    return fail(error, "The new folder cannot be inside the current installation.");
  }
  target = to;
  return true;
}

std::vector<std::string> listForeignEntries(const std::filesystem::path& folder, std::size_t limit) {
  std::vector<std::string> foreign;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    bool isFolder = false;
    const auto cached = it->symlink_status(kind).type();
    if (cached == std::filesystem::file_type::symlink || cached == std::filesystem::file_type::unknown || kind) {
      isFolder = it->is_directory(kind);  // follows the link
    } else {
      isFolder = cached == std::filesystem::file_type::directory;
    }
    const std::string name = pathText(it->path().filename());
    const std::string lower = asciiLower(name);
    if (isFolder ? isOwnFolder(lower) || isAbandonedPartialInstall(name) : isOwnFile(lower)) continue;
    foreign.push_back(isFolder ? name + "\\" : name);
    if (foreign.size() > limit) break;
  }
  std::sort(foreign.begin(), foreign.end());
  return foreign;
}

std::string joinQuotedNames(const std::vector<std::string>& names) {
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
