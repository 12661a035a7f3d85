// The shell services whose rules are the same on every system, built on the system's own known
// folders and cache folder.
#include <cstdio>

#include "common/text.h"
#include "platform/shell.h"

namespace tovrik::launcher {

namespace fs = std::filesystem;

// Local AppData is preferred; when the system cannot name it, the install goes into the current
// folder.
fs::path defaultInstallFolder() {
  const fs::path localAppData = knownFolder(KnownFolder::LocalAppData);
  if (!localAppData.empty()) return localAppData / "TovrikVR";
  std::error_code error;
  // If the current folder cannot be read, current_path gives an empty path, so the result is the
  // relative "tovrik-vr-data".
  return fs::current_path(error) / "tovrik-vr-data";
}

fs::path programsInstallFolder() {
  const fs::path localAppData = knownFolder(KnownFolder::LocalAppData);
  if (localAppData.empty()) return {};
  return localAppData / "Programs" / "Project Vantrel";
}

std::string chosenPathText(const fs::path& chosen) {
  if (chosen.empty()) return {};
  std::string text;
  std::string refusal;
  // A name with no exact text is explained in an error box, and an empty result leaves the form as
  // if nothing was chosen.
  if (!exactPathText(chosen, text, refusal)) {
    showMessageBox("Project Vantrel", refusal, true);
    return {};
  }
  return text;
}

void removeOldBoxArt() {
  const fs::path cache = cacheFolder();
  if (cache.empty()) return;
  const fs::path art = cache / "art";
  std::error_code error;
  // A failed check counts as absent: nothing is removed or printed.
  if (!fs::exists(art, error)) return;
  const std::uintmax_t removed = fs::remove_all(art, error);
  // remove_all reports a failure as uintmax_t(-1), so the count is printed as 0 and the line says
  // not all of it went.
  const bool incomplete = static_cast<bool>(error) || removed == static_cast<std::uintmax_t>(-1);
  std::printf("removed the box art earlier versions downloaded (%s, %llu files)%s\n", pathForMessage(art).c_str(),
              static_cast<unsigned long long>(removed == static_cast<std::uintmax_t>(-1) ? 0 : removed),
              incomplete ? " - not all of it" : "");
  // Flushed so the line is written out at once, not left in stdout's buffer.
  std::fflush(stdout);
}

}  // namespace tovrik::launcher
