// The install folder: what counts as installed game data, which game build it needs, and the
// finishing step that copies the launcher and the game from the launcher's folder (an unpacked
// release package, or an older install) into it.
//
// An install folder holds corvel.exe (always under that name, whatever build it is),
// corvel-launcher.exe, the package's libraries (*.dll), the `vr` and `LICENSES` folders, the
// documents README.txt, README-VR.md, EASTER-EGGS.md and LEGAL.md, the `assets` tree with its
// markers, and the previous executables as *.exe.old until the next start removes them.
//
// Every file the finishing step writes is written as NAME.part beside its target and renamed into
// place once complete, so a file under its own name is always whole: a full disk or a kill leaves
// the previous file (or none), never a cut-off one. A NAME.part left behind is never used.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tovrik::launcher {

// True when assets/.tovrik-assets and assets/dataDir/parms/gamePrms.bin are regular files,
// assets/dataDir is a folder, and the folder is not being removed after a move (folder_rules.h).
bool hasGameData(const std::filesystem::path& folder);

// The variant named in assets/.tovrik-build; without it "corvel-pal" when the German textures
// (assets/dataDir/screen/ger_tex) are there, else "corvel".
std::string installedVariant(const std::filesystem::path& folder);

// What the finishing step did in the install folder, by name (a folder such as `vr` is one name).
struct FinishReport {
  std::vector<std::string> replaced;  // were there and were written anew
  std::vector<std::string> added;     // were not there
  std::vector<std::string> removed;   // libraries an older package shipped and this one does not
};

// The report as one sentence for the player: "Replaced corvel.exe and corvel-launcher.exe; added
// LEGAL.md; removed SDL2.dll." or "Nothing needed to be copied." when it is empty.
std::string describeFinish(const FinishReport& report);

// Copies the game build for the installed data (as corvel.exe), the launcher, libraries, folders
// and documents from the launcher folder into the install folder. Refuses before changing
// anything when the game or a library in the install folder is in use, and before any
// executable or library changes when one of them cannot be written. The executables it replaces
// are kept as *.exe.old, so a running launcher can replace itself.
// `report`, when given, receives what was done (also what was done before a failure).
bool installLauncherAndGame(const std::filesystem::path& launcherFolder, const std::filesystem::path& installFolder,
                            std::string& error, FinishReport* report = nullptr);

// The start's clean-up of what updates and finishing steps leave in a folder: NAME.part files of
// the executables, libraries and documents are removed; an executable's NAME.old is removed when
// NAME is there (it is whole, see above), and renamed back to NAME when NAME is missing (a step
// cut off between moving the previous file aside and renaming the new one in). Errors are ignored.
void cleanUpAfterFinishing(const std::filesystem::path& folder);

}  // namespace tovrik::launcher
