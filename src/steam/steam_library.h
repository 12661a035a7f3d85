// Steam's files behind Add to Steam: Steam's folder, the signed-in account and its list of
// non-Steam games (userdata/<account>/config/shortcuts.vdf), listed in SteamVR's library too.
//
// Steam keeps that list in memory while it runs and writes it back when it exits, so the file is
// only changed while Steam is closed; otherwise the operation only checks whether the entry is
// there. A list whose "shortcuts" entry is not a map is refused as unknown, since nothing could be
// added to it.
//
// A change holds a lock that every launcher of ours respects (shortcuts.vdf.project-vantrel-lock
// beside the list, through the system's file locks) while it reads the list again, changes it and
// writes it back, so that two launchers pressing at once cannot lose each other's entry. The
// previous file is kept beside it as shortcuts.vdf.before-project-vantrel, the new bytes go to a
// temporary name of this process's own (shortcuts.vdf.project-vantrel-new.<pid>), which is renamed
// over the list, and "added" is reported only when the list read back from the disk holds the new
// entry. Every failure leaves the list as it was.
#pragma once

#include <filesystem>
#include <string>

#include "steam/binary_vdf.h"

namespace tovrik::launcher {

// In this order (0 first).
enum class AddToSteamStatus {
  Added,
  AlreadyThere,
  SteamRunning,  // the entry is missing and Steam runs: nothing was written
  NoSteamFolder,
  NoAccount,
  Failed,
};

struct AddToSteamResult {
  AddToSteamStatus status = AddToSteamStatus::Failed;
  std::string message;                 // why, for NoAccount and Failed
  std::string existingName;            // AlreadyThere: the entry's "AppName", or empty
  bool existingVr = false;             // AlreadyThere: whether its "OpenVR" is a number other than 0
  std::filesystem::path shortcutsPath; // the account's shortcuts.vdf, once found
};

// What both entry points add: "Project Vantrel", corvel-launcher.exe in the install folder, no
// launch options, listed in the VR library.
ShortcutRequest launcherShortcutRequest(const std::filesystem::path& installFolder);

// The core operation. With `checkOnly` (set while Steam runs) nothing is ever written.
AddToSteamResult addShortcutToSteam(const std::filesystem::path& steamFolder, bool checkOnly,
                                    const ShortcutRequest& request);

// The first of the system's Steam folders that exists, or an empty path.
std::filesystem::path findSteamFolder();

// The shortcuts.vdf of the account that signed in most recently (by loginusers.vdf, else the
// userdata folder whose localconfig.vdf changed last). False with a message for the user when
// Steam has no account folder.
bool findSteamAccount(const std::filesystem::path& steamFolder, std::filesystem::path& shortcutsPath,
                      std::string& error);

// Whether the Steam client runs (true when that cannot be told).
bool isSteamRunning();

// Asks a running Steam to add the program, filling `command` with what was used for the log.
// Steam documents no way to hand it a particular program while it runs (its "add a non-Steam
// game" address only opens its dialog), so this always answers false.
bool askRunningSteamToAdd(const std::filesystem::path& program, std::string& command);

// Whether the launcher runs under SteamOS (TOVRIK_TEST_STEAMOS overrides; "0" means no).
bool isSteamOS();

// Whether SteamVR's appconfig.json already lists the game's own VR manifest.
bool isVrManifestListed(const std::filesystem::path& steamFolder);

}  // namespace tovrik::launcher
