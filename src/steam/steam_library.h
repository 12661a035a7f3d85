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
//
// An installation that moved takes its entry along instead of getting a second one: Move Install
// points the entry of ours ("Project Vantrel" starting the old launcher) at the new launcher, and
// when Steam ran during the move, a later Add to Steam finds that entry, whose launcher is gone,
// and does the same. Both change only its "Exe" and "StartDir", through the same locked change.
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
  Moved,  // an entry of ours whose launcher is gone starts this one now (after the others: their numbers stay)
};

struct AddToSteamResult {
  AddToSteamStatus status = AddToSteamStatus::Failed;
  std::string message;                    // why, for NoAccount and Failed
  std::string existingName;               // AlreadyThere, Moved: the entry's "AppName", or empty
  bool existingVr = false;                // AlreadyThere, Moved: whether its "OpenVR" is a number other than 0
  std::filesystem::path previousProgram;  // Moved: the program the entry started before
  std::filesystem::path shortcutsPath;    // the account's shortcuts.vdf, once found
};

// What both entry points add: "Project Vantrel", corvel-launcher.exe in the install folder, no
// launch options, listed in the VR library.
ShortcutRequest launcherShortcutRequest(const std::filesystem::path& installFolder);

// The core operation. With `checkOnly` (set while Steam runs) nothing is ever written. When no
// entry starts the program but one of ours started a launcher that is gone, the first such entry
// is pointed at the program (Moved) instead of a second one being added. "Ours and gone": named as
// the request names it, starting a corvel-launcher.exe by an absolute path where nothing stands
// any more, in a folder whose parent still exists (an installation moved or removed; not one on an
// unplugged drive or an unreachable share, which the player may still keep).
AddToSteamResult addShortcutToSteam(const std::filesystem::path& steamFolder, bool checkOnly,
                                    const ShortcutRequest& request);

// How Move Install's change of Steam's entry ended.
enum class SteamEntryMoveStatus {
  Moved,          // the entry starts the new launcher now
  NothingToMove,  // no Steam, no account, no entry of ours for the old launcher, or one for the new already
  SteamRunning,   // there is an entry to move, but Steam runs: nothing was written
  Failed,         // the list could not be changed: `message` says why, and it is as it was
};

struct SteamEntryMoveResult {
  SteamEntryMoveStatus status = SteamEntryMoveStatus::Failed;
  std::string message;
  std::filesystem::path shortcutsPath;
};

// Move Install's part: the entry of ours ("Project Vantrel", as the request names it) that starts
// `oldProgram`, compared as the system compares paths, is pointed at the request's program. Only
// that entry's "Exe" and "StartDir" change, under the same lock, temporary name and read-back as
// addShortcutToSteam; with `checkOnly` nothing is written.
SteamEntryMoveResult moveShortcutInSteam(const std::filesystem::path& steamFolder, bool checkOnly,
                                         const std::filesystem::path& oldProgram, const ShortcutRequest& request);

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
