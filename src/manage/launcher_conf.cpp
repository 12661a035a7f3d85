#include "manage/launcher_conf.h"

#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "common/text.h"
#include "common/website.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/system_error.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;


struct Setting {
  std::string key;
  std::string value;
};

// The setting a line carries: none for a comment (empty, or "#" after blanks) or a line without
// "="; otherwise the trimmed texts on both sides of the first "=".
std::optional<Setting> settingOf(const std::string& line) {
  const std::string text = trimmed(line);
  if (text.empty() || text[0] == '#') return std::nullopt;
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return std::nullopt;
  return Setting{trimmed(std::string_view(text).substr(0, equals)), trimmed(std::string_view(text).substr(equals + 1))};
}

// Every line of the file, one trailing carriage return removed from each. A missing file has no
// lines; one that cannot be read (a folder, a pipe or a device in its place) has none either, and
// is named on standard error. `problem`, when given, receives why it could not be read.
std::vector<std::string> readLines(const fs::path& file, std::string* problem = nullptr) {
  std::vector<std::string> lines;
  const std::optional<std::string> bytes = readSettingsFile(file, problem);
  if (!bytes) return lines;
  std::istringstream in(*bytes);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

bool isUpdateCheckValueOn(const std::string& value) {
  const std::string lower = asciiLower(value);
  return lower != "off" && lower != "0" && lower != "no" && lower != "false";
}

bool fitsOnALine(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

bool isWritableKey(const std::string& key) {
  return !key.empty() && key == trimmed(key) && key[0] != '#' && key.find('=') == std::string::npos &&
         fitsOnALine(key);
}

}  // namespace

std::string readLauncherConf(const fs::path& installFolder, const std::string& key) {
  std::string value;
  for (const std::string& line : readLines(installFolder / kLauncherConfName)) {
    const auto setting = settingOf(line);
    if (setting && setting->key == key) value = setting->value;
  }
  return value;
}

bool isUpdateCheckOn(const fs::path& installFolder) {
  bool on = true;
  for (const std::string& line : readLines(installFolder / kLauncherConfName)) {
    const auto setting = settingOf(line);
    if (setting && setting->key == "update_check") on = isUpdateCheckValueOn(setting->value);
  }
  return on;
}

bool writeLauncherConf(const fs::path& installFolder, const std::string& key, const std::string& value,
                       std::string* problem) {
  if (!isWritableKey(key) || !fitsOnALine(value)) {
    if (problem) *problem = "that setting cannot be written as one line";
    return false;
  }
  const fs::path file = installFolder / kLauncherConfName;
  std::string readProblem;
  const std::vector<std::string> lines = readLines(file, &readProblem);
  // A file that cannot be read is not written over: what it holds would be lost.
  if (!readProblem.empty()) {
    if (problem) *problem = readProblem;
    return false;
  }
  const std::string newLine = key + " = " + value;

  std::vector<std::string> written;
  if (lines.empty()) {
    written = {
        "# Project Vantrel launcher settings.",
        "# update_check: on = when the launcher opens, read " + websiteHost() + "/latest.json to see if a",
        "# newer version is out (no identifier, no cookie; nothing is downloaded); off = never.",
        "# shortcuts: added or declined = the launcher asked once about a desktop shortcut and a menu entry.",
    };
  }
  bool placed = false;
  for (const std::string& line : lines) {
    const auto setting = settingOf(line);
    if (setting && setting->key == key) {
      if (!placed) written.push_back(newLine);  // later lines with the key are dropped
      placed = true;
    } else {
      written.push_back(line);
    }
  }
  if (!placed) written.push_back(newLine);

  std::string text;
  for (const std::string& line : written) text += line + '\n';
  std::error_code error;
  if (replaceFileWhole(file, text, nullptr, &error)) return true;
  if (problem) *problem = systemErrorText(error);
  return false;
}

bool setUpdateCheck(const fs::path& installFolder, bool on, std::string* problem) {
  return writeLauncherConf(installFolder, "update_check", on ? "on" : "off", problem);
}

}  // namespace tovrik::launcher
