/*
 * Finds the co-op save folders of an installation, reads the date in their names, and turns them
 * into labels and a sorted list. A folder counts as a save only when it holds a card0 folder. Its
 * name is then parsed by readCoopDate, which both coopSaveLabel and the sort call, so a name that
 * is not a date is shown as it is and sorted after the dated ones.
 */
#include "online/coop_saves.h"

#include <algorithm>
#include <cstdio>

#include "common/text.h"
#include "platform/file_facts.h"

namespace tovrik::launcher {
namespace {

// The decimal number of `length` digits at `at`, or -1 when one of them is not a digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t length) {
  // The caller keeps at + length within the text; readCoopDate does so by checking for a size of
  // 16 first.
  int value = 0;
  for (std::size_t i = at; i < at + length; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::filesystem::path coopFolder(const std::filesystem::path& installFolder) {
  return installFolder / "save" / "coop";
}

bool isCoopSaveFolder(const std::filesystem::path& folder) { return isFolder(folder / "card0"); }

bool readCoopDate(std::string_view name, CoopDate& date) {
  // Example: "2025-01-31 18-05" reads as year 2025, month 1, day 31, hour 18, minute 5.
  if (name.size() != 16 || name[4] != '-' || name[7] != '-' || name[10] != ' ' || name[13] != '-') return false;
  CoopDate read;
  read.year = digitsAt(name, 0, 4);
  read.month = digitsAt(name, 5, 2);
  read.day = digitsAt(name, 8, 2);
  read.hour = digitsAt(name, 11, 2);
  read.minute = digitsAt(name, 14, 2);
  // A -1 from digitsAt fails every one of these tests, since each lower bound is 0 or 1.
  if (read.year < 0 || read.month < 1 || read.month > 12 || read.day < 1 || read.day > 31 || read.hour < 0 ||
      read.hour > 23 || read.minute < 0 || read.minute > 59) {
    return false;
  }
  date = read;
  return true;
}

std::string coopSaveLabel(std::string_view name) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  CoopDate date;
  if (!readCoopDate(name, date)) return std::string(name);
  char label[64];
  // The month is 1 to 12 after readCoopDate, so kMonths[month - 1] stays in range.
  std::snprintf(label, sizeof label, "%d %s %d, %02d:%02d", date.day, kMonths[date.month - 1], date.year, date.hour,
                date.minute);
  return label;
}

std::vector<CoopSave> listCoopSaves(const std::filesystem::path& installFolder) {
  std::vector<CoopSave> saves;
  std::error_code error;
  std::filesystem::directory_iterator entries(coopFolder(installFolder), error);
  if (error) return saves;
  // Stepping with an error code reports a failing step instead of throwing, and the saves read so
  // far are kept.
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::filesystem::path folder = it->path();
    if (!isFolder(folder) || !isCoopSaveFolder(folder)) continue;
    const std::string name = pathText(folder.filename());
    saves.push_back({name, coopSaveLabel(name), folder});
  }
  std::sort(saves.begin(), saves.end(), [](const CoopSave& a, const CoopSave& b) {
    CoopDate ignored;
    const bool aDated = readCoopDate(a.name, ignored);
    const bool bDated = readCoopDate(b.name, ignored);
    if (aDated != bDated) return aDated;
    // The names of dated saves sort as their moments do; newest first.
    return aDated ? a.name > b.name : a.name < b.name;
  });
  return saves;
}

std::string olderCoopSavesLine(std::size_t saveCount) {
  if (saveCount <= kCoopSavesShown) return {};
  return "and " + std::to_string(saveCount - kCoopSavesShown) + " older (save\\coop)";
}

}  // namespace tovrik::launcher
