// Shell services: known folders, the install and cache folders, opening web addresses, message
// boxes, file and folder dialogs, the environment and console checks. Every service degrades to
// an empty result or to doing nothing; callers decide what to tell the user.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tovrik::launcher {

enum class KnownFolder { Desktop, Documents, Downloads, Programs, LocalAppData, Home };

// The known folder's path, or an empty path when the system cannot say.
std::filesystem::path knownFolder(KnownFolder folder);

// Where command-line and console installs go: Local AppData / "TovrikVR", else the current
// folder / "tovrik-vr-data".
std::filesystem::path defaultInstallFolder();

// The folder the hub's install form offers: Local AppData / "Programs" / "Project Vantrel", or
// an empty path.
std::filesystem::path programsInstallFolder();

// The launcher's cache folder, created if missing; private to the user. Empty when no such
// folder can be had (callers then do without the cache).
std::filesystem::path cacheFolder();

// Removes the box-art folder earlier versions kept in the cache, with a line saying so.
void removeOldBoxArt();

// Opens an https:// address in the user's browser; anything else is ignored. Automated runs
// print "open url: <address>" instead.
void openUrl(const std::string& address);

// A modal message box with one OK button; without a display the text goes to standard error.
void showMessageBox(const std::string& caption, const std::string& text, bool isError);

// File dialogs; each returns the chosen path or an empty path when cancelled.
std::filesystem::path chooseDiscImage();
std::filesystem::path chooseDolphinTool();
std::filesystem::path chooseFile(const std::string& title, const std::string& filterName,
                                 const std::string& patterns);
std::filesystem::path pickFolder(const std::string& title);

// The text of a path a dialog returned, for a form that keeps it as text and names the file by it
// later: empty when nothing was chosen, and also for a name that has no exact text (see
// exactPathText), which a message box then explains.
std::string chosenPathText(const std::filesystem::path& chosen);

// Sets an environment variable for the launcher and every child it starts afterwards.
void setEnvironment(const std::string& name, const std::string& value);

// Whether standard input is a terminal.
bool stdinIsTerminal();

// Whether graphical dialogs can be shown.
bool hasDialogs();

}  // namespace tovrik::launcher
