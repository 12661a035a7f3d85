#include "platform/file_io.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "platform/windows/owned.h"

namespace tovrik::launcher {
namespace {

void closeHandle(HANDLE handle) { ::CloseHandle(handle); }
using OwnedHandle = windows::Owned<HANDLE, closeHandle>;

std::error_code lastError() { return std::error_code(static_cast<int>(::GetLastError()), std::system_category()); }

// The name the system's calls are given: the long form where the path needs one.
std::wstring systemPath(const std::filesystem::path& path) { return longPathForm(path).native(); }

OwnedHandle openExisting(const std::filesystem::path& path, DWORD flags) {
  HANDLE file =
      ::CreateFileW(systemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
  return OwnedHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// A symbolic link, a junction or another name-surrogate reparse point: a name that leads elsewhere.
// Other reparse points (deduplicated or cloud files) are files of their own.
bool leadsElsewhere(DWORD attributes, DWORD reparseTag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT ||
          IsReparseTagNameSurrogate(reparseTag));
}

}  // namespace

bool isMissingFileError(const std::error_code& error) {
  if (error.category() == std::system_category())
    return error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND;
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

struct InputFile::Handle {
  OwnedHandle file;
};

InputFile::InputFile() = default;
InputFile::~InputFile() = default;
InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::move(other.handle_)),
      size_(std::exchange(other.size_, 0)),
      permissions_(other.permissions_),
      position_(std::exchange(other.position_, 0)) {}
InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    handle_ = std::move(other.handle_);
    size_ = std::exchange(other.size_, 0);
    permissions_ = other.permissions_;
    position_ = std::exchange(other.position_, 0);
  }
  return *this;
}

bool InputFile::open(const std::filesystem::path& path, LinkRule links, std::error_code& error) {
  close();
  error.clear();
  // A look first, so that no device and no folder is ever opened.
  const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return error = lastError(), false;
  if (links == LinkRule::Follow || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return error = FileRefusal::NotAFile, false;
  }
  // With the link rule, the name itself is opened, never what a link there leads to; the handle then
  // says what stands there.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS |
                      (links == LinkRule::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  OwnedHandle file = openExisting(path, flags);
  if (!file) return error = lastError(), false;
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return error = FileRefusal::NotAFile, false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    return error = lastError(), false;
  }
  // A link to a folder (a junction) is said as a folder, which tells more.
  if (links == LinkRule::Refuse && leadsElsewhere(tag.FileAttributes, tag.ReparseTag))
    return error = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileRefusal::NotAFile : FileRefusal::Link, false;
  if (links == LinkRule::Refuse && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A file that is a reparse point of another kind reads through its filter, not as the point.
    file = openExisting(path, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS);
    if (!file) return error = lastError(), false;
    if (::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag))
      return error = FileRefusal::NotAFile, false;
  }
  if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return error = FileRefusal::NotAFile, false;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) return error = lastError(), false;
  handle_ = std::make_unique<Handle>();
  handle_->file = std::move(file);
  size_ = static_cast<std::uint64_t>(size.QuadPart);
  using std::filesystem::perms;
  permissions_ = (tag.FileAttributes & FILE_ATTRIBUTE_READONLY)
                     ? perms::owner_read | perms::group_read | perms::others_read
                     : perms::owner_read | perms::owner_write | perms::group_read | perms::group_write |
                           perms::others_read | perms::others_write;
  position_ = 0;
  return true;
}

bool InputFile::isOpen() const { return handle_ != nullptr; }

void InputFile::close() {
  handle_.reset();
  size_ = 0;
  permissions_ = std::filesystem::perms::none;
  position_ = 0;
}

std::uint64_t InputFile::size() const { return size_; }

std::filesystem::perms InputFile::permissions() const { return permissions_; }

bool InputFile::readAt(std::uint64_t offset, void* buffer, std::size_t wanted, std::size_t& got,
                       std::error_code& error) const {
  got = 0;
  error.clear();
  if (!handle_) return error = std::error_code(ERROR_INVALID_HANDLE, std::system_category()), false;
  char* out = static_cast<char*>(buffer);
  while (got < wanted) {
    // The offset goes with each read, so the handle's own position is never relied on.
    const std::uint64_t at = offset + got;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(wanted - got, 1u << 24));
    DWORD read = 0;
    if (!::ReadFile(handle_->file.get(), out + got, piece, &read, &where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return error = lastError(), false;
    }
    if (read == 0) break;
    got += read;
  }
  return true;
}

bool InputFile::read(void* buffer, std::size_t wanted, std::size_t& got, std::error_code& error) {
  if (!readAt(position_, buffer, wanted, got, error)) return false;
  position_ += got;
  return true;
}

struct OutputFile::Handle {
  OwnedHandle file;
  std::filesystem::path path;
  bool readOnly = false;
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;
OutputFile::OutputFile(OutputFile&& other) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&& other) noexcept = default;

bool OutputFile::create(const std::filesystem::path& path, std::error_code& error) {
  handle_.reset();
  error.clear();
  // CREATE_NEW fails on anything at the name; the reparse flag keeps a link made there in the meantime
  // from being followed.
  HANDLE file = ::CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return error = lastError(), false;
  OwnedHandle owned(file);
  // A device name ("NUL", "COM1") opens the device whatever the folder: that is no new file.
  if (::GetFileType(owned.get()) != FILE_TYPE_DISK) return error = FileRefusal::NotAFile, false;
  handle_ = std::make_unique<Handle>();
  handle_->file = std::move(owned);
  handle_->path = path;
  return true;
}

bool OutputFile::isOpen() const { return handle_ != nullptr; }

bool OutputFile::write(const void* bytes, std::size_t count, std::error_code& error) {
  error.clear();
  if (!handle_) return error = std::error_code(ERROR_INVALID_HANDLE, std::system_category()), false;
  const char* from = static_cast<const char*>(bytes);
  for (std::size_t written = 0; written < count;) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count - written, 1u << 20));
    DWORD put = 0;
    if (!::WriteFile(handle_->file.get(), from + written, piece, &put, nullptr)) return error = lastError(), false;
    written += put;
  }
  return true;
}

bool OutputFile::setPermissions(std::filesystem::perms permissions, std::error_code& error) {
  error.clear();
  if (!handle_) return error = std::error_code(ERROR_INVALID_HANDLE, std::system_category()), false;
  using std::filesystem::perms;
  handle_->readOnly = (permissions & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
  return true;
}

bool OutputFile::flushToDisk(std::error_code& error) {
  error.clear();
  if (!handle_) return error = std::error_code(ERROR_INVALID_HANDLE, std::system_category()), false;
  if (!::FlushFileBuffers(handle_->file.get())) return error = lastError(), false;
  return true;
}

bool OutputFile::close(std::error_code& error) {
  error.clear();
  if (!handle_) return error = std::error_code(ERROR_INVALID_HANDLE, std::system_category()), false;
  const std::unique_ptr<Handle> held = std::move(handle_);
  // Closing reports a delayed write error of some file systems; the read-only attribute comes last, as
  // a read-only file could not have been written.
  if (!::CloseHandle(held->file.release())) return error = lastError(), false;
  if (held->readOnly && !::SetFileAttributesW(systemPath(held->path).c_str(), FILE_ATTRIBUTE_READONLY))
    return error = lastError(), false;
  return true;
}

}  // namespace tovrik::launcher
