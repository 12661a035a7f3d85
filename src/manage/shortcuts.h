// The launcher's two shortcuts to itself, one on the desktop and one in the applications menu:
// where they go, the offer as tick boxes, making them, remembering the answer in launcher.conf,
// and rewriting them when the installation moves. The file itself is the system's shortcut form
// (platform/shortcut_file.h).
//
// Every operation writes its "shortcut: " lines to standard output and carries on after a failure;
// the collected error texts go back to the caller to show.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ui/question_box.h"

namespace tovrik::launcher {

// Where the two shortcuts go; an empty path is a place that is not offered.
struct ShortcutPlaces {
  std::filesystem::path desktopLink;
  std::filesystem::path startMenuLink;
};

// The choice ids of the offer.
inline constexpr int desktopShortcutId = 1;
inline constexpr int startMenuShortcutId = 2;

// The places. CORVEL_LAUNCHER_TEST_SHORTCUTS names them for tests ("home": none; "DESK|MENU");
// under any other test variable there are none, so tests never touch the user's desktop.
ShortcutPlaces shortcutPlaces();

// "Add a desktop shortcut" (id 1) and "Add to the Start menu" (id 2), both ticked, for the places
// that exist; empty when there are none.
std::vector<ChoiceItem> shortcutChoices();

// Writes the shortcut at `linkPath` to the launcher, creating its folder first.
bool makeShortcut(const std::filesystem::path& linkPath, const std::filesystem::path& launcher, bool desktopLink,
                  std::string& error);

// The program a shortcut starts, or an empty path.
std::filesystem::path readShortcutTarget(const std::filesystem::path& linkPath);

// Whether two paths name the same file: the same existing file, or the same text once normalised
// with slashes as backslashes and ASCII letters in lower case. Empty paths are never the same.
bool samePath(const std::filesystem::path& first, const std::filesystem::path& second);

// Whether one of the two shortcuts already starts this launcher.
bool hasShortcutHere(const std::filesystem::path& launcher);

// When the installed launcher opens: there is something to offer, the user was never asked, and
// no shortcut starts this launcher yet.
bool shouldAskForShortcuts(const std::filesystem::path& launcher);

// After an update: as above, but an earlier "added" is asked again when the shortcuts are gone.
bool shouldOfferShortcutsAgain(const std::filesystem::path& launcher);

// Makes the ticked shortcuts and stores "added" or "declined" for "shortcuts" in the launcher's
// launcher.conf. Returns the error texts, one per line, or the empty text.
std::string applyShortcutChoices(const std::filesystem::path& launcher, const std::vector<ChoiceItem>& choices);

// Points the shortcuts that start the old launcher at the new one; others are left alone.
// Returns the error texts, one per line, or the empty text.
std::string moveShortcuts(const std::filesystem::path& oldLauncher, const std::filesystem::path& newLauncher);

}  // namespace tovrik::launcher
