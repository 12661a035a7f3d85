/*
 * Wraps the POSIX file operations the launcher relies on: creating and removing paths, copying
 * links, renaming, hard-linking, flushing files and folders to disk, and an exclusive lock file.
 * isFileInUse scans /proc for another process whose executable, memory mappings or open
 * descriptors refer to the same device and inode as the given path, with FileIdentity as the
 * comparison key. Flushes go through a Descriptor that owns the open descriptor and closes it
 * explicitly, so a failing close is reported. ExclusiveFileLock::take polls a non-blocking flock
 * until it succeeds or its patience runs out, and the returned object keeps the descriptor, and so
 * the lock, alive. Failures come back through std::error_code out-parameters.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "platform/file_io.h"

namespace tovrik::launcher {
namespace {

// Device plus inode names a file whatever path reaches it; two paths with equal identities are the
// same file, while an inode alone can repeat across devices.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// stat follows links, so /proc/<pid>/exe and the entries of /proc/<pid>/fd resolve to the file
// they point at; on failure `identity` is left untouched and false is returned.
bool identityOf(const std::string& path, FileIdentity& identity) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return false;
  identity = {facts.st_dev, facts.st_ino};
  return true;
}

// /proc/<pid>/maps names the mapped file's inode in its fifth column.
bool mapsHold(const std::string& mapsPath, const FileIdentity& target, const std::string& targetPath) {
  InputFileStream maps;
  std::error_code error;
  if (!maps.open(mapsPath, LinkRule::Refuse, error)) return false;
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device;
    unsigned long long inode = 0;
    if (!(fields >> range >> permissions >> offset >> device >> inode)) continue;
    // Anonymous mappings list inode 0, so a 0 never counts as a match, even against a target whose
    // inode were 0.
    if (inode != static_cast<unsigned long long>(target.inode) || inode == 0) continue;
    std::string mappedPath;
    // The rest of the line after the whitespace is the mapped path, which may be empty or hold
    // spaces; getline keeps the spaces.
    std::getline(fields >> std::ws, mappedPath);
    // A text match against the absolute, normalized target is enough; otherwise the mapped path is
    // stat-ed, so that another spelling of the same file still counts.
    if (mappedPath == targetPath) return true;
    FileIdentity mapped;
    if (!mappedPath.empty() && identityOf(mappedPath, mapped) && mapped == target) return true;
  }
  return false;
}

// Each entry of /proc/<pid>/fd is a link to an open file, and stat through it gives that file's
// identity; a folder that cannot be opened counts as holding nothing.
bool descriptorsHold(const std::string& fdFolder, const FileIdentity& target) {
  DIR* folder = ::opendir(fdFolder.c_str());
  if (!folder) return false;
  bool held = false;
  while (dirent* entry = ::readdir(folder)) {
    // Skips "." and "..", which are the folder itself and its parent, not descriptors.
    if (entry->d_name[0] == '.') continue;
    FileIdentity identity;
    if (identityOf(fdFolder + "/" + entry->d_name, identity) && identity == target) {
      held = true;
      break;
    }
  }
  ::closedir(folder);
  return held;
}

}  // namespace

std::filesystem::path longPathForm(const std::filesystem::path& path) { return path; }

bool isRegularFile(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

bool isFolder(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

bool createFolder(const std::filesystem::path& folder, std::error_code& error) {
  error.clear();
  // The 0777 mode is narrowed by the process umask; a folder that already exists is reported as an
  // error (EEXIST), not as success.
  if (::mkdir(folder.c_str(), 0777) == 0) return true;
  // The comma expression stores the error and then yields false.
  return error = std::error_code(errno, std::generic_category()), false;
}

bool removePath(const std::filesystem::path& path, std::error_code& error) {
  error.clear();
  struct stat facts {};
  // lstat, so that a link is removed itself and its target is left alone.
  if (::lstat(path.c_str(), &facts) != 0) {
    // A path that is already gone counts as removed, so removing twice succeeds.
    if (errno == ENOENT) return true;
    return error = std::error_code(errno, std::generic_category()), false;
  }
  // rmdir only removes an empty folder; ENOENT here means the path vanished after lstat, which is
  // also success.
  if ((S_ISDIR(facts.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) == 0 || errno == ENOENT) return true;
  return error = std::error_code(errno, std::generic_category()), false;
}

bool copyLink(const std::filesystem::path& link, const std::filesystem::path& copy, std::error_code& error) {
  error.clear();
  std::filesystem::copy_symlink(link, copy, error);
  return !error;
}

// Returns false both when nothing holds the file and when it cannot tell: the path cannot be
// stat-ed or /proc cannot be opened.
bool isFileInUse(const std::filesystem::path& path) {
  FileIdentity target;
  if (!identityOf(path.string(), target)) return false;
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
  // The launcher's own process is skipped, so its own handles and mappings of the file never
  // count.
  const std::string self = std::to_string(::getpid());

  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool inUse = false;
  while (!inUse) {
    dirent* entry = ::readdir(proc);
    if (!entry) break;
    const std::string pid = entry->d_name;
    // Only all-digit names are process folders: "1234" qualifies, "self" and "net" do not.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    const std::string base = "/proc/" + pid;
    FileIdentity running;
    // Short-circuits from the cheapest check to the costliest, and the loop ends at the first
    // process found holding the file.
    inUse = (identityOf(base + "/exe", running) && running == target) || mapsHold(base + "/maps", target, absolute) ||
            descriptorsHold(base + "/fd", target);
  }
  ::closedir(proc);
  return inUse;
}

namespace {

// Owns a file descriptor for the length of one copy.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  // Closes only a descriptor still owned; a negative one, from a failed open or after close(), is
  // left alone.
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that an error the close reports (a delayed write on some file systems) is seen.
  int close() {
    const int result = ::close(fd_);
    // fd_ becomes -1 even when close fails, so the destructor never closes that number again after
    // it may have been reused.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Must be called straight after the failing call, before anything else can overwrite errno.
std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

namespace {

// Takes ownership of `fd` even when it is the -1 of a failed open, so callers pass open()'s result
// directly and get errno from that open.
bool flushDescriptor(int fd, bool folder, std::error_code& error) {
  Descriptor held(fd);
  if (held.get() < 0) return error = lastError(), false;
  // A flush interrupted by a signal (EINTR) is retried.
  while (::fsync(held.get()) != 0) {
    if (errno == EINTR) continue;
    // Some file systems (and FUSE ones) cannot flush a folder and say so; there is nothing more to do.
    if (folder && (errno == EINVAL || errno == ENOTSUP)) break;
    return error = lastError(), false;
  }
  if (held.close() != 0) return error = lastError(), false;
  return true;
}

}  // namespace

bool renamePath(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
  std::filesystem::rename(from, to, error);
  return !error;
}

bool keepPreviousExecutable(const std::filesystem::path& executable, const std::filesystem::path& previous,
                            std::error_code& error) {
  error.clear();
  // Makes `previous` a second name for the same inode, so the contents stay reachable there after
  // the original name is replaced or removed; fails if `previous` already exists.
  std::filesystem::create_hard_link(executable, previous, error);
  return !error;
}

bool isSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
  std::error_code error;
  // A failure of equivalent, such as either path missing, yields false.
  return std::filesystem::equivalent(first, second, error) && !error;
}

// Pure text comparison with no file system access: "a/./b" matches "a/b", but a link never matches
// its target; an empty path matches nothing.
bool samePathText(const std::filesystem::path& first, const std::filesystem::path& second) {
  if (first.empty() || second.empty()) return false;
  return first.lexically_normal().native() == second.lexically_normal().native();
}

// The number of hard links to the file, e.g. 2 right after keepPreviousExecutable.
std::uintmax_t fileNameCount(const std::filesystem::path& file, std::error_code& error) {
  return std::filesystem::hard_link_count(file, error);
}

bool flushFileToDisk(const std::filesystem::path& file, std::error_code& error) {
  error.clear();
  // fsync writes the file's data whichever descriptor asks, a read-only one included.
  return flushDescriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC), false, error);
}

bool flushFolderToDisk(const std::filesystem::path& folder, std::error_code& error) {
  error.clear();
  // An empty path stands for the current folder.
  const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
  // O_DIRECTORY makes the open fail when the path is not a folder.
  return flushDescriptor(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), true, error);
}

struct ExclusiveFileLock::Held {
  int descriptor = -1;
  ~Held() {
    if (descriptor >= 0) ::close(descriptor);  // closing the last descriptor releases the lock
  }
};

ExclusiveFileLock::ExclusiveFileLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
ExclusiveFileLock::~ExclusiveFileLock() = default;

std::unique_ptr<ExclusiveFileLock> ExclusiveFileLock::take(const std::filesystem::path& lockFile,
                                                           std::chrono::milliseconds patience,
                                                           std::error_code& error) {
  error.clear();
  auto held = std::make_unique<Held>();
  // O_CREAT makes the lock file when it is missing, and nothing here removes it; O_CLOEXEC keeps
  // child processes from inheriting the descriptor and with it the lock.
  held->descriptor = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (held->descriptor < 0) {
    error = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  // flock: the lock belongs to this open file, so two takers in one process exclude each other too.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // LOCK_NB makes each attempt return at once; failures retry every 10 ms until the deadline.
  while (::flock(held->descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = std::error_code(errno, std::generic_category());
      return nullptr;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = std::make_error_code(std::errc::timed_out);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // On every failure path `held` is destroyed instead, which closes the descriptor.
  return std::unique_ptr<ExclusiveFileLock>(new ExclusiveFileLock(std::move(held)));
}

}  // namespace tovrik::launcher
