/*
 * Checks a chosen update, unpacks it if it is a zip, and copies the new launcher and game into an
 * installation, asking the player through the hub at each step. The zip's SHA-256 is compared with
 * the digest the release check lists and, failing that, with a ".sha256" file beside it; a
 * mismatch with that file is never installed. runUpdate is one loop in which each refusal or
 * failed copy asks the player, who may choose again, cancel (return 0) or close the window (return
 * 1). The update folder is emptied when the flow starts, on every pass and every refusal, and by a
 * guard's destructor on any return. Test runs take the path from the environment and never offer
 * to choose again.
 */
#include "update/update_from_download.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "common/status.h"
#include "common/text.h"
#include "common/website.h"
#include "disc/sha256.h"
#include "install/install_layout.h"
#include "manage/shortcuts.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/replace_file.h"
#include "platform/shell.h"
#include "platform/system_error.h"
#include "platform/test_hooks.h"
#include "update/download_archive.h"
#include "update/release_check.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// Lower case only: a sidecar's word is lowered with asciiLower before it reaches this test, and a
// length other than 64 fails at once.
bool isLowerHexDigest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

// The listed digest is tried first, and the sidecar is read only when that digest is empty or
// differs. For example, with no release answer and a sidecar holding "ABCD…  game.zip", the first
// word is lowered and compared with `digest`. `sidecarProblem` is set only when a sidecar exists
// but can't be opened or read; a missing one stays silent.
DigestVerdict digestVerdict(const fs::path& download, const std::string& digest, const std::string& releaseDigest,
                            std::string* sidecarProblem) {
  if (sidecarProblem) sidecarProblem->clear();
  if (!releaseDigest.empty() && releaseDigest == digest) return DigestVerdict::ReleaseListed;
  // The ".sha256" file beside the download: its first word, which tools write in either case. Only
  // its head is read, so a file of any length (or one that never ends) costs one small read.
  const fs::path sidecarPath = fs::path(download) += ".sha256";
  InputFile sidecar;
  std::error_code error;
  std::array<char, 256> head{};
  std::size_t got = 0;
  // A sidecar that is a link is refused here, unlike the download itself, and any failure to open
  // or read it means there is nothing to compare.
  if (!sidecar.open(sidecarPath, LinkRule::Refuse, error) || !sidecar.read(head.data(), head.size(), got, error)) {
    if (sidecarProblem && !isMissingFileError(error))
      *sidecarProblem = pathForMessage(sidecarPath) + " can't be read (" + fileProblemText(error) + ")";
    return DigestVerdict::NothingToCompare;
  }
  std::istringstream words(std::string(head.data(), got));
  std::string word;
  // An empty sidecar, or one holding only blanks, gives no word.
  if (!(words >> word)) return DigestVerdict::NothingToCompare;
  word = asciiLower(word);
  if (!isLowerHexDigest(word)) return DigestVerdict::NothingToCompare;
  return word == digest ? DigestVerdict::MatchesSidecar : DigestVerdict::DiffersFromSidecar;
}

// Finishes the sentence "sha256 <digest> …" that runUpdate prints for a chosen zip.
std::string verdictWords(DigestVerdict verdict) {
  switch (verdict) {
    case DigestVerdict::ReleaseListed:
      return "is the one " + websiteHost() + " lists";
    case DigestVerdict::MatchesSidecar:
      return "matches only the .sha256 beside it (intact; not proof of origin)";
    case DigestVerdict::DiffersFromSidecar:
      return "DIFFERS from the .sha256 beside it";
    case DigestVerdict::NothingToCompare:
      break;
  }
  return "has nothing to compare it with";
}

namespace {

constexpr const char* kLauncherFileName = "corvel-launcher.exe";

// The file's digest read in pieces of 1 MiB; false with the reason ("it is not a file (...)", the
// system's words for a read that failed). The player chose the file, so a link to it is followed.
bool fileDigest(const fs::path& file, std::string& digest, std::string& reason) {
  // A read shorter than the buffer is taken as the end, so a file of exactly 2 MiB takes a third
  // read that gets 0 bytes before the digest is finished.
  InputFile in;
  std::error_code error;
  if (!in.open(file, LinkRule::Follow, error)) return fail(reason, fileProblemText(error));
  Sha256 context;
  sha256Init(context);
  std::vector<char> buffer(1048576);
  for (;;) {
    std::size_t got = 0;
    if (!in.read(buffer.data(), buffer.size(), got, error)) return fail(reason, fileProblemText(error));
    sha256Update(context, buffer.data(), got);
    if (got < buffer.size()) break;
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
  // The launcher file or its ".real" twin counts as the launcher. The order of the checks decides
  // which message is shown: the same folder first, then an installation without game data, then a
  // download missing the launcher, vr/actions.json or openvr_api.dll.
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

// A negative answer means the window was closed and 1 is the second button. Any other answer
// chooses again only when that is allowed, so fromAnswer(0, false) gives End.
Next fromAnswer(int answer, bool chooseAgainAllowed) {
  if (answer < 0) return Next::Closed;
  if (answer == 1) return Next::End;
  return chooseAgainAllowed ? Next::ChooseAgain : Next::End;
}

}  // namespace

// Returns 1 when the hub's window was closed during a question and 0 for every other ending,
// whether or not the update was installed.
int runUpdate(HubInterface& hub, const fs::path& launcherFolder, bool chooseDownload) {
  const std::string host = websiteHost();
  // Clears anything unpacked by a flow that ended before its own cleanup ran.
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
    // Closing the window returns 1; the Cancel button returns 0.
    if (answer < 0) return 1;
    if (answer != 0) return 0;
  }

  // A test file wins over a test folder when both are set.
  std::string testPath = environmentValue("CORVEL_LAUNCHER_TEST_UPDATE_FILE");
  if (testPath.empty()) testPath = environmentValue("CORVEL_LAUNCHER_TEST_UPDATE_DIR");
  const bool fromTest = !testPath.empty();

  for (;;) {
    // Each new choice starts with an empty update folder, so files from a refused download can't
    // mix with the next one.
    removeUpdateFolder();
    fs::path chosen;
    if (fromTest) chosen = pathFromText(testPath);
    else if (chooseDownload)
      chosen = pathFromText(hub.chooseFilePath("Choose the Project Vantrel download", "Project Vantrel download",
                                               "*.zip corvel-launcher.exe", "the downloaded .zip or corvel-launcher.exe"));
    else
      chosen = pathFromText(hub.chooseFolderPath("Choose the folder you installed the game to"));
    // An empty path is a cancelled file or folder dialog and ends the flow quietly.
    if (chosen.empty()) return 0;

    // In download mode the launcher's own folder is the installation; in folder mode this
    // launcher's folder is the download being installed elsewhere.
    fs::path installation = launcherFolder;
    fs::path downloadFolder = launcherFolder;
    std::string message;
    if (chooseDownload) {
      const std::string name = pathText(chosen.filename());
      const bool isFile = isRegularFile(chosen);
      // A chosen launcher file means the download is already unpacked, so the folder that holds it
      // is the download.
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
          // Without an answer the listed digest is empty, so only the sidecar can decide.
          const bool answered = hub.waitForRelease(6, release);
          std::string sidecarProblem;
          const DigestVerdict verdict =
              digestVerdict(chosen, digest, answered ? release.packageDigest : "", &sidecarProblem);
          // A sidecar that can't be read is only reported on standard error; the flow then treats
          // the download as having nothing to compare with.
          if (!sidecarProblem.empty()) {
            std::fprintf(stderr, "%s: the download has no .sha256 to compare with.\n", sidecarProblem.c_str());
            std::fflush(stderr);
          }
          std::printf("update from %s: sha256 %s %s\n", pathForMessage(chosen).c_str(), digest.c_str(),
                      verdictWords(verdict).c_str());
          std::fflush(stdout);
          // A download that differs from its sidecar is never installed: the player can only
          // choose another file or stop.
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
          // A download matching only its sidecar, or with nothing to compare, is installed only
          // after the player agrees; a digest listed by the site goes straight on.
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
          // On success `downloadFolder` points inside the update folder; on failure `message` is
          // filled and the refusal below shows it.
          unpackDownload(chosen, kLauncherFileName, downloadFolder, message);
        }
      } else {
        message = "That isn't a Project Vantrel download. Choose the .zip file you downloaded from " + host + ".";
      }
    } else {
      installation = chosen;
    }
    // The folder checks run only when no earlier step has already refused the choice.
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
    // An existing tag is kept. When its existence can't be learned, no tag is written, so a tag is
    // never written over one that may already be there.
    if (!fs::exists(buildTag, error) && !error) {
      replaceFileWhole(buildTag, installedVariant(installation) + "\n");
      killPoint("update:build-tag-written");
    }
    hub.progress(101, "", "Installing the update");
    const fs::path game = installation / "corvel.exe";
    // Waits at most 100 × 100 ms, ten seconds, for the game to close, then copies anyway and
    // leaves any failure to the copy.
    for (int tries = 0; tries < 100 && isFileInUse(game); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string copyError;
    // A failed copy offers "Try again", which starts the loop over with a new choice.
    if (!installLauncherAndGame(downloadFolder, installation, copyError)) {
      removeUpdateFolder();
      const Next next =
          fromAnswer(hub.ask("Update did not finish", copyError, "Try again", "Cancel", true), !fromTest);
      if (next == Next::Closed) return 1;
      if (next == Next::End) return 0;
      continue;
    }
    killPoint("update:installed");
    // The unpacked files are no longer needed once the copy is done, so they go before the final
    // questions.
    removeUpdateFolder();

    const fs::path newLauncher = installation / kLauncherFileName;
    std::vector<ChoiceItem> choices;
    // Shortcut choices ride along with the final question only when the new launcher should offer
    // them again.
    if (shouldOfferShortcutsAgain(newLauncher)) choices = shortcutChoices();
    std::vector<ChoiceItem>* offered = choices.empty() ? nullptr : &choices;
    const int answer =
        chooseDownload
            ? hub.ask("Project Vantrel updated", "The new version is installed. The launcher restarts now to use it.",
                      "Restart", "", false, offered)
            : hub.ask("Project Vantrel updated",
                      "The game in " + pathForMessage(installation) + " is up to date.\nYour saves, settings and packs are "
                      "untouched.\n\nIts launcher opens next: to play in VR, start SteamVR first, then press Play.",
                      "Open the launcher", "Close", false, offered);
    // A closed window returns before any shortcut choice is applied.
    if (answer < 0) return 1;
    // The chosen shortcuts are made for either button, before the flow decides whether to start
    // the new launcher.
    if (offered) {
      const std::string shortcutErrors = applyShortcutChoices(newLauncher, choices);
      if (!shortcutErrors.empty() && hub.ask("Shortcut not made", shortcutErrors, "OK", "", true) < 0) return 1;
    }
    // Answer 0 is "Restart" or "Open the launcher"; any other answer ends here without starting
    // it.
    if (answer != 0) return 0;
    // A test run reports the launcher it would start instead of starting it.
    if (environmentValue("CORVEL_LAUNCHER_TEST_PRESS") == "update") {
      std::printf("update: installed; would restart %s\n", pathText(newLauncher).c_str());
      std::fflush(stdout);
      return 0;
    }
    startAndExit(newLauncher, {});
    // Only reached when the new launcher could not be started.
    hub.ask("Project Vantrel updated",
            "The new version is installed, but its launcher couldn't be started. Open corvel-launcher.exe in " +
                pathForMessage(installation) + ".",
            "OK", "", true);
    return 0;
  }
}

}  // namespace tovrik::launcher
