/*
 * Checks the co-op save list. Folder names of the form "YYYY-MM-DD HH-MM" are read as dates and
 * shown as friendly labels, and listCoopSaves scans the install's save/coop folder for save
 * folders and sorts them. readCoopDate holds the date rule, and coopSaveLabel falls back to the
 * raw name when that rule fails. olderCoopSavesLine counts the saves beyond those the tab shows.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "online/coop_saves.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

TEST(CoopDate, ReadsOnlyTheSixteenCharacterForm) {
  CoopDate date;
  ASSERT_TRUE(readCoopDate("2025-01-31 18-05", date));
  EXPECT_EQ(date.year, 2025);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 31);
  EXPECT_EQ(date.hour, 18);
  EXPECT_EQ(date.minute, 5);
  // Each field is checked only against its own range, so 31 February and the years 0000 to 9999
  // pass.
  for (const char* accepted : {"2025-02-31 10-00", "0000-12-01 00-00", "9999-12-31 23-59"}) {
    EXPECT_TRUE(readCoopDate(accepted, date)) << accepted;
  }
  for (const char* refused : {"2025-13-01 10-00", "2025-00-01 10-00", "2025-01-00 10-00", "2025-01-32 10-00",
                              "2025-01-31 24-00", "2025-01-31 23-60", "2025-01-31 18-5", "2025-01-31 18-055",
                              "2025-01-31T18-05", "2025/01/31 18-05", "2025-01-31 18:05", "2025-1a-31 18-05",
                              "+025-01-31 18-05", "2025-01-31 18-0 ", "", "Old save"}) {
    // The preset fields show that a refused text leaves the date untouched.
    date = CoopDate{1, 2, 3, 4, 5};
    EXPECT_FALSE(readCoopDate(refused, date)) << refused;
    EXPECT_EQ(date.year, 1) << refused;
  }
}

TEST(CoopDate, Labels) {
  struct Case {
    const char* name;
    const char* label;
  } cases[] = {
      {"2025-01-31 18-05", "31 Jan 2025, 18:05"}, {"2025-02-31 10-00", "31 Feb 2025, 10:00"},
      {"2024-12-01 09-00", "1 Dec 2024, 09:00"},  {"0999-06-09 00-00", "9 Jun 999, 00:00"},
      {"2026-10-03 21-40", "3 Oct 2026, 21:40"},  {"2025-13-01 10-00", "2025-13-01 10-00"},
      {"Old save", "Old save"},                   {"", ""},
  };
  // The day and year lose their leading zeros (0999 shows as 999), while hour and minute keep two
  // digits; a name that is not a valid date is shown as it is.
  for (const Case& c : cases) EXPECT_EQ(coopSaveLabel(c.name), c.label) << c.name;
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    const std::string name = std::string("2025-") + (month < 10 ? "0" : "") + std::to_string(month) + "-15 12-30";
    EXPECT_EQ(coopSaveLabel(name), std::string("15 ") + months[month - 1] + " 2025, 12:30");
  }
}

TEST(CoopSaves, DatesNewestFirstThenOtherNames) {
  TempFolder install;
  const fs::path coop = install / "save" / "coop";
  for (const char* name : {"Old save", "2024-12-01 09-00", "2025-13-01 10-00", "2025-01-31 18-05", "Old",
                           "2025-01-31 18-04", "B\xC3\xA4r", "Zed"}) {
    fs::create_directories(coop / pathFromText(name) / "card0");
  }
  // Only a folder holding a card0 folder counts as a save: a card1 folder alone, a card0 file and
  // a plain file with a date name are all left out.
  fs::create_directories(coop / "no card" / "card1");
  writeFile(coop / "card file" / "card0", "not a folder");
  writeFile(coop / "2026-01-01 00-00", "a file");

  const std::vector<CoopSave> saves = listCoopSaves(install.path());
  std::vector<std::string> names;
  for (const CoopSave& save : saves) names.push_back(save.name);
  // Valid dates come first, newest first. The rest, including the impossible month 13, follow in
  // an order that agrees with byte-wise comparison, so "Bär" sorts before "Old" and "Old" before
  // "Old save".
  EXPECT_EQ(names, (std::vector<std::string>{"2025-01-31 18-05", "2025-01-31 18-04", "2024-12-01 09-00",
                                             "2025-13-01 10-00", "B\xC3\xA4r", "Old", "Old save", "Zed"}));
  ASSERT_EQ(saves.size(), 8u);
  EXPECT_EQ(saves[0].label, "31 Jan 2025, 18:05");
  EXPECT_EQ(saves[0].folder, coop / "2025-01-31 18-05");
  EXPECT_EQ(saves[3].label, "2025-13-01 10-00");
  EXPECT_EQ(saves[6].label, "Old save");
  EXPECT_TRUE(isCoopSaveFolder(saves[0].folder));
  EXPECT_FALSE(isCoopSaveFolder(coop / "no card"));
  EXPECT_FALSE(isCoopSaveFolder(coop / "card file"));
}

TEST(CoopSaves, NoFolderNoSaves) {
  TempFolder install;
  EXPECT_TRUE(listCoopSaves(install.path()).empty());
  EXPECT_TRUE(listCoopSaves(install / "missing").empty());
  // A plain file where the coop folder belongs gives an empty list, as does a missing install.
  writeFile(install / "save" / "coop", "a file where the folder belongs");
  EXPECT_TRUE(listCoopSaves(install.path()).empty());
}

TEST(CoopSaves, TheOlderLineCountsWhatTheTabDoesNotShow) {
  EXPECT_EQ(olderCoopSavesLine(0), "");
  EXPECT_EQ(olderCoopSavesLine(5), "");
  // The tab shows five saves, so 6 gives one older and five or fewer give no line.
  EXPECT_EQ(olderCoopSavesLine(6), "and 1 older (save\\coop)");
  EXPECT_EQ(olderCoopSavesLine(7), "and 2 older (save\\coop)");
}

}  // namespace
}  // namespace tovrik::launcher
