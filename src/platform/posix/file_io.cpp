/*
 * Wraps POSIX descriptors in InputFile and OutputFile, each owning its descriptor through a Handle
 * that closes it when destroyed. InputFile opens only regular files, checking the kind both before
 * and after the open. It records size and permission bits, and reads either at an offset or from a
 * running position. OutputFile only creates new files, writes every byte, and reports errors from
 * setting permissions, syncing and closing. Failures come back as errno in the generic category or
 * as a FileRefusal.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tovrik::launcher {
namespace {

// Must be called right after the failing call, before anything else can change errno.
std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

void closeDescriptor(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

}  // namespace

// ENOTDIR counts as missing: a path through a regular file, such as a/b where a is a file, names
// nothing.
bool isMissingFileError(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

struct InputFile::Handle {
  int descriptor = -1;
  ~Handle() { closeDescriptor(descriptor); }
};

InputFile::InputFile() = default;
InputFile::~InputFile() = default;
// Leaves the moved-from file with no handle, size 0 and position 0.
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

// Closes any file already open first, so a failed open leaves the object closed. With
// LinkRule::Refuse a link at the path itself is refused, while Follow looks through it.
bool InputFile::open(const std::filesystem::path& path, LinkRule links, std::error_code& error) {
  close();
  error.clear();
  // A look first, so that no device is ever opened (opening one can act: a tape rewinds, a terminal
  // becomes the controlling one).
  struct stat facts {};
  const int looked = links == LinkRule::Refuse ? ::lstat(path.c_str(), &facts) : ::stat(path.c_str(), &facts);
  if (looked != 0) return error = lastError(), false;
  if (S_ISLNK(facts.st_mode)) {
    // Said as what the link leads to when that is no file either (a device, a pipe), which tells more.
    const bool leadsToOther = ::stat(path.c_str(), &facts) == 0 && !S_ISREG(facts.st_mode);
    // Example: under Refuse, a link to /dev/null reports NotAFile, and a link to a regular file
    // reports Link.
    return error = leadsToOther ? FileRefusal::NotAFile : FileRefusal::Link, false;
  }
  if (!S_ISREG(facts.st_mode)) return error = FileRefusal::NotAFile, false;
  // Something swapped in after the look is caught here: the open never waits (a pipe opens at once),
  // never follows a link the rule refuses, and the opened file is asked again.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == LinkRule::Refuse ? O_NOFOLLOW : 0);
  // The handle stays local until every check passes, so an early return closes the descriptor and
  // leaves the object unopened.
  auto handle = std::make_unique<Handle>();
  handle->descriptor = ::open(path.c_str(), flags);
  if (handle->descriptor < 0) {
    // O_NOFOLLOW fails with ELOOP on a final link, which here means a link appeared after the
    // lstat.
    if (errno == ELOOP && links == LinkRule::Refuse) return error = FileRefusal::Link, false;
    return error = lastError(), false;
  }
  if (::fstat(handle->descriptor, &facts) != 0) return error = lastError(), false;
  if (!S_ISREG(facts.st_mode)) return error = FileRefusal::NotAFile, false;
  handle_ = std::move(handle);
  size_ = static_cast<std::uint64_t>(facts.st_size);
  // Keeps the permission, setuid, setgid and sticky bits and masks off the file-type bits.
  permissions_ = static_cast<std::filesystem::perms>(facts.st_mode & 07777);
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

// Leaves the running position alone, so it can be mixed with read. True with got below wanted
// means end of file, and EINTR is retried.
bool InputFile::readAt(std::uint64_t offset, void* buffer, std::size_t wanted, std::size_t& got,
                       std::error_code& error) const {
  got = 0;
  error.clear();
  if (!handle_) return error = std::make_error_code(std::errc::bad_file_descriptor), false;
  char* out = static_cast<char*>(buffer);
  while (got < wanted) {
    const ssize_t piece = ::pread(handle_->descriptor, out + got, wanted - got, static_cast<off_t>(offset + got));
    if (piece < 0) {
      if (errno == EINTR) continue;
      return error = lastError(), false;
    }
    if (piece == 0) break;
    got += static_cast<std::size_t>(piece);
  }
  return true;
}

// Advances the position only by what was read, and a failed read leaves it unchanged.
bool InputFile::read(void* buffer, std::size_t wanted, std::size_t& got, std::error_code& error) {
  if (!readAt(position_, buffer, wanted, got, error)) return false;
  position_ += got;
  return true;
}

struct OutputFile::Handle {
  int descriptor = -1;
  ~Handle() { closeDescriptor(descriptor); }
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;
OutputFile::OutputFile(OutputFile&& other) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&& other) noexcept = default;

// Mode 0666 is reduced by the process umask, and setPermissions can set the exact bits afterwards.
bool OutputFile::create(const std::filesystem::path& path, std::error_code& error) {
  handle_.reset();
  error.clear();
  // O_EXCL with O_CREAT fails on anything at the name, a link (followed or not) included.
  auto handle = std::make_unique<Handle>();
  handle->descriptor =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (handle->descriptor < 0) return error = lastError(), false;
  handle_ = std::move(handle);
  return true;
}

bool OutputFile::isOpen() const { return handle_ != nullptr; }

// Loops over partial writes until every byte is out. On error, earlier bytes may already be in the
// file.
bool OutputFile::write(const void* bytes, std::size_t count, std::error_code& error) {
  error.clear();
  if (!handle_) return error = std::make_error_code(std::errc::bad_file_descriptor), false;
  const char* from = static_cast<const char*>(bytes);
  for (std::size_t written = 0; written < count;) {
    const ssize_t put = ::write(handle_->descriptor, from + written, count - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      return error = lastError(), false;
    }
    written += static_cast<std::size_t>(put);
  }
  return true;
}

bool OutputFile::setPermissions(std::filesystem::perms permissions, std::error_code& error) {
  error.clear();
  if (!handle_) return error = std::make_error_code(std::errc::bad_file_descriptor), false;
  if (::fchmod(handle_->descriptor, static_cast<mode_t>(permissions) & 07777) != 0) return error = lastError(), false;
  return true;
}

bool OutputFile::flushToDisk(std::error_code& error) {
  error.clear();
  if (!handle_) return error = std::make_error_code(std::errc::bad_file_descriptor), false;
  while (::fsync(handle_->descriptor) != 0) {
    if (errno != EINTR) return error = lastError(), false;
  }
  return true;
}

bool OutputFile::close(std::error_code& error) {
  error.clear();
  if (!handle_) return error = std::make_error_code(std::errc::bad_file_descriptor), false;
  // The descriptor is taken out of the handle before closing, so the Handle destructor never
  // closes it a second time, even when close fails.
  const int descriptor = std::exchange(handle_->descriptor, -1);
  handle_.reset();
  if (::close(descriptor) != 0) return error = lastError(), false;
  return true;
}

}  // namespace tovrik::launcher
