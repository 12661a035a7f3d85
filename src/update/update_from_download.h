// Updating an installation from a release the user downloaded: checking the file's digest against
// the release check or the ".sha256" beside it, and the whole flow with the hub's questions. The
// archive itself is read and unpacked by download_archive.h.
#pragma once

#include <filesystem>
#include <string>

#include "ui/installer_ui.h"

namespace tovrik::launcher {

// How the downloaded file's SHA-256 digest compares with what the launcher knows.
enum class DigestVerdict {
  ReleaseListed = 0,   // the release check's package digest
  MatchesSidecar = 1,  // the ".sha256" file beside it
  DiffersFromSidecar = 2,
  NothingToCompare = 3,
};

// The verdict for the download with this digest (64 lower-case hexadecimal digits).
// `releaseDigest` is the release check's package digest when it answered, else empty. A ".sha256"
// beside the download that is there but cannot be read (a folder, a pipe, a link in its place)
// counts as nothing to compare with; `sidecarProblem`, when given, then says so ("PATH can't be
// read (REASON)").
DigestVerdict digestVerdict(const std::filesystem::path& download, const std::string& digest,
                            const std::string& releaseDigest, std::string* sidecarProblem = nullptr);

// The text printed after "update from PATH: sha256 DIGEST ".
std::string verdictWords(DigestVerdict verdict);

// The update flow from the hub. `chooseDownload`: the running launcher is the installation and
// the user chooses the download; otherwise the running launcher is the download and the user
// chooses the installation. Returns 1 when the user closed the window during a question, else 0.
// A successful update starts the updated launcher and ends this one instead of returning.
int runUpdate(HubInterface& hub, const std::filesystem::path& launcherFolder, bool chooseDownload);

}  // namespace tovrik::launcher
