/*
 * Runs Add to Steam from three places: the hub's button, the end of an install, and Move Install.
 * Each entry point first settles on a Steam folder and a running flag. They come from the test
 * variables when CORVEL_LAUNCHER_TEST_STEAM_DIR is set; a test run without that folder leaves the
 * real Steam alone; otherwise the real Steam is looked up. The launcher's shortcut request then
 * goes to steam_library, and the returned status becomes a box message, a closing sentence or a
 * log line on standard output.
 */
#include "steam/add_to_steam.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/text.h"
#include "platform/environment.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// Compared against the existing entry's name, so another name is shown only when it differs from
// this one.
constexpr const char* kAppName = "Project Vantrel";
constexpr const char* kLauncherFile = "corvel-launcher.exe";
// Added only when the entry already in the list has its OpenVR flag off.
constexpr const char* kVrHint =
    "\n\nTo start it from SteamVR's library in the headset too, tick \"Include in VR Library\" in its Properties in "
    "Steam.";

// Flushed after every line, so each log line is out at once rather than waiting in the buffer.
void logLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Used only for the Failed case, after Steam's own error text.
std::string handMadeHint(const fs::path& installFolder) {
  return std::string("You can add it by hand: in Steam, Games > Add a Non-Steam Game to My Library, then Browse to ") +
         kLauncherFile + " in " + pathForMessage(installFolder) + ".";
}

// Any value counts, even an empty one, unlike the environmentValue checks, which treat an empty
// value as unset.
bool environmentIsSet(const char* name) { return std::getenv(name) != nullptr; }

// Steam's folder and whether it runs, made up when a test names a folder.
struct SteamHost {
  fs::path folder;
  bool running = false;
};

// No value when the folder variable is empty. Steam counts as running only for exactly "1": a
// value of "true" means not running.
std::optional<SteamHost> madeUpSteam() {
  const std::string folder = environmentValue("CORVEL_LAUNCHER_TEST_STEAM_DIR");
  if (folder.empty()) return std::nullopt;
  return SteamHost{pathFromText(folder), environmentValue("CORVEL_LAUNCHER_TEST_STEAM_RUNNING") == "1"};
}

}  // namespace

void addToSteamFromHub(QuestionBox& box, const fs::path& installFolder) {
  SteamHost steam;
  // Order matters: a made-up Steam wins over the press-test guard, so tests that name a folder
  // still run the whole action.
  if (const auto madeUp = madeUpSteam()) {
    steam = *madeUp;
  } else if (!environmentValue("CORVEL_LAUNCHER_TEST_PRESS").empty()) {
    box.ask("Add to Steam", "(a test without CORVEL_LAUNCHER_TEST_STEAM_DIR: the real Steam is left alone)", "OK", "",
            false);
    return;
  } else {
    // The folder is empty when no candidate exists; addShortcutToSteam then answers NoSteamFolder.
    steam = {findSteamFolder(), isSteamRunning()};
  }

  const ShortcutRequest request = launcherShortcutRequest(installFolder);
  // The running flag is passed as checkOnly. While Steam runs the list is only read, so the answer
  // is SteamRunning, or AlreadyThere when the program's entry is found.
  const AddToSteamResult result = addShortcutToSteam(steam.folder, steam.running, request);
  const auto show = [&box](const std::string& title, const std::string& text, bool warning) {
    box.ask(title, text, "OK", "", warning);
  };

  switch (result.status) {
    case AddToSteamStatus::Added: {
      logLine("Add to Steam: added to " + pathForMessage(result.shortcutsPath));
      std::string text =
          "Project Vantrel is in your Steam library now, and in SteamVR's library in the headset. Start it from there "
          "once Steam runs: Steam opens this launcher, where you press Play (or Host or Join in the Online tab).\n\n"
          "To go straight into the game when you play alone, give it the launch option --play in Steam (Properties of "
          "Project Vantrel, Launch Options).";
      // Looks for the game's own VR manifest in Steam's appconfig.json; only checked after a new
      // entry was made.
      if (isVrManifestListed(steam.folder)) {
        text +=
            "\n\nThe game's own entry is in SteamVR's library too, so the headset would show Project Vantrel twice. "
            "Remove that one in the game: F1 > VR > Remove from SteamVR Library.";
      }
      show("Added to Steam", text, false);
      return;
    }
    case AddToSteamStatus::Moved: {
      logLine("Add to Steam: the entry now starts " + pathForMessage(request.program) + " (it started " +
              pathForMessage(result.previousProgram) + ", which is gone)");
      std::string text = "Project Vantrel's entry in your Steam library started " +
                         pathText(result.previousProgram) +
                         ", which isn't there any more. It starts this launcher now; its launch options and the rest "
                         "of what you set for it in Steam stay as they were.";
      // existingVr is the moved entry's OpenVR flag; a non-zero flag means the hint is not needed.
      if (!result.existingVr) text += kVrHint;
      show("Updated in Steam", text, false);
      return;
    }
    case AddToSteamStatus::AlreadyThere: {
      logLine("Add to Steam: already there (" + result.existingName + ")");
      std::string text = "Project Vantrel is already in your Steam library";
      // For an entry called "Vantrel VR" this adds (as "Vantrel VR"); an empty name or one equal
      // to kAppName adds nothing.
      if (!result.existingName.empty() && result.existingName != kAppName) {
        text += " (as \"" + result.existingName + "\")";
      }
      text += ". Nothing was changed.";
      if (!result.existingVr) text += kVrHint;
      show("Already in Steam", text, false);
      return;
    }
    case AddToSteamStatus::SteamRunning: {
      std::string command;
      // askRunningSteamToAdd clears `command` and answers false, so the messages below are what
      // the player gets.
      if (askRunningSteamToAdd(request.program, command)) {
        logLine("Add to Steam: Steam is running; asked it to add the launcher: " + command);
        show("Adding to Steam",
             "Steam is adding Project Vantrel to your library now: it shows up there in a moment, under Non-Steam "
             "games.\n\nTo start it from SteamVR's library in the headset too, tick \"Include in VR Library\" in its "
             "Properties in Steam. To go straight into the game when you play alone, give it the launch option --play "
             "there.",
             false);
        return;
      }
      logLine("Add to Steam: Steam is running; nothing changed");
      // TOVRIK_TEST_STEAMOS overrides the check; otherwise SteamOS=1 or SteamDeck=1 counts.
      if (isSteamOS()) {
        show("Couldn't add it to Steam",
             std::string("Steam runs and couldn't be asked to add Project Vantrel. Nothing was changed.\n\nIn Desktop "
                         "Mode you can add it by hand: in Steam, Games > Add a Non-Steam Game to My Library, then "
                         "Browse to ") +
                 kLauncherFile + " in " + pathForMessage(installFolder) + ".",
             true);
      } else {
        show("Close Steam first",
             "Steam keeps its list of games while it runs and writes it back when it closes, so it has to be closed "
             "while Project Vantrel is added. Close Steam (Steam > Exit, or its icon by the clock > Exit), then press "
             "Add to Steam again. Nothing was changed.",
             false);
      }
      return;
    }
    case AddToSteamStatus::NoSteamFolder:
      logLine("Add to Steam: no Steam folder");
      show("Steam not found",
           "Steam isn't installed on this computer, or this launcher can't find it. Install Steam and sign in once, "
           "then press Add to Steam again.",
           true);
      return;
    case AddToSteamStatus::NoAccount:
      logLine("Add to Steam: no account");
      // findSteamAccount's message is already a full sentence telling the player what to do, so it
      // is shown unchanged.
      show("No Steam account", result.message, true);
      return;
    case AddToSteamStatus::Failed:
      logLine("Add to Steam: failed: " + result.message);
      // The message carries no closing full stop of its own, so the sentence can go on after it.
      show("Couldn't add it to Steam",
           "Project Vantrel couldn't be added to Steam: " + result.message + ". Nothing was changed.\n\n" +
               handMadeHint(installFolder),
           true);
      return;
  }
}

// Always returns a sentence for the install's closing message; every outcome not handled below
// ends in defaultSentence.
std::string addToSteamAtInstall(const fs::path& installFolder) {
  const std::string defaultSentence =
      "Press Add to Steam in its launcher, then play it from Steam (Game Mode too), so the controllers work.";
  SteamHost steam;
  if (const auto madeUp = madeUpSteam()) {
    steam = *madeUp;
  } else if (environmentIsSet("TOVRIK_TEST_STEAMOS") || environmentIsSet("CORVEL_LAUNCHER_TEST_PRESS")) {
    logLine("install: SteamOS, a test without a made-up Steam: the real Steam is left alone");
    return defaultSentence;
  } else {
    steam = {findSteamFolder(), isSteamRunning()};
  }

  const ShortcutRequest request = launcherShortcutRequest(installFolder);
  const AddToSteamResult result = addShortcutToSteam(steam.folder, steam.running, request);
  switch (result.status) {
    case AddToSteamStatus::Added:
      logLine("install: added to Steam (" + pathForMessage(result.shortcutsPath) + ")");
      return "It is in your Steam library now, under Non-Steam: play it from there (Game Mode too), so the controllers "
             "work.";
    case AddToSteamStatus::Moved:
      logLine("install: Steam's entry now starts " + pathForMessage(request.program) + " (it started " +
              pathForMessage(result.previousProgram) + ", which is gone)");
      return "It is in your Steam library now, under Non-Steam: play it from there (Game Mode too), so the controllers "
             "work.";
    case AddToSteamStatus::AlreadyThere:
      logLine("install: already in Steam");
      return "It is in your Steam library already: play it from there (Game Mode too), so the controllers work.";
    case AddToSteamStatus::SteamRunning: {
      std::string command;
      if (askRunningSteamToAdd(request.program, command)) {
        logLine("install: asked the running Steam to add it: " + command);
        return "Steam is adding it to your library, under Non-Steam: play it from there (Game Mode too), so the "
               "controllers work.";
      }
      break;
    }
    // Covers NoSteamFolder, NoAccount and Failed, which all end in the log line and the default
    // sentence.
    default:
      break;
  }
  logLine("install: not added to Steam");
  return defaultSentence;
}

void moveSteamEntry(const fs::path& oldInstallFolder, const fs::path& newInstallFolder) {
  SteamHost steam;
  if (const auto madeUp = madeUpSteam()) {
    steam = *madeUp;
  } else if (runsUnderTestHooks()) {
    logLine("move: a test without a made-up Steam: the real Steam is left alone");
    return;
  } else {
    steam = {findSteamFolder(), isSteamRunning()};
  }

  // The old launcher's path is what the entry to move must start, matched by its text or as the
  // same file.
  const fs::path oldLauncher = oldInstallFolder / kLauncherFile;
  const ShortcutRequest request = launcherShortcutRequest(newInstallFolder);
  // The running flag makes this a look only, as in the hub.
  const SteamEntryMoveResult result = moveShortcutInSteam(steam.folder, steam.running, oldLauncher, request);
  switch (result.status) {
    case SteamEntryMoveStatus::Moved:
      logLine("move: Steam's entry now starts " + pathForMessage(request.program) + " (in " +
              pathForMessage(result.shortcutsPath) + ")");
      return;
    // No entry of ours started the old launcher, or one already starts the new one, so there is
    // nothing to log.
    case SteamEntryMoveStatus::NothingToMove:
      return;
    case SteamEntryMoveStatus::SteamRunning:
      // The entry still names the old place; Add to Steam in the moved launcher finds it once the
      // old launcher is gone and moves it then.
      logLine("move: Steam runs, so its entry still starts " + pathForMessage(oldLauncher) +
              "; close Steam, then press Add to Steam in the moved launcher to point it at " +
              pathText(newInstallFolder));
      return;
    case SteamEntryMoveStatus::Failed:
      // The list could not be locked, read or written, so the entry may still start the old
      // launcher.
      logLine("move: Steam's entry still starts " + pathForMessage(oldLauncher) + " (" + result.message +
              "); press Add to Steam in the moved launcher to point it at " + pathForMessage(newInstallFolder));
      return;
  }
}

}  // namespace tovrik::launcher
