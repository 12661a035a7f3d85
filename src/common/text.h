// Small text helpers shared by every subsystem: UTF-8 paths, the quoted path form of console
// lines, trimming and case.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tovrik::launcher {

// UTF-8 text of a path (the form every message and console line uses).
std::string pathText(const std::filesystem::path& path);

// A path from UTF-8 text.
std::filesystem::path pathFromText(std::string_view text);

// The quoted form of console lines: the path between double quotes, with a backslash put before
// every backslash and every double quote inside it.
std::string quotedPath(const std::filesystem::path& path);

// The text with blanks, tabs, carriage returns and line feeds removed at both ends.
std::string trimmed(std::string_view text);

// The text without one closing full stop, for a system's sentence that a longer sentence of the
// launcher's goes on after ("...: Access is denied. Close..." would end twice).
std::string withoutFullStop(std::string_view text);

// ASCII lower case; other bytes stay as they are.
std::string asciiLower(std::string_view text);

}  // namespace tovrik::launcher
