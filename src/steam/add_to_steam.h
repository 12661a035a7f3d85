// Add to Steam: puts the launcher into the signed-in account's list of non-Steam games
// (userdata/<account>/config/shortcuts.vdf), listed in SteamVR's library too.
//
// Steam keeps that list in memory while it runs and writes it back when it exits, so the file is
// only changed while Steam is closed; otherwise the operation only checks whether the entry is
// there. A list whose "shortcuts" entry is not a map is refused as unknown, since nothing could be
// added to it. A change is made safely: the new list must read back with the new entry in it, the
// previous file is kept beside it as shortcuts.vdf.before-project-vantrel, and the new bytes go to
// shortcuts.vdf.project-vantrel-new, which is renamed over the list. Every failure leaves the list
// as it was.
//
// Steam's folder and whether it runs can be made up for tests: CORVEL_LAUNCHER_TEST_STEAM_DIR
// names the folder, and CORVEL_LAUNCHER_TEST_STEAM_RUNNING=1 means Steam runs.
#pragma once

#include <filesystem>
#include <string>

#include "steam/binary_vdf.h"
#include "ui/question_box.h"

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

// The hub's Add to Steam button: the whole action, ending with one message in `box`, and one
// "Add to Steam: " line on standard output.
void addToSteamFromHub(QuestionBox& box, const std::filesystem::path& installFolder);

// At the end of an install under SteamOS: adds the launcher when it can and returns the sentence
// for the install's closing message; logs one "install: " line.
std::string addToSteamAtInstall(const std::filesystem::path& installFolder);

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
