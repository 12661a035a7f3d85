#include "update/update_from_download.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "common/build_settings.h"
#include "common/replace_file.h"
#include "common/status.h"
#include "common/test_hooks.h"
#include "common/text.h"
#include "disc/sha256.h"
#include "install/install_layout.h"
#include "manage/shortcuts.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/system_error.h"
#include "update/release_check.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// The web site's host name as the messages name it: the address without its scheme and path.
std::string siteHostName() {
  std::string_view address = build::website;
  const size_t scheme = address.find("://");
  if (scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  return std::string(address.substr(0, address.find('/')));
}

bool isLowerHexDigest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::uint32_t read16(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}

std::uint32_t read32(const unsigned char* bytes) { return read16(bytes) | read16(bytes + 2) << 16; }

ArchiveSummary summaryError(std::string text) {
  ArchiveSummary summary;
  summary.error = std::move(text);
  return summary;
}

// Whether an entry name could land outside the folder it is unpacked into: an absolute name, a
// drive name, or a ".." step, with either kind of slash (the download is also unpacked on Windows).
bool leavesItsFolder(std::string_view name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool readAt(std::ifstream& in, std::uint64_t offset, std::vector<unsigned char>& bytes) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return in.gcount() == static_cast<std::streamsize>(bytes.size());
}

std::string linksMessage() {
  return "That file holds links, which a Project Vantrel download never does: it isn't one. Download it again from " +
         siteHostName() + ".";
}

std::string tooLargeMessage() {
  return "That file unpacks to far more than a Project Vantrel download: it isn't one.";
}

void emptyFolder(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

fs::path updateFolder() {
  const fs::path cache = cacheFolder();
  return cache.empty() ? fs::path() : cache / "update";
}

void removeUpdateFolder() {
  const fs::path folder = updateFolder();
  if (!folder.empty()) emptyFolder(folder);
}

bool isZipName(const fs::path& path) {
  const std::string name = asciiLower(pathText(path.filename()));
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0;
}

DigestVerdict digestVerdict(const fs::path& download, const std::string& digest, const std::string& releaseDigest) {
  if (!releaseDigest.empty() && releaseDigest == digest) return DigestVerdict::ReleaseListed;
  // The ".sha256" file beside the download: its first word, which tools write in either case.
  std::ifstream sidecar(fs::path(download) += ".sha256", std::ios::binary);
  if (!sidecar) return DigestVerdict::NothingToCompare;
  std::array<char, 256> head{};
  sidecar.read(head.data(), head.size());
  std::istringstream words(std::string(head.data(), static_cast<size_t>(sidecar.gcount())));
  std::string word;
  if (!(words >> word)) return DigestVerdict::NothingToCompare;
  word = asciiLower(word);
  if (!isLowerHexDigest(word)) return DigestVerdict::NothingToCompare;
  return word == digest ? DigestVerdict::MatchesSidecar : DigestVerdict::DiffersFromSidecar;
}

std::string verdictWords(DigestVerdict verdict) {
  switch (verdict) {
    case DigestVerdict::ReleaseListed:
      return "is the one " + siteHostName() + " lists";
    case DigestVerdict::MatchesSidecar:
      return "matches only the .sha256 beside it (intact; not proof of origin)";
    case DigestVerdict::DiffersFromSidecar:
      return "DIFFERS from the .sha256 beside it";
    case DigestVerdict::NothingToCompare:
      break;
  }
  return "has nothing to compare it with";
}

ArchiveSummary readZipDirectory(const fs::path& zip) {
  constexpr std::uint64_t endRecordSize = 22;
  constexpr std::uint64_t headerSize = 46;
  constexpr std::uint32_t endSignature = 0x06054B50;
  constexpr std::uint32_t headerSignature = 0x02014B50;

  std::ifstream in(zip, std::ios::binary);
  std::error_code sizeError;
  const std::uint64_t size = in ? fs::file_size(zip, sizeError) : 0;
  if (!in || sizeError || size <= 21) return summaryError("not a zip");

  std::vector<unsigned char> tail(static_cast<size_t>(std::min<std::uint64_t>(size, endRecordSize + 65535)));
  if (!readAt(in, size - tail.size(), tail)) return summaryError("not a zip");
  size_t record = tail.size() - endRecordSize + 1;
  bool found = false;
  while (record-- > 0) {
    if (read32(&tail[record]) == endSignature) {
      found = true;
      break;
    }
  }
  if (!found) return summaryError("not a zip (no central directory)");

  const std::uint32_t count = read16(&tail[record + 10]);
  const std::uint64_t directorySize = read32(&tail[record + 12]);
  const std::uint64_t directoryOffset = read32(&tail[record + 16]);
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF ||
      directoryOffset + directorySize > size)
    return summaryError("a ZIP64 or damaged zip");

  std::vector<unsigned char> directory(static_cast<size_t>(directorySize));
  if (!readAt(in, directoryOffset, directory)) return summaryError("a damaged zip");
  ArchiveSummary summary;
  if (count == 0) return summary;
  if (directorySize <= headerSize - 1) return summaryError("a damaged zip");

  std::uint64_t position = 0;
  while (summary.entries < count) {
    if (position + headerSize > directorySize) return summaryError("a damaged zip");
    const unsigned char* header = &directory[static_cast<size_t>(position)];
    if (read32(header) != headerSignature) return summaryError("a damaged zip");
    const std::uint32_t unpacked = read32(header + 24);
    if (unpacked == 0xFFFFFFFF) return summaryError("a ZIP64 zip");
    const std::uint64_t nameLength = read16(header + 28);
    const std::uint64_t length = headerSize + nameLength + read16(header + 30) + read16(header + 32);
    if (position + length > directorySize) return summaryError("a damaged zip");
    const std::string_view name(reinterpret_cast<const char*>(header + headerSize), static_cast<size_t>(nameLength));
    if (leavesItsFolder(name)) return summaryError("a zip with a name that leads outside its folder");
    ++summary.entries;
    summary.unpackedBytes += unpacked;
    if ((read32(header + 38) >> 28) == 0xA) summary.hasLink = true;  // S_IFLNK in the Unix mode
    position += length;
  }
  return summary;
}

ArchiveSummary listTarArchive(const fs::path& archive) {
  // The tar that unpacks the download also lists it, so both see the same archive.
  const fs::path tar = systemTarProgram();
  if (tar.empty()) return summaryError("could not start tar");
  std::string output;
  std::string error;
  if (!runCaptured(tar, {"-tzvf", pathText(archive)}, fs::path(), output, error)) return summaryError(error);

  // Its verbose lines read: mode, link count, owner, group, size, date, name.
  ArchiveSummary summary;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (trimmed(line).empty()) continue;
    std::istringstream words(line);
    std::string mode, links, owner, group, size;
    if (!(words >> mode >> links >> owner >> group >> size) || size.size() > 19 ||
        !std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return summaryError("an unreadable listing");
    if (mode[0] == 'h' || mode[0] == 'l') summary.hasLink = true;
    ++summary.entries;
    // Each size is capped at the limit, so that no sum of them can wrap around.
    summary.unpackedBytes += std::min<std::uint64_t>(std::stoull(size), maximumUnpackedBytes + 1);
  }
  return summary;
}

bool checkUnpackedTree(const fs::path& folder, std::string& message) {
  std::error_code error;
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    const bool regular = fs::is_regular_file(status);
    const std::uintmax_t hardLinks = regular ? fileNameCount(it->path(), error) : 1;
    if (error) break;
    if (fs::is_symlink(status) || hardLinks > 1) return fail(message, linksMessage());
    if (regular) bytes += it->file_size(error);
    if (error) break;
    if (++entries > maximumArchiveEntries || bytes > maximumUnpackedBytes) return fail(message, tooLargeMessage());
  }
  if (error) return fail(message, "The extracted download couldn't be read (" + systemErrorText(error) + ").");
  return true;
}

bool unpackDownload(const fs::path& archive, const std::string& launcherFileName, fs::path& downloadFolder,
                    std::string& message) {
  const std::string host = siteHostName();
  message.clear();
  downloadFolder.clear();

  std::error_code error;
  const std::uint64_t size = fs::file_size(archive, error);
  if (error || size == 0) return fail(message, "The file can't be read.");
  if (size > maximumDownloadBytes)
    return fail(message, "That file is far larger than a Project Vantrel download (they are well under 100 MB).");

  const std::string name = pathText(archive.filename());
  const bool zipByName = name.ends_with(".zip") || name.ends_with(".ZIP");
  const ArchiveSummary summary = zipByName ? readZipDirectory(archive) : listTarArchive(archive);
  if (!summary.error.empty())
    return fail(message, "The download couldn't be read (" + summary.error + "). Download it again from " + host + ".");
  if (summary.hasLink) return fail(message, linksMessage());
  if (summary.entries > maximumArchiveEntries || summary.unpackedBytes > maximumUnpackedBytes)
    return fail(message, tooLargeMessage());

  const fs::path folder = updateFolder();
  if (folder.empty())
    return fail(message, "The launcher couldn't make its folder for the update: there is no private cache folder.");
  emptyFolder(folder);
  fs::create_directories(folder, error);
  if (error)
    return fail(message, "The launcher couldn't make its folder for the update (" + pathText(folder) +
                             "): " + withoutFullStop(systemErrorText(error)) + ".");
  std::string extractError;
  if (!extractZip(archive, folder, extractError)) {
    emptyFolder(folder);
    return fail(message, "The download couldn't be extracted (" + extractError + "). Download it again from " +
                             host + ".");
  }

  if (!checkUnpackedTree(folder, message)) {
    emptyFolder(folder);
    return false;
  }

  // The launcher lies at the top, in a folder, or in a folder inside one (a zip of a folder that
  // was itself unpacked from a zip), never deeper.
  const auto holdsLauncher = [&](const fs::path& candidate) {
    std::error_code ignored;
    return fs::is_regular_file(fs::symlink_status(candidate / launcherFileName, ignored)) ||
           fs::is_regular_file(fs::symlink_status(candidate / (launcherFileName + ".real"), ignored));
  };
  const auto subfolders = [](const fs::path& parent) {
    std::vector<fs::path> found;
    std::error_code listError;
    for (fs::directory_iterator it(parent, listError), end; !listError && it != end; it.increment(listError)) {
      std::error_code typeError;
      if (it->is_directory(typeError) && !it->is_symlink(typeError)) found.push_back(it->path());
    }
    return found;
  };
  std::vector<fs::path> candidates = {folder};
  for (const fs::path& child : subfolders(folder)) {
    candidates.push_back(child);
    for (const fs::path& grandchild : subfolders(child)) candidates.push_back(grandchild);
  }
  for (const fs::path& candidate : candidates) {
    if (holdsLauncher(candidate)) {
      downloadFolder = candidate;
      return true;
    }
  }
  emptyFolder(folder);
  return fail(message, "That file has no Project Vantrel launcher in it: choose the Project Vantrel download itself.");
}

namespace {

constexpr const char* kLauncherFileName = "corvel-launcher.exe";

// The file's digest read in pieces of 1 MiB; false with the reason ("it can't be read", "it
// can't be read to the end").
bool fileDigest(const fs::path& file, std::string& digest, std::string& reason) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(reason, "it can't be read");
  Sha256 context;
  sha256Init(context);
  std::vector<char> buffer(1048576);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.bad()) return fail(reason, "it can't be read to the end");
    sha256Update(context, buffer.data(), static_cast<size_t>(in.gcount()));
  }
  digest = sha256Hex(sha256Final(context));
  return true;
}

bool isRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The checks of the two folders before anything is copied; the empty text when they pass.
std::string folderProblem(const fs::path& downloadFolder, const fs::path& installation, bool chooseDownload,
                          const std::string& host) {
  const bool recognised = isRegularFile(downloadFolder / kLauncherFileName) ||
                          isRegularFile(downloadFolder / (std::string(kLauncherFileName) + ".real"));
  if (samePath(downloadFolder, installation))
    return chooseDownload ? "That is this installation. Choose the newer Project Vantrel you downloaded."
                          : "That is the folder of this download. Choose the folder where the game is installed.";
  if (!hasGameData(installation))
    return "That folder has no Project Vantrel installation. Choose the folder where you installed the game: it has "
           "an \"assets\" folder inside.";
  if (!recognised || !isRegularFile(downloadFolder / "vr/actions.json") ||
      !isRegularFile(downloadFolder / "openvr_api.dll"))
    return chooseDownload ? "That isn't a Project Vantrel download. Choose the newer Project Vantrel you downloaded "
                            "from " + host + ". (An Open Corvel download would replace the VR game with the flat one.)"
                          : "That folder has no Project Vantrel download in it. Choose the folder where you extracted "
                            "the new Project Vantrel version. (An Open Corvel download would replace the VR game "
                            "with the flat one.)";
  return {};
}

// How a question ended for the flow.
enum class Next { Go, ChooseAgain, End, Closed };

Next fromAnswer(int answer, bool chooseAgainAllowed) {
  if (answer < 0) return Next::Closed;
  if (answer == 1) return Next::End;
  return chooseAgainAllowed ? Next::ChooseAgain : Next::End;
}

}  // namespace

int runUpdate(HubInterface& hub, const fs::path& launcherFolder, bool chooseDownload) {
  const std::string host = siteHostName();
  removeUpdateFolder();
  // Every way out of the flow leaves no unpacked file behind.
  struct UpdateFolderCleanup {
    ~UpdateFolderCleanup() { removeUpdateFolder(); }
  } cleanup;

  if (chooseDownload) {
    const int answer = hub.ask(
        "Updating Project Vantrel",
        "Choose the newer Project Vantrel you downloaded from " + host +
            ": the .zip file as it is, no need to extract it (if you did, choose the corvel-launcher.exe in that "
            "folder). Your saves, settings, packs and game data stay as they are.\n\nThis is Project Vantrel 0.3.0 "
            "(Open Corvel 0.9.2 base).",
        "Choose the download", "Cancel", false);
    if (answer < 0) return 1;
    if (answer != 0) return 0;
  }

  std::string testPath = environmentValue("CORVEL_LAUNCHER_TEST_UPDATE_FILE");
  if (testPath.empty()) testPath = environmentValue("CORVEL_LAUNCHER_TEST_UPDATE_DIR");
  const bool fromTest = !testPath.empty();

  for (;;) {
    removeUpdateFolder();
    fs::path chosen;
    if (fromTest) chosen = pathFromText(testPath);
    else if (chooseDownload)
      chosen = pathFromText(hub.chooseFilePath("Choose the Project Vantrel download", "Project Vantrel download",
                                               "*.zip corvel-launcher.exe", "the downloaded .zip or corvel-launcher.exe"));
    else
      chosen = pathFromText(hub.chooseFolderPath("Choose the folder you installed the game to"));
    if (chosen.empty()) return 0;

    fs::path installation = launcherFolder;
    fs::path downloadFolder = launcherFolder;
    std::string message;
    if (chooseDownload) {
      const std::string name = pathText(chosen.filename());
      const bool isFile = isRegularFile(chosen);
      if (isFile && (name == kLauncherFileName || name == std::string(kLauncherFileName) + ".real")) {
        downloadFolder = chosen.parent_path();
      } else if (isFile && isZipName(chosen)) {
        hub.progress(101, "", "Checking the download");
        std::string digest;
        std::string reason;
        if (!fileDigest(chosen, digest, reason)) {
          message = "That file can't be read (" + reason + ").";
        } else {
          ReleaseInfo release;
          const bool answered = hub.waitForRelease(6, release);
          const DigestVerdict verdict = digestVerdict(chosen, digest, answered ? release.packageDigest : "");
          std::printf("update from %s: sha256 %s %s\n", pathText(chosen).c_str(), digest.c_str(),
                      verdictWords(verdict).c_str());
          std::fflush(stdout);
          if (verdict == DigestVerdict::DiffersFromSidecar) {
            const int answer = hub.ask("This download is damaged",
                                       "Its checksum doesn't match the .sha256 file beside it: it was cut short or "
                                       "changed. Download it again from " + host + ".\n\nNothing was changed.",
                                       "Choose another", "Cancel", true);
            const Next next = fromAnswer(answer, !fromTest);
            if (next == Next::Closed) return 1;
            if (next == Next::End) return 0;
            continue;
          }
          if (verdict != DigestVerdict::ReleaseListed) {
            const std::string text =
                verdict == DigestVerdict::MatchesSidecar
                    ? "The file is whole: it matches the .sha256 file beside it. That doesn't show where it came "
                      "from, and the launcher's update check doesn't list it (it may be an older or a newer version, "
                      "or the check is off). Install it only if you downloaded it from " + host + "."
                    : "The launcher can't check this file: the update check doesn't list it (it may be another "
                      "version, or the check is off) and there is no .sha256 file beside it. Install it only if you "
                      "downloaded it from " + host + ".";
            const int answer = hub.ask("Install this download?", text, "Install it", "Cancel", false);
            if (answer < 0) return 1;
            if (answer != 0) return 0;
          }
          hub.progress(101, "", "Extracting the download");
          unpackDownload(chosen, kLauncherFileName, downloadFolder, message);
        }
      } else {
        message = "That isn't a Project Vantrel download. Choose the .zip file you downloaded from " + host + ".";
      }
    } else {
      installation = chosen;
    }
    if (message.empty()) message = folderProblem(downloadFolder, installation, chooseDownload, host);
    if (!message.empty()) {
      removeUpdateFolder();
      const Next next = fromAnswer(hub.ask(chooseDownload ? "Choose another download" : "Choose another folder",
                                           message, "Choose again", "Cancel", true),
                                   !fromTest);
      if (next == Next::Closed) return 1;
      if (next == Next::End) return 0;
      continue;
    }

    // The build tag first, so that the copy picks the game build this installation's data needs.
    // It is written whole: a cut-off tag would name the wrong build for the next update.
    const fs::path buildTag = installation / "assets" / ".tovrik-build";
    std::error_code error;
    if (!fs::exists(buildTag, error) && !error) {
      replaceFileWhole(buildTag, installedVariant(installation) + "\n");
      killPoint("update:build-tag-written");
    }
    hub.progress(101, "", "Installing the update");
    const fs::path game = installation / "corvel.exe";
    for (int tries = 0; tries < 100 && isFileInUse(game); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string copyError;
    if (!installLauncherAndGame(downloadFolder, installation, copyError)) {
      removeUpdateFolder();
      const Next next =
          fromAnswer(hub.ask("Update did not finish", copyError, "Try again", "Cancel", true), !fromTest);
      if (next == Next::Closed) return 1;
      if (next == Next::End) return 0;
      continue;
    }
    killPoint("update:installed");
    removeUpdateFolder();

    const fs::path newLauncher = installation / kLauncherFileName;
    std::vector<ChoiceItem> choices;
    if (shouldOfferShortcutsAgain(newLauncher)) choices = shortcutChoices();
    std::vector<ChoiceItem>* offered = choices.empty() ? nullptr : &choices;
    const int answer =
        chooseDownload
            ? hub.ask("Project Vantrel updated", "The new version is installed. The launcher restarts now to use it.",
                      "Restart", "", false, offered)
            : hub.ask("Project Vantrel updated",
                      "The game in " + pathText(installation) + " is up to date.\nYour saves, settings and packs are "
                      "untouched.\n\nIts launcher opens next: to play in VR, start SteamVR first, then press Play.",
                      "Open the launcher", "Close", false, offered);
    if (answer < 0) return 1;
    if (offered) {
      const std::string shortcutErrors = applyShortcutChoices(newLauncher, choices);
      if (!shortcutErrors.empty() && hub.ask("Shortcut not made", shortcutErrors, "OK", "", true) < 0) return 1;
    }
    if (answer != 0) return 0;
    if (environmentValue("CORVEL_LAUNCHER_TEST_PRESS") == "update") {
      std::printf("update: installed; would restart %s\n", pathText(newLauncher).c_str());
      std::fflush(stdout);
      return 0;
    }
    startAndExit(newLauncher, {});
    // Only reached when the new launcher could not be started.
    hub.ask("Project Vantrel updated",
            "The new version is installed, but its launcher couldn't be started. Open corvel-launcher.exe in " +
                pathText(installation) + ".",
            "OK", "", true);
    return 0;
  }
}

}  // namespace tovrik::launcher
