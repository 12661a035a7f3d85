// The release check: once per opening of the hub the launcher fetches the small release file
// latest.json from the project's web site with the system's curl, compares the version in it with
// its own and publishes the result for the hub. The request carries no identifier and no cookie,
// and nothing is downloaded or installed here: the user downloads a new version in the browser.
//
// The check runs on a detached thread that owns a shared ReleaseCheck with the hub. The thread
// writes the fields under the mutex and sets `done` last, still holding it; the hub reads `done`
// without the lock every frame and the other fields under the lock once it is set.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

// The launcher's own version, and the member of the release file's packages that belongs to
// this build.
inline constexpr const char* kLauncherVersion = "0.3.0";
inline constexpr const char* kPlatformKey = "win64";

// What the release file says. Texts are UTF-8, cleaned for display, empty when absent.
struct ReleaseInfo {
  std::string version;        // as written in the file
  std::string date;           // at most 20 bytes
  std::string downloadPage;   // at most 200 bytes, on the project's web site
  std::string packageFile;    // this platform's download file, at most 120 bytes
  std::string packageDigest;  // its SHA-256 as 64 lower-case hexadecimal digits, or empty
  std::string notes;          // one line per note: "- " + note + "\n"
};

struct ReleaseCheck {
  std::mutex mutex;  // guards every field below except done
  ReleaseInfo info;
  bool newer = false;     // the release file names a version newer than the launcher's
  bool answered = false;  // a valid release file was received
  std::atomic<bool> done{false};
};

// The release file's address: the web site's /latest.json, or for tests of the launcher the
// address in CORVEL_LAUNCHER_TEST_UPDATE_URL when it is a plain http://127.0.0.1: address.
std::string updateUrl();

// Fetches the address with curl into `body`, reading curl's standard output itself, so that
// nothing reaches the disk and no more than 1 MiB (and one read beyond it) is ever held, whatever
// the server sends, with or without an announced length. Only https addresses, or the local test
// address, are fetched; curl is killed after 8 seconds (and when the launcher ends). On failure
// `body` is empty and `error` is a short reason: "only https", "no system folder", "curl.exe is not
// available", "curl exit N" or "the release file is larger than 1 MiB".
bool downloadWithCurl(const std::string& address, std::string& body, std::string& error);

// Checks and reads the release file's text. True with `info` filled; otherwise false with `error`
// set to "not a JSON object", "no version of the form 0.2.9" or "the download page is not on "
// followed by the site's address, and `info` left as it was.
bool readReleaseFile(std::string_view text, ReleaseInfo& info, std::string& error);

// Fetches the release file into memory and reads it. First clears away what checks of earlier
// launchers left in the cache folder at the names they used, "latest.json" and
// "latest.json.<process id>.part": a file, a link (never what it leads to), a named pipe, a device
// or an empty folder there is removed without being opened; a regular file changed within the last
// minute (a launcher still running may be writing it) and a folder that holds anything (never made
// by the launcher, so not its to delete) are left. Nothing is read back from those names, so
// whatever stays there cannot hold up this check or a later one.
bool fetchRelease(ReleaseInfo& info, std::string& error);

// The numbers of a version text: from its first digit, decimal numbers separated by single dots;
// the first other character ends the list. "0.3.0" gives 0, 3, 0.
std::vector<uint64_t> versionNumbers(std::string_view version);

// Whether version a is newer than version b (shorter lists padded with zeros; a version without
// numbers is never newer).
bool isNewerVersion(std::string_view a, std::string_view b);

// The text made safe to show: control bytes and DEL dropped, cut to `limit` bytes without leaving
// a broken UTF-8 character at the end, trailing blanks removed.
std::string cleanDisplayText(std::string_view text, size_t limit);

// Called once when the hub opens: unless launcher.conf turns the check off, or the launcher runs
// offline against the real site, starts the checking thread and returns its shared state. Says
// what it decided on standard output in "update check: " lines; returns null when it did not start.
std::shared_ptr<ReleaseCheck> startReleaseCheck(const std::filesystem::path& installFolder);

}  // namespace tovrik::launcher
