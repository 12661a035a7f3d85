// The start-up decision, the housekeeping of every start, and the run modes: start the game at
// once, open the hub and carry out what the user chooses there, or run the install flow.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/start_options.h"
#include "ui/hub.h"

namespace tovrik::launcher {

// What the run modes call beyond their own logic; tests replace them with scripted ones.
struct StartUpServices {
  // Opens the hub window, or returns null with a reason.
  std::function<std::unique_ptr<Hub>(const HubConfig&, std::string&)> openHub;
  // The install flow: (options, launcher folder, hub or null, play now, running from install).
  std::function<int(const StartOptions&, const std::filesystem::path&, std::unique_ptr<Hub>, bool, bool)>
      runInstallFlow;
  // Add to Steam from the hub, with the install folder.
  std::function<void(Hub&, const std::filesystem::path&)> addToSteam;
  // The update flow: (hub, launcher folder, choose-a-download mode); 1 when the window was closed.
  std::function<int(Hub&, const std::filesystem::path&, bool)> runUpdate;

  // The services of the real launcher.
  static StartUpServices standard();
};

// Decides the run mode for the parsed options and runs it; returns the exit code (or ends the
// process by starting the game or another launcher). `argumentCount` is argc as the process got
// it: the hub opens on a bare start, or one that only names --moved-from.
int runStartUp(const StartOptions& options, const std::filesystem::path& launcherFolder, int argumentCount,
               const StartUpServices& services = StartUpServices::standard());

// The moved-from clean-up: removes the folder an installation was moved away from, when it is
// still an installation, is not the launcher's own folder and holds nothing foreign. The folder is
// marked as being removed first (manage/old_folder_removal.h), so that every later start of the
// installation finishes a removal that was cut off.
void removeMovedFromFolder(const std::filesystem::path& oldFolder, const std::filesystem::path& launcherFolder);

}  // namespace tovrik::launcher
