#include "manage/folder_rules.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/file_facts.h"
#include "common/status.h"
#include "common/text.h"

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
  constexpr std::array<std::string_view, 5> exact = {"corvel", "corvel.real", "corvel-launcher",
                                                     "corvel-launcher.real", "thumbs.db"};
  if (std::find(exact.begin(), exact.end(), lower) != exact.end()) return true;
  const auto dot = lower.rfind('.');
  if (dot == std::string::npos) return false;
  constexpr std::array<std::string_view, 13> extensions = {".exe", ".dll", ".md",  ".txt", ".dmp", ".old",   ".log",
                                                           ".csv", ".png", ".ppm", ".conf", ".part", ".unseen"};
  const std::string_view extension = std::string_view(lower).substr(dot);
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// Trailing separators make no difference to which folder a path names.
std::string comparable(const std::filesystem::path& path) {
  std::string text = asciiLower(pathText(path));
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

}  // namespace

bool looksLikeInstall(const std::filesystem::path& folder) {
  return isRegularFile(folder / "assets" / ".tovrik-assets") || isRegularFile(folder / "corvel.exe") ||
         isRegularFile(folder / "corvel");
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
  if (isThere(to) && !std::filesystem::is_empty(to, ignored)) to /= kProductFolderName;
  if (isThere(to) && !std::filesystem::is_empty(to, ignored)) {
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
    if (isFolder ? isOwnFolder(lower) : isOwnFile(lower)) continue;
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
