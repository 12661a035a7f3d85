#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/windows/owned.h"

namespace tovrik::launcher {
namespace {

// CloseHandle for the owned handles of this file.
void closeHandle(HANDLE handle) { ::CloseHandle(handle); }
using Handle = windows::Owned<HANDLE, closeHandle>;

// Calls that report failure with INVALID_HANDLE_VALUE give an empty handle instead.
Handle openFile(const std::filesystem::path& path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags) {
  HANDLE file = ::CreateFileW(path.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
  return Handle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

}  // namespace

bool isFileInUse(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return false;
  // Opening for writing with no sharing fails while any other handle is open on the file, and
  // while a running program or a loaded library maps it.
  if (openFile(path, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return false;
  const DWORD reason = ::GetLastError();
  return reason == ERROR_SHARING_VIOLATION || reason == ERROR_LOCK_VIOLATION;
}

namespace {

std::error_code lastError() { return std::error_code(static_cast<int>(::GetLastError()), std::system_category()); }

}  // namespace

bool copyFileContents(const std::filesystem::path& source, const std::filesystem::path& destination,
                      std::error_code& error) {
  error.clear();
  // Backup semantics let a folder open too, so that it is refused as not a regular file.
  const Handle in = openFile(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS);
  if (!in) return error = lastError(), false;
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!::GetFileInformationByHandle(in.get(), &facts)) return error = lastError(), false;
  if (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return error = std::make_error_code(std::errc::invalid_argument), false;
  // The read-only attribute is what Windows keeps of the permission bits.
  const DWORD readOnly = facts.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
  Handle out = openFile(destination, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (!out) return error = lastError(), false;

  constexpr DWORD kChunk = 1 << 20;
  std::string buffer(kChunk, '\0');
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(in.get(), buffer.data(), kChunk, &got, nullptr)) return error = lastError(), false;
    if (got == 0) break;
    for (DWORD written = 0; written < got;) {
      DWORD put = 0;
      if (!::WriteFile(out.get(), buffer.data() + written, got - written, &put, nullptr)) {
        return error = lastError(), false;
      }
      written += put;
    }
  }
  // Closing reports a delayed write error of some file systems; the attribute comes last, as a
  // read-only file could not have been written.
  if (!::CloseHandle(out.release())) return error = lastError(), false;
  if (readOnly != 0 && !::SetFileAttributesW(destination.c_str(), readOnly)) {
    return error = lastError(), false;
  }
  return true;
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
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  error = lastError();
  return false;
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
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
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

FileRead readRegularFile(const std::filesystem::path& file, std::string& bytes, std::error_code& error,
                         std::uintmax_t maxBytes) {
  bytes.clear();
  error.clear();
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD reason = ::GetLastError();
    error = lastError();
    return reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND ? FileRead::Missing : FileRead::Failed;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileRead::NotAFile;
  const Handle handle = openFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (!handle) {
    error = lastError();
    return FileRead::Failed;
  }
  // A device or a pipe reached through the name is no file on a disk.
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK) return FileRead::NotAFile;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle.get(), &size)) {
    error = lastError();
    return FileRead::Failed;
  }
  if (static_cast<std::uintmax_t>(size.QuadPart) > maxBytes) return FileRead::TooLarge;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle.get(), buffer, sizeof buffer, &got, nullptr)) {
      error = lastError();
      bytes.clear();
      return FileRead::Failed;
    }
    if (got == 0) break;
    if (bytes.size() + got > maxBytes) {
      bytes.clear();
      return FileRead::TooLarge;
    }
    bytes.append(buffer, got);
  }
  return FileRead::Read;
}

bool writeWholeFile(const std::filesystem::path& file, std::string_view bytes, std::error_code& error) {
  error.clear();
  Handle out = openFile(file, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (!out) return error = lastError(), false;
  for (size_t written = 0; written < bytes.size();) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 20));
    DWORD put = 0;
    if (!::WriteFile(out.get(), bytes.data() + written, piece, &put, nullptr)) return error = lastError(), false;
    written += put;
  }
  // Closing reports a delayed write error of some file systems.
  if (!::CloseHandle(out.release())) return error = lastError(), false;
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
