// The search for the user's disc image when the install form opens: a few likely folders, at most
// one level below each, candidates identified from their first bytes, the USA disc preferred, all
// within a time budget on a background thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_listing.h"

namespace tovrik::launcher {

// A folder to look in. depth 1: only its own files; 2: also its direct subfolders' files.
struct SearchRoot {
  std::filesystem::path folder;
  int depth = 2;
  std::string label;  // names the place for the user, e.g. "Downloads"
};

// What a search found.
struct DiscSearchResult {
  std::filesystem::path image;
  std::string foundIn;  // the label of the root it was found under
  std::string kind;     // the game id read from the image; empty for a GCZ chosen by its name
};

// Shared by the hub and the search thread; each holds a reference. The thread writes the result
// fields and then sets `finished`; the hub reads them only after it has seen `finished`.
struct DiscSearch {
  std::atomic<bool> stop{false};      // written by the hub: end as soon as possible
  std::atomic<bool> finished{false};  // written last by the thread
  std::filesystem::path image;
  std::string foundIn;
  std::string kind;
  bool found = false;
};

// The search budget of the hub's search thread.
inline constexpr long discSearchTimeLimitMs = 3000;

// The places to look, in order. CORVEL_LAUNCHER_TEST_DISC_ROOTS ("A|B|...") replaces them all
// with its folders (depth 2, labelled by themselves). Otherwise: Downloads, the Desktop and
// Documents (depth 2), the launcher's folder and the one above it (depth 1), and each local drive
// (depth 2, "drive E:" on Windows, the drives mounted under /media/$USER and /run/media/$USER on
// Linux).
std::vector<SearchRoot> discSearchRoots(const std::filesystem::path& launcherFolder);

// The 6-character game id of a disc image (plain, CISO, WIA or RVZ), or the empty text.
std::string quickGameId(const std::filesystem::path& image);

// What the search asks of the system: its folders and the game id of a candidate. The system's
// own unless a test gives a made-up one.
struct DiscSearchSource {
  FolderView folders;
  std::function<std::string(const std::filesystem::path&)> gameId = quickGameId;
};

// Looks through the roots breadth first until the USA disc is found, the time limit has passed or
// the search's stop flag is set. Then the result is the USA image, else the first European one,
// else the first GCZ image whose name holds "tovrik". Returns whether there is a result. Files and
// folders whose paths have no exact text (common/text.h) are passed over: the install form takes
// the image as text.
bool scanForDisc(const std::vector<SearchRoot>& roots, long timeLimitMs, const DiscSearch& search,
                 DiscSearchResult& result, const DiscSearchSource& source = {});

// Starts the search thread over the roots and returns the shared state; the thread writes its
// "disc search: " line to standard output when it ends, also when a file-system call threw.
std::shared_ptr<DiscSearch> startDiscSearchThread(std::vector<SearchRoot> roots, DiscSearchSource source = {});

}  // namespace tovrik::launcher
