// The Windows forms of the dialog rules that tests check directly.
#pragma once

#include <string>
#include <vector>

namespace tovrik::launcher::windows {

// One entry of an open-file dialog's type list: its name and its patterns joined by ';'.
struct FileFilter {
  std::string name;
  std::string patterns;
};

// Patterns given with blanks between them ("*.zip corvel-launcher.exe") joined the way the
// open-file dialog wants them ("*.zip;corvel-launcher.exe").
std::string joinedPatterns(const std::string& patterns);

// The dialog's filter text: each name and its patterns, each ended by a null character, and one
// more null character at the end.
std::string dialogFilter(const std::vector<FileFilter>& filters);

}  // namespace tovrik::launcher::windows
