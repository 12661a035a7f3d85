// Small text helpers shared by every subsystem: the text forms of paths, the quoted path form of console
// lines, trimming and case.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovrik::launcher {

// The shown form of a path: its UTF-8 text for messages, console lines and the window. Never
// fails: on Windows, where names are UTF-16 that nothing checks, a lone surrogate becomes U+FFFD;
// on Linux the name's bytes are given as they are (they are the name, and what is not UTF-8 among
// them the window and terminals show as U+FFFD themselves).
std::string pathText(const std::filesystem::path& path);

// The naming form: the text of a path that is to name the file again (a child's command line,
// launcher.conf, Steam's list, a shortcut, a form's field that becomes a path again), which
// pathFromText turns back into the same path. False, with a sentence in `error`, for a Windows
// name that UTF-8 cannot carry (a lone surrogate): a changed name would name another file or none.
// On Linux it is the bytes, as pathText gives them, and never fails.
bool exactPathText(const std::filesystem::path& path, std::string& text, std::string& error);

// A path from UTF-8 text. On Windows an ill-formed piece of the text becomes U+FFFD (such text
// names no file exactly); on Linux the bytes are the name as they are.
std::filesystem::path pathFromText(std::string_view text);

// How many characters of a path a message shows: a longer one is shortened in its middle, so that
// a line about a deeply nested file stays readable and the reason that follows it stays in view.
inline constexpr std::size_t kMessagePathLimit = 200;

// The text cut to at most `limit` characters (UTF-8 code points; a byte that starts none counts as
// one) by dropping its middle for "…": the start and the end, which tell where and what, stay.
// Never splits a character. A text within the limit is given back as it is.
std::string shortenedInMiddle(std::string_view text, std::size_t limit = kMessagePathLimit);

// The shown form of a path in a message: pathText shortened in its middle beyond
// kMessagePathLimit characters. Never for text that is to name the file again.
std::string pathForMessage(const std::filesystem::path& path);

// The quoted form of console lines: the path between double quotes, with a backslash put before
// every backslash and every double quote inside it; shortened in its middle as pathForMessage is.
std::string quotedPath(const std::filesystem::path& path);

// The text with blanks, tabs, carriage returns and line feeds removed at both ends.
std::string trimmed(std::string_view text);

// The text without one closing full stop, for a system's sentence that a longer sentence of the
// launcher's goes on after ("...: Access is denied. Close..." would end twice).
std::string withoutFullStop(std::string_view text);

// ASCII lower case; other bytes stay as they are.
std::string asciiLower(std::string_view text);

}  // namespace tovrik::launcher
