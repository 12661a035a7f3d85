// Shortcuts to the launcher as the system keeps them: shell links on Windows, desktop entries on
// Linux. The rules of when to make them live in manage/shortcuts; this is only the file.
#pragma once

#include <filesystem>
#include <string>

namespace tovrik::launcher {

// The file name of the launcher's shortcut inside a desktop or menu folder.
std::string shortcutFileName();

// Writes the shortcut file `link` that starts `launcher`, creating the link's folder first. The
// desktop one is marked runnable where the desktop asks for that. False with a sentence in `error`.
bool writeShortcutFile(const std::filesystem::path& link, const std::filesystem::path& launcher, bool onDesktop,
                       std::string& error);

// The launcher a shortcut file names, or an empty path when it names none or cannot be read.
std::filesystem::path readShortcutFileTarget(const std::filesystem::path& link);

}  // namespace tovrik::launcher
