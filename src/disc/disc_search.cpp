#include "disc/disc_search.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/shell.h"
#include "platform/system_error.h"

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

// Whether a path has exact text. The install form takes what the search found as text, and
// everything after it names the image by that text: a name UTF-8 cannot carry (Windows keeps
// names in UTF-16 without checking them) is no image the launcher could install from.
bool nameable(const fs::path& path) {
  std::string text;
  std::string ignored;
  return exactPathText(path, text, ignored);
}

// Only real folders and files are entered or opened: a link could lead anywhere (a network share,
// a loop back up the tree), a device or pipe could block the read, and a file whose data is not on
// this computer would be downloaded whole by the read.
bool enterable(const ListedEntry& entry, int depth) {
  if (depth < 2 || !entry.folder || entry.link || entry.notLocal) return false;
  if (!nameable(entry.path.filename())) return false;
  const std::string name = pathText(entry.path.filename());
  if (name.empty() || name[0] == '.' || name[0] == '$') return false;
  const std::string lower = asciiLower(name);
  return std::find(skippedFolders.begin(), skippedFolders.end(), lower) == skippedFolders.end();
}

enum class Candidate { None, Identified, GczByName };

Candidate candidateKind(const ListedEntry& entry) {
  if (!entry.regularFile || entry.link || entry.notLocal || entry.size < minimumImageBytes || !nameable(entry.path)) {
    return Candidate::None;
  }
  const std::string extension = asciiLower(pathText(entry.path.extension()));
  if (std::find(identifiedExtensions.begin(), identifiedExtensions.end(), extension) != identifiedExtensions.end())
    return Candidate::Identified;
  if (extension == ".gcz" && asciiLower(pathText(entry.path.filename())).find("tovrik") != std::string::npos)
    return Candidate::GczByName;
  return Candidate::None;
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
  for (const LocalDrive& drive : localDrives()) roots.push_back({drive.root, 2, drive.label});
  return roots;
}

bool scanForDisc(const std::vector<SearchRoot>& roots, long timeLimitMs, const DiscSearch& search,
                 DiscSearchResult& result, const DiscSearchSource& source) {
  const Clock::time_point start = Clock::now();
  const auto outOfTime = [&] {
    return search.stop.load() ||
           std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() > timeLimitMs;
  };
  std::optional<DiscSearchResult> european;
  std::optional<DiscSearchResult> gcz;
  bool ended = false;
  bool found = false;  // the USA disc
  for (const SearchRoot& root : roots) {
    if (ended) break;
    const std::optional<ListedEntry> rootEntry = source.folders.lookUp(root.folder);
    if (!rootEntry || !rootEntry->folder || rootEntry->link || rootEntry->notLocal) continue;

    std::deque<std::pair<fs::path, int>> work = {{root.folder, root.depth}};
    while (!work.empty() && !ended) {
      // Plain names, not a structured binding: the visitor below captures them, which clang 14
      // (the fuzz build) does not allow for bindings.
      const fs::path folder = work.front().first;
      const int depth = work.front().second;
      work.pop_front();
      source.folders.list(folder, [&](const ListedEntry& entry) {
        if (outOfTime()) {
          ended = true;
          return false;
        }
        if (entry.folder) {
          if (enterable(entry, depth)) work.emplace_back(entry.path, depth - 1);
          return true;
        }
        const Candidate kind = candidateKind(entry);
        if (kind == Candidate::GczByName) {
          if (!gcz) gcz = DiscSearchResult{entry.path, root.label, ""};
        } else if (kind == Candidate::Identified) {
          const std::string id = source.gameId(entry.path);
          if (id == "GTVE01") {
            result = {entry.path, root.label, id};
            found = true;
            ended = true;
            return false;
          }
          if (id == "GTVP01" && !european) european = DiscSearchResult{entry.path, root.label, id};
        }
        return true;
      });
    }
  }
  if (found) return true;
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
  // The listing saw a regular file, not a link; what stands there now is opened only if it still is
  // one, so a pipe or a link put there since is passed over at once.
  InputFile in;
  std::error_code ignored;
  if (!in.open(image, LinkRule::Refuse, ignored)) return {};
  char magic[4] = {};
  std::size_t got = 0;
  if (!in.readAt(0, magic, sizeof magic, got, ignored)) return {};
  const std::string_view head(magic, got);
  std::uint64_t offset = 0;
  if (head == std::string_view("WIA\x01", 4) || head == std::string_view("RVZ\x01", 4)) offset = 0x58;
  else if (head == "CISO") offset = 0x8000;
  char id[6] = {};
  if (!in.readAt(offset, id, sizeof id, got, ignored) || got != sizeof id) return {};
  for (const char c : id) {
    const bool alphanumeric = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alphanumeric) return {};
  }
  return std::string(id, 6);
}

namespace {

// The search thread's work: scan, report on standard output, then publish the result.
void runDiscSearch(DiscSearch& search, const std::vector<SearchRoot>& roots, const DiscSearchSource& source) {
  const Clock::time_point start = Clock::now();
  DiscSearchResult result;
  bool found = false;
  std::optional<std::string> failure;
  try {
    found = scanForDisc(roots, discSearchTimeLimitMs, search, result, source);
  } catch (const fs::filesystem_error& thrown) {
    // Nothing in the search throws by design; should a file-system call still do so, the search
    // ends without a find and its line names the fault, where the exception would end the launcher.
    failure = fileSystemFailureText(thrown);
    result = {};
  }
  const long elapsed =
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  if (failure) {
    std::printf("disc search: stopped by an error: %s (%ld ms)\n", failure->c_str(), elapsed);
  } else if (found) {
    std::printf("disc search: %s %s in %s (%ld ms)\n", result.kind.empty() ? "a GCZ named" : result.kind.c_str(),
                pathForMessage(result.image).c_str(), result.foundIn.c_str(), elapsed);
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

std::shared_ptr<DiscSearch> startDiscSearchThread(std::vector<SearchRoot> roots, DiscSearchSource source) {
  auto search = std::make_shared<DiscSearch>();
  try {
    std::thread([search, roots = std::move(roots), source = std::move(source)] {
      runDiscSearch(*search, roots, source);
    }).detach();
  } catch (const std::system_error& failure) {
    // Without a thread there is no search: the hub shows what it shows when nothing was found.
    std::printf("disc search: could not start (%s)\n", systemErrorText(failure.code()).c_str());
    std::fflush(stdout);
    search->finished.exchange(true);
  }
  return search;
}

}  // namespace tovrik::launcher
