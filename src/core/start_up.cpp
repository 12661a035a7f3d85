#include "core/start_up.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "common/text.h"
#include "core/game_launch.h"
#include "core/install_flow.h"
#include "core/other_installation.h"
#include "install/install_layout.h"
#include "manage/folder_rules.h"
#include "manage/old_folder_removal.h"
#include "manage/shortcuts.h"
#include "online/online_config.h"
#include "platform/environment.h"
#include "platform/file_facts.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "steam/add_to_steam.h"
#include "update/update_from_download.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// A release bundle keeps its real executables beside wrappers and its libraries in lib/.
bool isReleaseBundle(const fs::path& folder) {
  return isRegularFile(folder / "corvel.exe.real") && isRegularFile(folder / "corvel-launcher.exe.real") &&
         isFolder(folder / "lib");
}

int startOptionOutsideInstall(const char* option) {
  std::cerr << option << " starts the installed game: run the launcher in the folder you installed to.\n";
  std::cerr.flush();
  return 1;
}

void startOnline(const std::string& netValue, const fs::path& installFolder) {
  std::cout << "Starting the game online: TOVRIK_NET=" << netValue << "\n";
  std::cout.flush();
  setProcessEnv(onlineEnvironment(netValue, installFolder));
}

void useCoopSave(const fs::path& saveFolder, bool online) {
  std::cout << "Playing the co-op save " << pathForMessage(saveFolder) << "\n";
  std::cout.flush();
  setProcessEnv(coopSaveEnvironment(saveFolder, online));
}

// The co-op step of the start-up decision; 0 when the save was taken, 2 when it is no co-op save.
int coopStep(const fs::path& saveFolder, bool online) {
  if (!isFolder(saveFolder / "card0")) {
    std::cerr << "--coop-save needs a co-op save's folder, the one that holds card0 (save\\coop\\<date>).\n";
    std::cerr.flush();
    return 2;
  }
  useCoopSave(saveFolder, online);
  return 0;
}

// The install options ask for an install wherever the launcher runs from, also from an
// installation (which would otherwise start its game).
bool installRequested(const StartOptions& options) {
  return !options.discImage.empty() || options.installFolderGiven || options.extractOnly;
}

struct Decision {
  bool finished = false;  // the run ends with exitCode
  int exitCode = 0;
  bool runningFromInstall = false;
  bool needsInstall = false;
};

Decision decide(const StartOptions& options, const fs::path& launcherFolder) {
  Decision decision;
  auto finish = [&](int code) {
    decision.finished = true;
    decision.exitCode = code;
    return decision;
  };
  const bool online = !options.onlineValue.empty();
  const bool coop = !options.coopSaveFolder.empty();

  if (!hasGameData(launcherFolder)) {
    if (options.play) return finish(startOptionOutsideInstall("--play"));
    if (online) return finish(startOptionOutsideInstall("--online"));
    if (coop) return finish(startOptionOutsideInstall("--coop-save"));
    decision.needsInstall = true;
    return decision;
  }

  if (isRegularFile(launcherFolder / "corvel.exe")) {
    if (online) startOnline(options.onlineValue, launcherFolder);
    if (coop) {
      if (const int code = coopStep(options.coopSaveFolder, online); code != 0) return finish(code);
    }
    decision.runningFromInstall = true;
    return decision;
  }

  const bool bundle = isReleaseBundle(launcherFolder);
  decision.needsInstall = !bundle;
  if (options.play && !bundle) return finish(startOptionOutsideInstall("--play"));
  if (online) {
    if (!bundle) return finish(startOptionOutsideInstall("--online"));
    startOnline(options.onlineValue, launcherFolder);
  }
  if (coop) {
    if (!bundle) return finish(startOptionOutsideInstall("--coop-save"));
    if (const int code = coopStep(options.coopSaveFolder, online); code != 0) return finish(code);
  }
  decision.runningFromInstall = bundle;
  return decision;
}

bool sameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  const bool same = fs::equivalent(a, b, error);
  return !error && same;
}

// True when `inner` is `outer` or lies inside it, judged on the real paths (links resolved) with
// names compared without regard to letter case; an error while resolving counts as inside, so
// that a doubt never leads to a removal.
bool liesWithin(const fs::path& inner, const fs::path& outer) {
  auto real = [](const fs::path& path, fs::path& result) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (!error) result = fs::weakly_canonical(absolute, error);
    return !error;
  };
  fs::path realInner;
  fs::path realOuter;
  if (!real(inner, realInner) || !real(outer, realOuter)) return true;
  auto innerPart = realInner.begin();
  for (const fs::path& part : realOuter) {
    if (part.empty()) continue;  // the empty last element of a path that ends in a separator
    if (innerPart == realInner.end() || asciiLower(pathText(*innerPart)) != asciiLower(pathText(part))) return false;
    ++innerPart;
  }
  return true;
}

// The hub names its files by these texts, so they are the exact ones; the launcher's folder has
// one (launcherMain refuses to run from a folder without), and artwork whose folder has none is
// left out.
HubConfig hubConfigFor(const Decision& decision, const fs::path& launcherFolder) {
  HubConfig config;
  config.needsInstall = decision.needsInstall;
  config.runningFromInstall = decision.runningFromInstall;
  config.launcherFileName = "corvel-launcher.exe";
  std::string ignored;
  if (decision.runningFromInstall) {
    exactPathText(launcherFolder, config.launcherFolder, ignored);
    exactPathText(launcherFolder / "corvel.exe", config.gameExe, ignored);
  }
  fs::path gameFolder = decision.runningFromInstall ? launcherFolder : defaultInstallFolder();
  const std::string gameDirOverride = environmentValue("CORVEL_GAME_DIR");
  if (!gameDirOverride.empty()) gameFolder = pathFromText(gameDirOverride);
  if (isFolder(gameFolder / "assets" / "dataDir") &&
      exactPathText(gameFolder / "assets" / "dataDir", config.dataDirPath, ignored)) {
    config.gameId = installedVariant(gameFolder) == "corvel-pal" ? "GTVP01" : "GTVE01";
  }
  return config;
}

// Offered once, when the installed launcher opens its hub.
void offerShortcuts(Hub& hub, const fs::path& launcher) {
  if (!shouldAskForShortcuts(launcher)) return;
  std::vector<ChoiceItem> choices = shortcutChoices();
  const int answer = hub.ask("Shortcuts", "Start Project Vantrel from your desktop or the Start menu, without opening its folder.",
                             "OK", "", false, &choices);
  if (answer != 0) return;
  const std::string error = applyShortcutChoices(launcher, choices);
  if (!error.empty()) hub.ask("Shortcut not made", error, "OK", "", true);
}

}  // namespace

void removeMovedFromFolder(const fs::path& oldFolder, const fs::path& launcherFolder) {
  if (!isRegularFile(oldFolder / "assets" / ".tovrik-assets")) return;
  if (sameFolder(oldFolder, launcherFolder)) return;
  // Removing a folder that holds the running launcher's own folder would remove the installation.
  if (liesWithin(launcherFolder, oldFolder)) return;
  if (!listForeignEntries(oldFolder, 3).empty()) return;
  // Marked first, so that a removal cut off half-way is finished by a later start, and the rest
  // is never taken for an installation in the meantime.
  std::error_code error;
  if (!markOldFolderForRemoval(oldFolder, launcherFolder, error)) return;
  for (int attempt = 0; attempt < 10; ++attempt) {
    // A file the old launcher still holds (it may take a moment to exit) makes the removal fail.
    if (removeMarkedOldFolder(oldFolder, launcherFolder, error)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}

StartUpServices StartUpServices::standard() {
  StartUpServices services;
  services.openHub = openHubWindow;
  services.runInstallFlow = [](const StartOptions& options, const fs::path& launcherFolder, std::unique_ptr<Hub> hub,
                               bool playNow, bool runningFromInstall) {
    return launcher::runInstallFlow(options, launcherFolder, std::move(hub), playNow, runningFromInstall);
  };
  services.addToSteam = [](Hub& hub, const fs::path& installFolder) { addToSteamFromHub(hub, installFolder); };
  services.runUpdate = [](Hub& hub, const fs::path& launcherFolder, bool chooseDownload) {
    return launcher::runUpdate(hub, launcherFolder, chooseDownload);
  };
  return services;
}

int runStartUp(const StartOptions& options, const fs::path& launcherFolder, int argumentCount,
               const StartUpServices& services) {
  // Before the decision, which looks for the game: a step cut off between moving the previous
  // game aside and renaming the new one in gets the previous one back here.
  cleanUpAfterFinishing(launcherFolder);
  if (const fs::path removed = finishOldFolderRemoval(launcherFolder); !removed.empty()) {
    std::cout << "move: removed the rest of the old folder " << quotedPath(removed)
              << ", whose removal was stopped\n";
    std::cout.flush();
  }
  const Decision decision = decide(options, launcherFolder);
  if (decision.finished) return decision.exitCode;

  if (!options.movedFrom.empty()) {
    removeMovedFromFolder(options.movedFrom, launcherFolder);
    // A launcher from an unzipped release finds the installation where it went.
    rememberInstallation(launcherFolder);
  }

  const bool hubStart = argumentCount == 1 || (argumentCount == 3 && !options.movedFrom.empty());
  // A launcher that is no installation (an unzipped release) opens the installation it made, or
  // the one in the usual folders, rather than offering to install again.
  if (argumentCount == 1 && !decision.runningFromInstall && environmentValue("CORVEL_GAME_DIR").empty()) {
    if (const fs::path other = otherInstallation(launcherFolder); !other.empty()) {
      std::cout << "start: Project Vantrel is installed in " << quotedPath(other) << "; its launcher opens\n";
      std::cout.flush();
      startAndExit(other / "corvel-launcher.exe", {});
      std::cerr << "Could not start the launcher in " << quotedPath(other) << "; opening this one.\n";
    }
  }
  std::unique_ptr<Hub> hub;
  bool installing = false;
  if (hubStart) {
    std::string error;
    hub = services.openHub ? services.openHub(hubConfigFor(decision, launcherFolder), error) : nullptr;
    if (!hub) {
      std::cerr << "Could not open the launcher window (" << error << "); using the installer.\n";
      std::cerr.flush();
    } else if (decision.runningFromInstall) {
      offerShortcuts(*hub, launcherFolder / "corvel-launcher.exe");
    }
  }
  while (hub) {
    const HubResult result = hub->runUntilAction();
    if (result.action == HubAction::Quit) return 0;
    if (result.action == HubAction::AddToSteam) {
      if (services.addToSteam) services.addToSteam(*hub, launcherFolder);
      if (environmentValue("CORVEL_LAUNCHER_TEST_PRESS") == "addsteam") {
        std::cout << "addsteam: back to the home screen (the line above says how it went)\n";
        std::cout.flush();
        return 4;
      }
      continue;
    }
    if (result.action == HubAction::Update) {
      const int code = services.runUpdate ? services.runUpdate(*hub, launcherFolder, decision.runningFromInstall) : 0;
      if (code == 1) return 0;
      if (environmentValue("CORVEL_LAUNCHER_TEST_PRESS") == "update") {
        std::cout << "update: back to the home screen (the questions above say how it went)\n";
        std::cout.flush();
        return 3;
      }
      continue;
    }
    if (result.action == HubAction::PlayOnline) startOnline(result.target, launcherFolder);
    if ((result.action == HubAction::Play || result.action == HubAction::PlayOnline) && !result.coopSaveFolder.empty()) {
      useCoopSave(pathFromText(result.coopSaveFolder), result.action == HubAction::PlayOnline);
    }
    installing = result.action == HubAction::Install;
    break;
  }

  if (installRequested(options)) installing = true;
  const bool playNow = !installing && decision.runningFromInstall;
  return services.runInstallFlow(options, launcherFolder, std::move(hub), playNow, decision.runningFromInstall);
}

}  // namespace tovrik::launcher
