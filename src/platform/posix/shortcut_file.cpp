// Desktop entries as the Linux form of the launcher's shortcuts.
#include "platform/shortcut_file.h"

#include <cstdio>
#include <system_error>

#include "common/status.h"
#include "common/text.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/posix/desktop_entry.h"
#include "platform/system_error.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// A desktop entry is a few hundred bytes; a larger file at the link's place is not ours to read whole.
constexpr size_t maximumEntryBytes = 1 << 20;

}  // namespace

std::string shortcutFileName() { return "project-vantrel.desktop"; }

bool writeShortcutFile(const fs::path& link, const fs::path& launcher, bool onDesktop, std::string& error) {
  std::error_code ignored;
  createFolders(link.parent_path(), ignored);
  std::string text;
  if (!posix::desktopEntryText(launcher, fs::path(), text))
    return fail(error, "A shortcut can't name the launcher at " + pathForMessage(launcher) +
                           ": the path holds a control character or is not UTF-8.");
  const auto savingFailed = [&](const std::error_code& code) {
    return fail(error, "The shortcut couldn't be saved in " + pathForMessage(link.parent_path()) + " (" +
                           systemErrorText(code) + ").");
  };
  // The desktop reads these files while it runs, so the entry is written beside it and renamed in.
  // A file manager only starts an entry on the desktop itself when it is marked runnable.
  const fs::path part = fs::path(link) += ".part";
  const fs::perms mode = onDesktop ? fs::perms(0755) : fs::perms(0644);
  std::error_code code;
  OutputFile out;
  if (!removeLeftoverFile(part, code) || !out.create(part, code)) return savingFailed(code);
  if (!out.write(text, code) || !out.setPermissions(mode, code) || !out.close(code) ||
      !renamePath(part, link, code)) {
    out = OutputFile();
    std::error_code leftover;
    removePath(part, leftover);
    return savingFailed(code);
  }
  return true;
}

fs::path readShortcutFileTarget(const fs::path& link) {
  InputFile entry;
  std::error_code error;
  std::string text(maximumEntryBytes, '\0');
  std::size_t got = 0;
  if (!entry.open(link, LinkRule::Refuse, error) || !entry.read(text.data(), text.size(), got, error)) return {};
  text.resize(got);
  const std::string target = posix::desktopEntryLauncher(text);
  return target.empty() ? fs::path() : pathFromText(target);
}

}  // namespace tovrik::launcher
