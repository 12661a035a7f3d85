/*
 * Decides where the launcher's two shortcuts go, whether to offer them, and writes or repoints
 * them. Every public operation starts from shortcutPlaces, which reads a test variable or the
 * system's known folders on each call, so nothing is kept between calls. The ask-or-not decisions
 * combine the offer list, the "shortcuts" answer stored in launcher.conf beside the launcher, and
 * whether an existing shortcut already targets this launcher according to samePath. Writing goes
 * through makeShortcut; each outcome is logged, and each error is collected into one
 * newline-joined text for the caller.
 */
#include "manage/shortcuts.h"

#include <cstdio>

#include "common/text.h"
#include "manage/launcher_conf.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/shortcut_file.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

void logLine(const std::string& line) {
  std::printf("shortcut: %s\n", line.c_str());
  // Flushed at once, so each line is out before the launcher goes on even when standard output is
  // buffered.
  std::fflush(stdout);
}

std::string normalisedText(const fs::path& path) {
  // This text is compared when the two paths are not one existing file:
  // "C:/Games/a/../Launcher.EXE" becomes "c:\games\launcher.exe".
  std::string text = pathText(path.lexically_normal());
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return asciiLower(text);
}

void appendError(std::string& errors, const std::string& error) {
  if (!errors.empty()) errors += '\n';
  errors += error;
}

}  // namespace

ShortcutPlaces shortcutPlaces() {
  fs::path desktopFolder;
  fs::path programsFolder;
  // A non-empty variable wins over everything. "home" leaves both places empty; otherwise the text
  // before '|' is the desktop folder and the text after it the menu folder, and with no '|' only
  // the desktop is set.
  const std::string testPlaces = environmentValue("CORVEL_LAUNCHER_TEST_SHORTCUTS");
  if (!testPlaces.empty()) {
    if (testPlaces != "home") {
      const size_t bar = testPlaces.find('|');
      desktopFolder = pathFromText(testPlaces.substr(0, bar));
      if (bar != std::string::npos) programsFolder = pathFromText(testPlaces.substr(bar + 1));
    }
  } else if (!runsUnderTestHooks()) {
    desktopFolder = knownFolder(KnownFolder::Desktop);
    programsFolder = knownFolder(KnownFolder::Programs);
  }
  ShortcutPlaces places;
  if (!desktopFolder.empty()) places.desktopLink = desktopFolder / shortcutFileName();
  if (!programsFolder.empty()) places.startMenuLink = programsFolder / shortcutFileName();
  return places;
}

std::vector<ChoiceItem> shortcutChoices() {
  const ShortcutPlaces places = shortcutPlaces();
  std::vector<ChoiceItem> choices;
  if (!places.desktopLink.empty()) choices.push_back({"Add a desktop shortcut", true, desktopShortcutId});
  if (!places.startMenuLink.empty()) choices.push_back({"Add to the Start menu", true, startMenuShortcutId});
  return choices;
}

bool makeShortcut(const fs::path& linkPath, const fs::path& launcher, bool desktopLink, std::string& error) {
  return writeShortcutFile(linkPath, launcher, desktopLink, error);
}

fs::path readShortcutTarget(const fs::path& linkPath) { return readShortcutFileTarget(linkPath); }

bool samePath(const fs::path& first, const fs::path& second) {
  if (first.empty() || second.empty()) return false;
  // An existing file is matched first, so two spellings of one file still match; the text
  // comparison covers paths that do not exist on disk.
  if (isSameFile(first, second)) return true;
  return normalisedText(first) == normalisedText(second);
}

bool hasShortcutHere(const fs::path& launcher) {
  const ShortcutPlaces places = shortcutPlaces();
  for (const fs::path& link : {places.desktopLink, places.startMenuLink}) {
    if (!link.empty() && samePath(readShortcutTarget(link), launcher)) return true;
  }
  return false;
}

bool shouldAskForShortcuts(const fs::path& launcher) {
  if (shortcutChoices().empty()) return false;
  // Any stored answer, "added" or "declined", means the user was already asked.
  if (!readLauncherConf(launcher.parent_path(), "shortcuts").empty()) return false;
  return !hasShortcutHere(launcher);
}

bool shouldOfferShortcutsAgain(const fs::path& launcher) {
  if (shortcutChoices().empty()) return false;
  // Only a refusal is final here; after "added" the offer comes back once no shortcut targets this
  // launcher.
  if (readLauncherConf(launcher.parent_path(), "shortcuts") == "declined") return false;
  return !hasShortcutHere(launcher);
}

std::string applyShortcutChoices(const fs::path& launcher, const std::vector<ChoiceItem>& choices) {
  const ShortcutPlaces places = shortcutPlaces();
  std::string errors;
  bool anyChecked = false;
  for (const ChoiceItem& choice : choices) {
    if (!choice.checked) continue;
    anyChecked = true;
    // Any id other than desktopShortcutId is taken as the Start menu place.
    const bool onDesktop = choice.id == desktopShortcutId;
    const fs::path& link = onDesktop ? places.desktopLink : places.startMenuLink;
    // A ticked place that does not exist here is skipped, but it still counts as an answer, so
    // "added" is stored.
    if (link.empty()) continue;
    std::string error;
    if (makeShortcut(link, launcher, onDesktop, error)) {
      logLine("made " + pathForMessage(link));
    } else {
      logLine("not made: " + error);
      appendError(errors, error);
    }
  }
  // The answer is kept even when a shortcut failed: the user did answer, and asking again at every
  // start would not make the folder writable.
  std::string problem;
  if (!writeLauncherConf(launcher.parent_path(), "shortcuts", anyChecked ? "added" : "declined", &problem))
    logLine("the answer couldn't be saved in launcher.conf: " + withoutFullStop(problem));
  return errors;
}

std::string moveShortcuts(const fs::path& oldLauncher, const fs::path& newLauncher) {
  const ShortcutPlaces places = shortcutPlaces();
  std::string errors;
  for (const bool onDesktop : {true, false}) {
    const fs::path& link = onDesktop ? places.desktopLink : places.startMenuLink;
    // An empty or unreadable target never matches, so only shortcuts that already start the old
    // launcher are rewritten, each at its own place.
    if (link.empty() || !samePath(readShortcutTarget(link), oldLauncher)) continue;
    std::string error;
    if (makeShortcut(link, newLauncher, onDesktop, error)) {
      logLine("moved " + pathForMessage(link) + " to " + pathForMessage(newLauncher));
    } else {
      logLine("not moved: " + error);
      appendError(errors, error);
    }
  }
  return errors;
}

}  // namespace tovrik::launcher
