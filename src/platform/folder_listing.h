// Folder listings, as the disc search and the launcher's own folder work read them: each entry's
// kind, size, and whether it is a link or a file whose data is not on this computer, all taken
// from the listing itself, so that no entry has to be opened to find out (opening a cloud
// placeholder starts its download). They work at any path length.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tovrik::launcher {

struct ListedEntry {
  std::filesystem::path path;
  bool folder = false;
  bool regularFile = false;  // neither a folder nor a device, pipe or socket
  std::uintmax_t size = 0;   // of a regular file
  // A symbolic link, a junction or another name surrogate: it could lead anywhere (a network
  // share, a loop back up the tree), so it is never entered or opened.
  bool link = false;
  // Offline, or a cloud placeholder whose data would be fetched when it is opened or read.
  bool notLocal = false;
};

// The path itself as a listing tells it (not what a link leads to); no value when it does not
// exist or cannot be looked at.
std::optional<ListedEntry> lookUpEntry(const std::filesystem::path& path);

// Calls `visit` for each entry of the folder, in the system's order, until it returns false.
// False when the folder cannot be listed (missing, not a folder, no permission).
bool listFolder(const std::filesystem::path& folder, const std::function<bool(const ListedEntry&)>& visit);

// The same listing with the system's error when the folder cannot be listed or the listing
// breaks off, for the launcher's own folders: every entry (permission-denied ones too), and
// false with `error` set on any failure.
bool listFolder(const std::filesystem::path& folder, const std::function<bool(const ListedEntry&)>& visit,
                std::error_code& error);

// Every entry below `folder`, depth first, a folder before what it holds; links are visited but
// never entered. Stops when `visit` returns false (true then). False with the system's error when
// a folder of the tree cannot be listed.
bool walkTree(const std::filesystem::path& folder, const std::function<bool(const ListedEntry&)>& visit,
              std::error_code& error);

// The two questions above as values, for code that may be given another view of the folders: a
// test's made-up listing, with names that no file system at hand can hold.
struct FolderView {
  std::function<std::optional<ListedEntry>(const std::filesystem::path&)> lookUp = lookUpEntry;
  std::function<bool(const std::filesystem::path&, const std::function<bool(const ListedEntry&)>&)> list =
      [](const std::filesystem::path& folder, const std::function<bool(const ListedEntry&)>& visit) {
        return listFolder(folder, visit);
      };
};

// A local drive where a downloaded or copied disc image may lie.
struct LocalDrive {
  std::filesystem::path root;
  std::string label;  // "drive E:", "drive USB-STICK"
};

// Windows: every drive letter from A to Z whose drive is fixed or removable (not a network,
// optical or RAM drive), as "X:\", named "drive X:". Linux: the drives mounted under
// /media/$USER and /run/media/$USER, each folder sorted by name, named "drive NAME".
std::vector<LocalDrive> localDrives();

}  // namespace tovrik::launcher
