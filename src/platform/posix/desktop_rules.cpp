/*
 * Turns the desktop's conventions into values. The text of a user-dirs file becomes a folder path,
 * and a program choice, title and filters become zenity or kdialog arguments. The parser reads
 * line by line, and the first matching line that is well formed wins. The two argument builders
 * differ only in how each program spells its options and lays out its filters.
 */
#include "platform/posix/desktop_rules.h"

#include "common/text.h"

namespace tovrik::launcher::posix {

// Lines are trimmed. Comments, lines without '=', and values that are unquoted or relative are
// skipped instead of ending the search, so a later valid line for the same key still counts. A
// $HOME value with an empty home gives the empty path.
std::filesystem::path userDirFromConfig(std::string_view configText, std::string_view key,
                                        const std::filesystem::path& home) {
  size_t lineStart = 0;
  while (lineStart < configText.size()) {
    size_t lineEnd = configText.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = configText.size();
    const std::string line = trimmed(configText.substr(lineStart, lineEnd - lineStart));
    lineStart = lineEnd + 1;
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos || trimmed(std::string_view(line).substr(0, equals)) != key) continue;
    std::string value = trimmed(std::string_view(line).substr(equals + 1));
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      const std::string rest = value.substr(5);
      if (!rest.empty() && rest[0] != '/') continue;  // "$HOMEX" is no home-relative path
      if (home.empty()) return {};
      // Example: "$HOME/Desktop" with home /home/a gives /home/a/Desktop, and "$HOME" alone gives
      // the home folder itself.
      return rest.empty() ? home : home / pathFromText(rest.substr(1));
    }
    if (value.empty() || value[0] != '/') continue;  // the file allows only absolute or $HOME paths
    return pathFromText(value);
  }
  return {};
}

// Empty pieces are dropped, so "*.iso; *.bin" gives two patterns, not three.
std::vector<std::string> splitPatterns(std::string_view patterns) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : patterns) {
    if (c == ' ' || c == ';' || c == '\t') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

namespace {

std::string joined(const std::vector<std::string>& pieces, const char* separator) {
  std::string text;
  for (const std::string& piece : pieces) {
    if (!text.empty()) text += separator;
    text += piece;
  }
  return text;
}

}  // namespace

std::vector<std::string> fileDialogArguments(DialogProgram program, const std::string& title,
                                             const std::vector<FileFilter>& filters) {
  if (program == DialogProgram::Zenity) {
    std::vector<std::string> arguments = {"--file-selection", "--title=" + title};
    for (const FileFilter& filter : filters) {
      // One option per filter, for example --file-filter=Disc images | *.iso *.bin.
      arguments.push_back("--file-filter=" + filter.name + " | " + joined(filter.patterns, " "));
    }
    return arguments;
  }
  // kdialog takes one filter text: "patterns|name" entries separated by line feeds.
  std::string filterText;
  for (const FileFilter& filter : filters) {
    if (!filterText.empty()) filterText += '\n';
    filterText += joined(filter.patterns, " ") + "|" + filter.name;
  }
  // The "." is the starting folder, which comes before the filter text.
  return {"--title", title, "--getopenfilename", ".", filterText};
}

std::vector<std::string> folderDialogArguments(DialogProgram program, const std::string& title) {
  if (program == DialogProgram::Zenity) return {"--file-selection", "--directory", "--title=" + title};
  return {"--title", title, "--getexistingdirectory", "."};
}

}  // namespace tovrik::launcher::posix
