// Co-op saves: copies of a friend's save file that the game keeps under save/coop/<date> after a
// game played as Pello, so the two players can carry on that file later from this PC.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

struct CoopSave {
  std::string name;              // the folder's name (UTF-8)
  std::string label;             // what the Online tab shows
  std::filesystem::path folder;  // full path
};

// The moment a co-op save was made, as its folder name "YYYY-MM-DD HH-MM" writes it.
struct CoopDate {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
};

// How many saves the Online tab lists before it sums up the older ones in one line.
inline constexpr std::size_t kCoopSavesShown = 5;

// save/coop inside the installation folder.
std::filesystem::path coopFolder(const std::filesystem::path& installFolder);

// Whether a folder is a co-op save: it holds a folder "card0".
bool isCoopSaveFolder(const std::filesystem::path& folder);

// Reads a 16-character name "YYYY-MM-DD HH-MM"; the day is only checked to be at most 31.
bool readCoopDate(std::string_view name, CoopDate& date);

// "31 Jan 2025, 18:05" for a dated name; any other name as it is.
std::string coopSaveLabel(std::string_view name);

// The co-op saves of an installation: dated ones first, newest first, then the others by name.
std::vector<CoopSave> listCoopSaves(const std::filesystem::path& installFolder);

// The line under the listed saves when there are more than the tab shows ("and 2 older
// (save\coop)"), or an empty text.
std::string olderCoopSavesLine(std::size_t saveCount);

}  // namespace tovrik::launcher
