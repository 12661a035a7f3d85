// Desktop entries as the Linux form of the launcher's shortcuts.
#include "platform/shortcut_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/status.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/posix/desktop_entry.h"
#include "platform/system_error.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// A desktop entry is a few hundred bytes; a larger file at the link's place is not ours to read whole.
constexpr size_t maximumEntryBytes = 1 << 20;

bool writeAll(int descriptor, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

std::string shortcutFileName() { return "project-vantrel.desktop"; }

bool writeShortcutFile(const fs::path& link, const fs::path& launcher, bool onDesktop, std::string& error) {
  std::error_code ignored;
  createFolders(link.parent_path(), ignored);
  std::string text;
  if (!posix::desktopEntryText(launcher, fs::path(), text))
    return fail(error, "A shortcut can't name the launcher at " + pathForMessage(launcher) +
                           ": the path holds a control character or is not UTF-8.");
  const auto savingFailed = [&](int code) {
    return fail(error, "The shortcut couldn't be saved in " + pathForMessage(link.parent_path()) + " (" +
                           systemErrorText(code) + ").");
  };
  // The desktop reads these files while it runs, so the entry is written beside it and renamed in.
  // A file manager only starts an entry on the desktop itself when it is marked runnable.
  const fs::path part = fs::path(link) += ".part";
  const mode_t mode = onDesktop ? 0755 : 0644;
  const int descriptor = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (descriptor < 0) return savingFailed(errno);
  bool written = writeAll(descriptor, text) && ::fchmod(descriptor, mode) == 0;
  int code = errno;
  if (::close(descriptor) != 0 && written) {
    written = false;
    code = errno;
  }
  if (written && ::rename(part.c_str(), link.c_str()) != 0) {
    written = false;
    code = errno;
  }
  if (!written) {
    ::unlink(part.c_str());
    return savingFailed(code);
  }
  return true;
}

fs::path readShortcutFileTarget(const fs::path& link) {
  const int descriptor = ::open(link.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return {};
  struct stat facts {};
  std::string text;
  if (::fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode)) {
    char buffer[4096];
    while (text.size() < maximumEntryBytes) {
      const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      text.append(buffer, static_cast<size_t>(got));
    }
  }
  ::close(descriptor);
  const std::string target = posix::desktopEntryLauncher(text);
  return target.empty() ? fs::path() : pathFromText(target);
}

}  // namespace tovrik::launcher
