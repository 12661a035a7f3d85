#include "platform/posix/desktop_entry.h"

#include "common/text.h"
#include "common/utf.h"

namespace tovrik::launcher::posix {
namespace {

bool hasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Desktop entries must be UTF-8, and Linux paths need not be.
bool carriable(std::string_view text) { return !hasControlCharacter(text) && isUtf8(text); }

// A string value of the format: every backslash doubled.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string desktopExecValue(std::string_view launcher) {
  // First the quoting of Exec's own command line, then the string escaping of every value; "%"
  // would start a field code, so it is doubled as well.
  std::string quoted = "\"";
  for (const char c : launcher) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    if (c == '\\' || c == '%') value += c;
    value += c;
  }
  return value;
}

bool desktopEntryText(const std::filesystem::path& launcher, const std::filesystem::path& icon, std::string& text) {
  const std::string launcherText = pathText(launcher);
  const std::string iconText = pathText(icon);
  const std::string folderText = pathText(launcher.parent_path());
  if (!carriable(launcherText) || !carriable(iconText)) return false;
  text = "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=Project Vantrel\n"
         "Comment=The Project Vantrel launcher: play, settings and online\n";
  text += "Exec=" + desktopExecValue(launcherText) + "\n";
  text += "Path=" + escaped(folderText) + "\n";
  if (!iconText.empty()) text += "Icon=" + escaped(iconText) + "\n";
  text += "TryExec=" + escaped(launcherText) + "\n";
  text += "Terminal=false\n"
          "Categories=Game;\n";
  text += std::string(launcherKey) + escaped(launcherText) + "\n";
  return true;
}

std::string desktopEntryLauncher(std::string_view entryText) {
  size_t lineStart = 0;
  while (lineStart < entryText.size()) {
    size_t lineEnd = entryText.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = entryText.size();
    std::string_view line = entryText.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, launcherKey.size()) != launcherKey) continue;
    const std::string_view value = line.substr(launcherKey.size());
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] != '\\') {
        out += value[i];
        continue;
      }
      if (++i == value.size()) break;  // a lone backslash at the end stands for nothing
      switch (value[i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += value[i]; break;
      }
    }
    return out;
  }
  return {};
}

}  // namespace tovrik::launcher::posix
