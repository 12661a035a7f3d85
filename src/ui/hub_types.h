// What the hub window is opened with and what one run of it returns.
#pragma once

#include <string>

namespace tovrik::launcher {

// The action the user chose in the hub; the run modes carry it out.
enum class HubAction { Quit = 0, Play = 1, Install = 2, Update = 3, PlayOnline = 4, AddToSteam = 5 };

struct HubConfig {
  bool needsInstall = false;       // no playable install here: only the home card
  std::string launcherFileName = "corvel-launcher.exe";
  std::string dataDirPath;         // the install's assets/dataDir (UTF-8), empty when absent
  bool runningFromInstall = false; // the game is installed in the launcher's folder
  std::string launcherFolder;      // the install folder (UTF-8)
  std::string gameExe;             // corvel.exe in it (UTF-8)
  std::string gameId;              // "GTVE01" or "GTVP01"
};

struct HubResult {
  HubAction action = HubAction::Quit;
  int value = 0;
  std::string target;          // the online target for PlayOnline
  std::string coopSaveFolder;  // empty for none
};

}  // namespace tovrik::launcher
