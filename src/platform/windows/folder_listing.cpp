#include "platform/folder_listing.h"

#include <windows.h>

#include "platform/files.h"
#include "platform/windows/folder_listing_rules.h"
#include "platform/windows/wide.h"

#ifndef FILE_ATTRIBUTE_RECALL_ON_OPEN
#define FILE_ATTRIBUTE_RECALL_ON_OPEN 0x00040000
#endif
#ifndef FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
#define FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS 0x00400000
#endif

namespace tovrik::launcher {
namespace windows {

ListingFacts listingFacts(unsigned long attributes, unsigned long reparseTag, bool tagKnown) {
  ListingFacts facts;
  facts.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    facts.link = !tagKnown || reparseTag == 0 || reparseTag == IO_REPARSE_TAG_SYMLINK ||
                 reparseTag == IO_REPARSE_TAG_MOUNT_POINT || IsReparseTagNameSurrogate(reparseTag);
  }
  facts.notLocal = (attributes & (FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_RECALL_ON_OPEN |
                                  FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS)) != 0;
  return facts;
}

}  // namespace windows

namespace {

namespace fs = std::filesystem;

class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// A drive without its medium (an empty card reader) must not make Windows ask the player to
// insert one: while the listing runs, such errors come back to the call instead.
class QuietDriveErrors {
 public:
  QuietDriveErrors() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_); }
  ~QuietDriveErrors() { ::SetThreadErrorMode(previous_, nullptr); }
  QuietDriveErrors(const QuietDriveErrors&) = delete;
  QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

 private:
  DWORD previous_ = 0;
};

ListedEntry describe(const fs::path& path, unsigned long attributes, unsigned long reparseTag, bool tagKnown,
                     std::uintmax_t size) {
  const windows::ListingFacts facts = windows::listingFacts(attributes, reparseTag, tagKnown);
  ListedEntry entry;
  entry.path = path;
  entry.folder = facts.folder;
  // Devices never appear in a folder listing; everything that is no folder is a file.
  entry.regularFile = !facts.folder && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
  entry.size = entry.regularFile ? size : 0;
  entry.link = facts.link;
  entry.notLocal = facts.notLocal;
  return entry;
}

std::uintmax_t sizeOf(const WIN32_FIND_DATAW& found) {
  return (static_cast<std::uintmax_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

}  // namespace

std::optional<ListedEntry> lookUpEntry(const fs::path& path) {
  // The listing's own entry for the path carries the reparse tag; a drive's root has none, and
  // its attributes alone have to do.
  const QuietDriveErrors quiet;
  std::wstring name = path.wstring();
  while (name.size() > 3 && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();
  name = longPathForm(name).native();
  WIN32_FIND_DATAW found{};
  const FindHandle search(::FindFirstFileExW(name.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  if (search) return describe(path, found.dwFileAttributes, found.dwReserved0, true, sizeOf(found));
  const DWORD attributes = ::GetFileAttributesW(longPathForm(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return describe(path, attributes, 0, false, 0);
}

namespace {

// The listing; `opened` says whether the folder could be listed at all (a listing that broke off
// later has visited what it found).
bool listEntries(const fs::path& folder, const std::function<bool(const ListedEntry&)>& visit, std::error_code& error,
                 bool& opened) {
  error.clear();
  opened = false;
  const QuietDriveErrors quiet;
  const std::wstring pattern = longPathForm(folder / L"*").native();
  WIN32_FIND_DATAW found{};
  const FindHandle search(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!search) {
    const DWORD reason = ::GetLastError();
    // A drive's empty root has not even "." and "..": nothing found is an empty folder.
    if (reason == ERROR_FILE_NOT_FOUND) return opened = true;
    return error = std::error_code(static_cast<int>(reason), std::system_category()), false;
  }
  opened = true;
  do {
    const std::wstring_view entryName(found.cFileName);
    if (entryName == L"." || entryName == L"..") continue;
    if (!visit(describe(folder / found.cFileName, found.dwFileAttributes, found.dwReserved0, true, sizeOf(found)))) {
      return true;
    }
  } while (::FindNextFileW(search.get(), &found));
  const DWORD reason = ::GetLastError();
  if (reason == ERROR_NO_MORE_FILES) return true;
  return error = std::error_code(static_cast<int>(reason), std::system_category()), false;
}

}  // namespace

bool listFolder(const fs::path& folder, const std::function<bool(const ListedEntry&)>& visit, std::error_code& error) {
  bool opened = false;
  return listEntries(folder, visit, error, opened);
}

bool listFolder(const fs::path& folder, const std::function<bool(const ListedEntry&)>& visit) {
  std::error_code error;
  bool opened = false;
  listEntries(folder, visit, error, opened);
  return opened;
}

std::vector<LocalDrive> localDrives() {
  std::vector<LocalDrive> drives;
  const DWORD present = ::GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    if ((present & (1u << letter)) == 0) continue;
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + letter), L':', L'\\', L'\0'};
    const UINT type = ::GetDriveTypeW(root);
    if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) continue;
    drives.push_back({fs::path(root), std::string("drive ") + static_cast<char>('A' + letter) + ":"});
  }
  return drives;
}

}  // namespace tovrik::launcher
