// The desktop entry format (freedesktop.org) for the launcher's shortcut, as pure text functions.
//
// The entry names the launcher twice: in Exec, quoted for the desktop's command line, and in the
// key X-Project-Vantrel-Launcher, which identifies the entry as ours when shortcuts are moved or
// looked for. Values are escaped as the format's strings are: a backslash is written doubled, and
// a reader undoes \s \n \t \r and a backslash before any other character.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tovrik::launcher::posix {

inline constexpr std::string_view launcherKey = "X-Project-Vantrel-Launcher=";

// The Exec value that runs `launcher` with no arguments.
std::string desktopExecValue(std::string_view launcher);

// The whole entry for the launcher (its folder is the working folder) and an optional icon file.
// False, with no text, when a path holds a control character or is not UTF-8: the format could
// not carry it.
bool desktopEntryText(const std::filesystem::path& launcher, const std::filesystem::path& icon, std::string& text);

// The unescaped value of the first line that begins with the launcher key, or the empty text.
std::string desktopEntryLauncher(std::string_view entryText);

}  // namespace tovrik::launcher::posix
