/*
 * Remembers a finished installation as one absolute path line in the cache folder, and later finds
 * a playable installation other than the launcher's own folder. rememberInstallation writes the
 * record that rememberedInstallation reads back; otherInstallation tries that record first, then
 * two fixed folders, and returns the first one that holds game data and both programs.
 */
#include "core/other_installation.h"

#include <string>
#include <vector>

#include "platform/file_facts.h"
#include "common/text.h"
#include "install/install_layout.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/shell.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordName = "installation.txt";
// A path and its line end; anything longer is no record of ours.
constexpr std::uintmax_t kRecordLimit = 64 * 1024;

fs::path rememberedInstallation() {
  const fs::path cache = cacheFolder();
  if (cache.empty()) return {};
  std::string bytes;
  std::error_code error;
  // Anything but a full read, such as a missing file or one over kRecordLimit, counts as no
  // record.
  if (readRegularFile(cache / kRecordName, bytes, error, kRecordLimit) != FileRead::Read) return {};
  const std::string text = trimmed(bytes);
  // Text still spanning lines after trimming is not this record.
  if (text.empty() || text.find('\n') != std::string::npos) return {};
  const fs::path folder = pathFromText(text);
  return folder.is_absolute() ? folder : fs::path();
}

bool isPlayableInstallation(const fs::path& folder) {
  return hasGameData(folder) && isRegularFile(folder / "corvel.exe") && isRegularFile(folder / "corvel-launcher.exe");
}

bool isSameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // An error here counts as a different folder, so the candidate still goes on to the playable
  // check.
  const bool same = fs::equivalent(a, b, error);
  return !error && same;
}

}  // namespace

void rememberInstallation(const fs::path& installFolder) {
  const fs::path cache = cacheFolder();
  std::error_code error;
  const fs::path absolute = fs::absolute(installFolder, error);
  // Without a cache folder or an absolute path nothing is written, and no failure is reported.
  if (cache.empty() || error) return;
  replaceFileWhole(cache / kRecordName, pathText(absolute) + "\n");
}

fs::path otherInstallation(const fs::path& launcherFolder) {
  const std::vector<fs::path> candidates = {rememberedInstallation(), programsInstallFolder(), defaultInstallFolder()};
  for (const fs::path& candidate : candidates) {
    // Empty candidates and ones equivalent to the launcher's folder are skipped.
    if (candidate.empty() || isSameFolder(candidate, launcherFolder)) continue;
    if (isPlayableInstallation(candidate)) return candidate;
  }
  return {};
}

}  // namespace tovrik::launcher
