#include "disc/disc_search.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "common/text.h"
#include "platform/shell.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Images smaller than this are no GameCube disc in any supported form.
constexpr std::uintmax_t minimumImageBytes = 16777216;

// The system's large folders, never worth the budget.
constexpr std::array<std::string_view, 8> skippedFolders = {
    "windows", "appdata", "program files", "program files (x86)", "programdata", "system volume information",
    "recovery", "perflogs"};

constexpr std::array<std::string_view, 5> identifiedExtensions = {".iso", ".gcm", ".wia", ".rvz", ".ciso"};

// Only real folders and files are entered or opened: a link could lead anywhere (a network share,
// a loop back up the tree), and a device or pipe could block the read.
bool enterable(const fs::directory_entry& entry, int depth) {
  if (depth < 2) return false;
  const std::string name = pathText(entry.path().filename());
  if (name.empty() || name[0] == '.' || name[0] == '$') return false;
  const std::string lower = asciiLower(name);
  return std::find(skippedFolders.begin(), skippedFolders.end(), lower) == skippedFolders.end();
}

enum class Candidate { None, Identified, GczByName };

Candidate candidateKind(const fs::directory_entry& entry) {
  const std::string extension = asciiLower(pathText(entry.path().extension()));
  Candidate kind = Candidate::None;
  if (std::find(identifiedExtensions.begin(), identifiedExtensions.end(), extension) != identifiedExtensions.end())
    kind = Candidate::Identified;
  else if (extension == ".gcz" && asciiLower(pathText(entry.path().filename())).find("tovrik") != std::string::npos)
    kind = Candidate::GczByName;
  if (kind == Candidate::None) return kind;
  std::error_code error;
  const std::uintmax_t size = entry.file_size(error);
  return !error && size >= minimumImageBytes ? kind : Candidate::None;
}

void appendMountedDrives(std::vector<SearchRoot>& roots, const fs::path& mountFolder) {
  std::vector<fs::path> drives;
  std::error_code error;
  for (fs::directory_iterator it(mountFolder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) drives.push_back(it->path());
  }
  std::sort(drives.begin(), drives.end());
  for (const fs::path& drive : drives) roots.push_back({drive, 2, "drive " + pathText(drive.filename())});
}

}  // namespace

std::vector<SearchRoot> discSearchRoots(const fs::path& launcherFolder) {
  std::vector<SearchRoot> roots;
  const std::string testRoots = environmentValue("CORVEL_LAUNCHER_TEST_DISC_ROOTS");
  if (!testRoots.empty()) {
    size_t start = 0;
    while (start <= testRoots.size()) {
      size_t end = testRoots.find('|', start);
      if (end == std::string::npos) end = testRoots.size();
      const std::string piece = testRoots.substr(start, end - start);
      if (!piece.empty()) roots.push_back({pathFromText(piece), 2, piece});
      start = end + 1;
    }
    return roots;
  }
  const std::pair<KnownFolder, const char*> userFolders[] = {
      {KnownFolder::Downloads, "Downloads"}, {KnownFolder::Desktop, "the Desktop"}, {KnownFolder::Documents, "Documents"}};
  for (const auto& [known, label] : userFolders) {
    const fs::path folder = knownFolder(known);
    if (!folder.empty()) roots.push_back({folder, 2, label});
  }
  roots.push_back({launcherFolder, 1, "the launcher's folder"});
  roots.push_back({launcherFolder.parent_path(), 1, "the folder above the launcher"});
  // Mounted drives take the place of drive letters.
  std::string user = environmentValue("USER");
  if (user.empty()) user = environmentValue("LOGNAME");
  if (!user.empty() && user.find('/') == std::string::npos && user != "." && user != "..") {
    appendMountedDrives(roots, fs::path("/media") / pathFromText(user));
    appendMountedDrives(roots, fs::path("/run/media") / pathFromText(user));
  }
  return roots;
}

bool scanForDisc(const std::vector<SearchRoot>& roots, long timeLimitMs, const DiscSearch& search,
                 DiscSearchResult& result) {
  const Clock::time_point start = Clock::now();
  const auto outOfTime = [&] {
    return search.stop.load() ||
           std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() > timeLimitMs;
  };
  std::optional<DiscSearchResult> european;
  std::optional<DiscSearchResult> gcz;
  bool ended = false;
  for (const SearchRoot& root : roots) {
    if (ended) break;
    std::error_code error;
    const fs::file_status rootStatus = fs::symlink_status(root.folder, error);
    if (error || fs::is_symlink(rootStatus) || !fs::is_directory(rootStatus)) continue;

    std::deque<std::pair<fs::path, int>> work = {{root.folder, root.depth}};
    while (!work.empty() && !ended) {
      const auto [folder, depth] = work.front();
      work.pop_front();
      std::error_code listError;
      fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, listError);
      for (const fs::directory_iterator end; !listError && it != end; it.increment(listError)) {
        if (outOfTime()) {
          ended = true;
          break;
        }
        std::error_code typeError;
        const fs::file_status status = it->symlink_status(typeError);
        if (typeError) continue;
        if (fs::is_directory(status)) {
          if (enterable(*it, depth)) work.emplace_back(it->path(), depth - 1);
          continue;
        }
        if (!fs::is_regular_file(status)) continue;
        const Candidate kind = candidateKind(*it);
        if (kind == Candidate::GczByName) {
          if (!gcz) gcz = DiscSearchResult{it->path(), root.label, ""};
        } else if (kind == Candidate::Identified) {
          const std::string id = quickGameId(it->path());
          if (id == "GTVE01") {
            result = {it->path(), root.label, id};
            return true;
          }
          if (id == "GTVP01" && !european) european = DiscSearchResult{it->path(), root.label, id};
        }
      }
    }
  }
  if (european) {
    result = *european;
    return true;
  }
  if (gcz) {
    result = *gcz;
    return true;
  }
  return false;
}

std::string quickGameId(const fs::path& image) {
  std::ifstream in(image, std::ios::binary);
  if (!in) return {};
  char magic[4] = {};
  in.read(magic, 4);
  const std::string_view head(magic, static_cast<size_t>(in.gcount()));
  std::streamoff offset = 0;
  if (head == std::string_view("WIA\x01", 4) || head == std::string_view("RVZ\x01", 4)) offset = 0x58;
  else if (head == "CISO") offset = 0x8000;
  in.clear();
  in.seekg(offset);
  char id[6] = {};
  in.read(id, 6);
  if (in.gcount() != 6) return {};
  for (const char c : id) {
    const bool alphanumeric = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alphanumeric) return {};
  }
  return std::string(id, 6);
}

namespace {

// The search thread's work: scan, report on standard output, then publish the result.
void runDiscSearch(DiscSearch& search, const std::vector<SearchRoot>& roots) {
  const Clock::time_point start = Clock::now();
  DiscSearchResult result;
  const bool found = scanForDisc(roots, discSearchTimeLimitMs, search, result);
  const long elapsed =
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  if (found) {
    std::printf("disc search: %s %s in %s (%ld ms)\n", result.kind.empty() ? "a GCZ named" : result.kind.c_str(),
                pathText(result.image).c_str(), result.foundIn.c_str(), elapsed);
  } else {
    std::printf("disc search: nothing found (%ld ms)\n", elapsed);
  }
  std::fflush(stdout);
  search.image = result.image;
  search.foundIn = result.foundIn;
  search.kind = result.kind;
  search.found = found;
  search.finished.exchange(true);
}

}  // namespace

std::shared_ptr<DiscSearch> startDiscSearchThread(std::vector<SearchRoot> roots) {
  auto search = std::make_shared<DiscSearch>();
  try {
    std::thread([search, roots = std::move(roots)] { runDiscSearch(*search, roots); }).detach();
  } catch (const std::system_error& failure) {
    // Without a thread there is no search: the hub shows what it shows when nothing was found.
    std::printf("disc search: could not start (%s)\n", trimmed(failure.code().message()).c_str());
    std::fflush(stdout);
    search->finished.exchange(true);
  }
  return search;
}

}  // namespace tovrik::launcher
