#include "platform/files.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_facts.h"
#include "platform/folder_listing.h"
#include "platform/windows/long_path_rules.h"
#include "platform/windows/owned.h"

namespace tovrik::launcher {
namespace windows {

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

std::wstring longPathForm(std::wstring_view path) {
  if (path.size() <= kLongestPlainPath) return std::wstring(path);
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\") || path.starts_with(L"\\??\\")) return std::wstring(path);
  // The root: "C:\" of a drive, or "\\server\share" of a network share (its first two names).
  std::wstring form;
  std::size_t at = 0;
  std::size_t rootNames = 0;
  if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == L':' && isSeparator(path[2])) {
    form = std::wstring(L"\\\\?\\") + path[0] + L':';
    at = 3;
  } else if (isSeparator(path[0]) && isSeparator(path[1])) {
    form = L"\\\\?\\UNC";
    at = 2;
    rootNames = 2;
  } else {
    return std::wstring(path);  // relative, or relative to a drive's current folder
  }
  std::vector<std::wstring_view> names;
  while (at <= path.size()) {
    std::size_t end = at;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const std::wstring_view name = path.substr(at, end - at);
    if (names.size() < rootNames) {
      // The server and the share are names of their own, never "." or "..".
      if (name.empty() || name == L"." || name == L"..") return std::wstring(path);
      names.push_back(name);
    } else if (name == L"..") {
      if (names.size() > rootNames) names.pop_back();
    } else if (!name.empty() && name != L".") {
      names.push_back(name);
    }
    at = end + 1;
  }
  // The system drops trailing dots and blanks of the last name, unless a separator follows it.
  if (!names.empty() && names.size() > rootNames && !isSeparator(path.back())) {
    std::wstring_view& last = names.back();
    const std::size_t kept = last.find_last_not_of(L". ");
    if (kept != std::wstring_view::npos) last = last.substr(0, kept + 1);
  }
  if (names.size() <= rootNames && rootNames == 0) return form + L'\\';
  for (const std::wstring_view name : names) {
    form += L'\\';
    form += name;
  }
  return form;
}

}  // namespace windows

namespace {

namespace fs = std::filesystem;

// CloseHandle for the owned handles of this file.
void closeHandle(HANDLE handle) { ::CloseHandle(handle); }
using Handle = windows::Owned<HANDLE, closeHandle>;

// The name a file call of this file is given for the path: its long form where it needs one.
std::wstring systemPath(const fs::path& path) { return longPathForm(path).native(); }

// Calls that report failure with INVALID_HANDLE_VALUE give an empty handle instead.
Handle openFile(const fs::path& path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags) {
  HANDLE file = ::CreateFileW(systemPath(path).c_str(), access, sharing, nullptr, disposition, flags, nullptr);
  return Handle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

std::error_code lastError() { return std::error_code(static_cast<int>(::GetLastError()), std::system_category()); }

bool isMissing(DWORD reason) { return reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND; }

// The attributes of what the path leads to: a link's own attributes say little about its target.
std::optional<DWORD> followedAttributes(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return attributes;
  const Handle target = openFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS);
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!target || !::GetFileInformationByHandle(target.get(), &facts)) return std::nullopt;
  return facts.dwFileAttributes;
}

}  // namespace

fs::path longPathForm(const fs::path& path) {
  const std::wstring& text = path.native();
  if (text.size() <= windows::kLongestPlainPath && path.is_absolute()) return path;
  // A relative path is long when the current folder makes it so: the system's own full form first.
  std::wstring full = text;
  if (!path.is_absolute() && !text.empty()) {
    const DWORD needed = ::GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    full.assign(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return path;
    full.resize(length);
  }
  if (full.size() <= windows::kLongestPlainPath) return path;
  return fs::path(windows::longPathForm(full));
}

bool isRegularFile(const fs::path& path) {
  const std::optional<DWORD> attributes = followedAttributes(path);
  return attributes && (*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool isFolder(const fs::path& path) {
  const std::optional<DWORD> attributes = followedAttributes(path);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool createFolder(const fs::path& folder, std::error_code& error) {
  error.clear();
  if (::CreateDirectoryW(systemPath(folder).c_str(), nullptr)) return true;
  return error = lastError(), false;
}

bool removePath(const fs::path& path, std::error_code& error) {
  error.clear();
  const std::wstring name = systemPath(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD reason = ::GetLastError();
    if (isMissing(reason)) return true;
    return error = std::error_code(static_cast<int>(reason), std::system_category()), false;
  }
  // RemoveDirectoryW takes a folder, or a link to one (a junction) without touching what it leads to.
  const auto remove = [&] {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(name.c_str()) : ::DeleteFileW(name.c_str());
  };
  if (remove()) return true;
  DWORD reason = ::GetLastError();
  // A read-only file (a copy keeps the attribute) goes only once the attribute is cleared.
  if (reason == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      ::SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
    if (remove()) return true;
    reason = ::GetLastError();
    ::SetFileAttributesW(name.c_str(), attributes);
  }
  return error = std::error_code(static_cast<int>(reason), std::system_category()), false;
}

bool isFileInUse(const fs::path& path) {
  if (::GetFileAttributesW(systemPath(path).c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // Opening for writing with no sharing fails while any other handle is open on the file, and
  // while a running program or a loaded library maps it.
  if (openFile(path, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return false;
  const DWORD reason = ::GetLastError();
  return reason == ERROR_SHARING_VIOLATION || reason == ERROR_LOCK_VIOLATION;
}

namespace {

// The volume and the file's index: what tells two names of one file apart from two files.
bool fileIdentity(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& facts) {
  const Handle handle = openFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS);
  return handle && ::GetFileInformationByHandle(handle.get(), &facts);
}

}  // namespace

bool renamePath(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
  error.clear();
  if (::MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  error = lastError();
  return false;
}

namespace {

// A mount-point reparse buffer as FSCTL_SET_REPARSE_POINT takes it (MinGW's headers lack the type).
struct MountPoint {
  DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  WORD dataLength = 0;
  WORD reserved = 0;
  WORD substituteOffset = 0;
  WORD substituteLength = 0;
  WORD printOffset = 0;
  WORD printLength = 0;
  wchar_t names[2 * 32768 + 8] = {};
};

// Makes `junction` a junction to the local folder `target` ("C:\..."): unlike a symbolic link it
// needs no privilege.
bool makeJunction(const fs::path& junction, const std::wstring& target, std::error_code& error) {
  const std::wstring substitute = L"\\??\\" + target;
  auto buffer = std::make_unique<MountPoint>();
  buffer->substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  buffer->printOffset = static_cast<WORD>(buffer->substituteLength + sizeof(wchar_t));
  buffer->printLength = static_cast<WORD>(target.size() * sizeof(wchar_t));
  std::copy(substitute.begin(), substitute.end(), buffer->names);
  std::copy(target.begin(), target.end(), buffer->names + substitute.size() + 1);
  buffer->dataLength = static_cast<WORD>(8 + buffer->printOffset + buffer->printLength + sizeof(wchar_t));
  if (!createFolder(junction, error)) return false;
  const Handle folder = openFile(junction, GENERIC_WRITE, 0, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  DWORD returned = 0;
  if (folder && ::DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.get(), 8 + buffer->dataLength, nullptr,
                                  0, &returned, nullptr))
    return true;
  error = lastError();
  ::RemoveDirectoryW(systemPath(junction).c_str());
  return false;
}

}  // namespace

bool copyLink(const fs::path& link, const fs::path& copy, std::error_code& error) {
  error.clear();
  // What the link leads to, as the system resolves it (a link to nothing cannot be copied).
  const Handle target = openFile(link, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS);
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!target || !::GetFileInformationByHandle(target.get(), &facts)) return error = lastError(), false;
  std::wstring resolved(32768, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(target.get(), resolved.data(), static_cast<DWORD>(resolved.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= resolved.size()) return error = lastError(), false;
  resolved.resize(length);
  // The resolved name comes as "\\?\C:\..." or "\\?\UNC\server\...": the plain form is stored.
  if (resolved.starts_with(L"\\\\?\\UNC\\")) {
    resolved = L"\\" + resolved.substr(7);
  } else if (resolved.starts_with(L"\\\\?\\")) {
    resolved = resolved.substr(4);
  }
  const bool folder = (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A junction reaches only local folders; a symbolic link needs a privilege (or developer mode).
  if (folder && !resolved.starts_with(L"\\\\") && makeJunction(copy, resolved, error)) return true;
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (::CreateSymbolicLinkW(systemPath(copy).c_str(), resolved.c_str(), flags)) return error.clear(), true;
  return error = lastError(), false;
}

bool keepPreviousExecutable(const std::filesystem::path& executable, const std::filesystem::path& previous,
                            std::error_code& error) {
  return copyFileContents(executable, previous, error);
}

bool isSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
  BY_HANDLE_FILE_INFORMATION one{};
  BY_HANDLE_FILE_INFORMATION other{};
  if (!fileIdentity(first, one) || !fileIdentity(second, other)) return false;
  return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
         one.nFileIndexLow == other.nFileIndexLow;
}

bool samePathText(const std::filesystem::path& first, const std::filesystem::path& second) {
  if (first.empty() || second.empty()) return false;
  const std::wstring one = first.lexically_normal().make_preferred().native();
  const std::wstring other = second.lexically_normal().make_preferred().native();
  return ::CompareStringOrdinal(one.c_str(), static_cast<int>(one.size()), other.c_str(),
                                static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

std::uintmax_t fileNameCount(const std::filesystem::path& file, std::error_code& error) {
  error.clear();
  const Handle handle = openFile(file, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS);
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!handle || !::GetFileInformationByHandle(handle.get(), &facts)) return error = lastError(), 0;
  return facts.nNumberOfLinks;
}

bool flushFileToDisk(const std::filesystem::path& file, std::error_code& error) {
  error.clear();
  // FlushFileBuffers needs a handle with write access; sharing everything leaves other readers
  // and writers of the file undisturbed.
  const Handle handle = openFile(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (!handle) return error = lastError(), false;
  if (!::FlushFileBuffers(handle.get())) return error = lastError(), false;
  return true;
}

bool flushFolderToDisk(const std::filesystem::path& folder, std::error_code& error) {
  error.clear();
  const std::filesystem::path name = folder.empty() ? std::filesystem::path(L".") : folder;
  const DWORD attributes = ::GetFileAttributesW(systemPath(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return error = lastError(), false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return error = std::make_error_code(std::errc::not_a_directory), false;
  // A folder opens only with backup semantics. NTFS journals its entries itself, and most file
  // systems refuse to flush a folder handle; only a folder that cannot be opened is an error.
  const Handle handle = openFile(name, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS);
  if (!handle) {
    const Handle readable = openFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!readable) return error = lastError(), false;
    return true;
  }
  ::FlushFileBuffers(handle.get());
  return true;
}

struct ExclusiveFileLock::Held {
  Handle file;
};

ExclusiveFileLock::ExclusiveFileLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
// Closing the handle releases the lock.
ExclusiveFileLock::~ExclusiveFileLock() = default;

std::unique_ptr<ExclusiveFileLock> ExclusiveFileLock::take(const std::filesystem::path& lockFile,
                                                           std::chrono::milliseconds patience,
                                                           std::error_code& error) {
  error.clear();
  auto held = std::make_unique<Held>();
  held->file = openFile(lockFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (!held->file) {
    error = lastError();
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    OVERLAPPED whole{};
    if (::LockFileEx(held->file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                     &whole))
      break;
    if (::GetLastError() != ERROR_LOCK_VIOLATION) {
      error = lastError();
      return nullptr;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = std::make_error_code(std::errc::timed_out);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::unique_ptr<ExclusiveFileLock>(new ExclusiveFileLock(std::move(held)));
}

}  // namespace tovrik::launcher
