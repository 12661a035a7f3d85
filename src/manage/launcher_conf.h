// launcher.conf: the few choices the launcher remembers for one installation, in the install
// folder beside corvel-launcher.exe so that a moved installation takes them along. Plain text a
// person can edit: lines of "key = value", comment lines starting with "#". Every query reads the
// file again and every change rewrites it whole (launcher.conf.part, then a rename), keeping
// comments and settings the launcher does not know in place.
#pragma once

#include <filesystem>
#include <string>

namespace tovrik::launcher {

inline constexpr const char* kLauncherConfName = "launcher.conf";

// The value of the last setting line with the key (compared exactly), or the empty text when there
// is none or the file cannot be read (a file that is not a regular file is named on standard error
// once, and never opened in a way that could wait).
std::string readLauncherConf(const std::filesystem::path& installFolder, const std::string& key);

// The "update_check" switch: on unless the last "update_check" line says "off", "0", "no" or
// "false" (in any letter case).
bool isUpdateCheckOn(const std::filesystem::path& installFolder);

// Sets the key's value: the first line with the key is replaced, later ones dropped, every other
// line kept as it was; a new file starts with comment lines explaining the settings. True when
// launcher.conf was replaced with the new content; on false the old file is untouched. A key or
// value that the file could not hold as one setting line is refused: a line break in either, or a
// key that is empty, holds "=", starts with "#" or has blanks at its ends. A launcher.conf that
// cannot be read (a folder or a named pipe in its place) is left alone. `problem`, when given,
// receives why it failed: the system's text ("No space left on device") or the reading's.
bool writeLauncherConf(const std::filesystem::path& installFolder, const std::string& key, const std::string& value,
                       std::string* problem = nullptr);

// Writes "update_check" as "on" or "off".
bool setUpdateCheck(const std::filesystem::path& installFolder, bool on, std::string* problem = nullptr);

}  // namespace tovrik::launcher
