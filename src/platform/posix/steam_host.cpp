/*
 * Lists where Steam may be installed under HOME, in the order to try, and tells whether a Steam
 * client runs by scanning /proc for a process whose comm file reads "steam". The public functions
 * read HOME and pass "/proc" to the posix forms.
 */
#include "platform/steam_host.h"

#include <string>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/posix/steam_host_rules.h"

namespace tovrik::launcher {
namespace posix {

namespace fs = std::filesystem;

std::vector<fs::path> steamFolderCandidatesUnder(const fs::path& home) {
  // An empty home gives no candidates rather than paths relative to the current folder.
  if (home.empty()) return {};
  return {
      home / ".steam/steam",
      home / ".steam/debian-installation",
      home / ".local/share/Steam",
      home / ".var/app/com.valvesoftware.Steam/data/Steam",
      home / ".var/app/com.valvesoftware.Steam/.local/share/Steam",
      home / "snap/steam/common/.local/share/Steam",
  };
}

bool steamProcessListed(const fs::path& procRoot) {
  std::error_code error;
  fs::directory_iterator entries(procRoot, error);
  // An unreadable listing counts as Steam running, so doubt answers yes.
  if (error) return true;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    // Only all-digit names are process folders; the other entries are skipped.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that ended since the listing simply has no comm file any more.
    std::string command;
    std::error_code ignored;
    // comm ends in a newline, so only the text before it is compared; "steamwebhelper" does not
    // match.
    if (readWholeFile(entries->path() / "comm", 4096, LinkRule::Refuse, command, ignored) &&
        command.substr(0, command.find('\n')) == "steam")
      return true;
  }
  // A listing cut short may have missed Steam.
  return static_cast<bool>(error);
}

}  // namespace posix

std::vector<std::filesystem::path> steamFolderCandidates() {
  const std::string home = environmentValue("HOME");
  return posix::steamFolderCandidatesUnder(home.empty() ? std::filesystem::path() : pathFromText(home));
}

bool steamClientRuns() { return posix::steamProcessListed("/proc"); }

}  // namespace tovrik::launcher
