#include "platform/posix/desktop_entry.h"

#include "common/text.h"

namespace tovrik::launcher::posix {
namespace {

bool hasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF. Desktop entries must be UTF-8, and Linux paths need not be.
bool isUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned long code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += length;
  }
  return true;
}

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
