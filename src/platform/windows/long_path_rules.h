// The Windows rule of long paths that tests check directly: which form of a path the system's file
// calls are given, so that a path longer than MAX_PATH works on a Windows without the long-path
// setting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrik::launcher::windows {

// The longest path a folder call (CreateDirectoryW) takes without the "\\?\" form: MAX_PATH less
// the 12 characters kept for a short 8.3 name, the terminator included. File calls take 260.
inline constexpr std::size_t kLongestPlainPath = 260 - 12 - 1;

// The form of `path` for the system's file calls. An absolute path ("C:\..." or
// "\\server\share\...", with either kind of slash) longer than kLongestPlainPath becomes
// "\\?\C:\..." or "\\?\UNC\server\share\...": normalised as the system would have done it, since
// that form is taken literally (backslashes only, no "." or ".." segments, no doubled or trailing
// separator, the last name without trailing dots and blanks). A shorter path, a relative one and
// one already in a device or verbatim form ("\\?\", "\\.\", "\??\") stay as they are.
std::wstring longPathForm(std::wstring_view path);

}  // namespace tovrik::launcher::windows
