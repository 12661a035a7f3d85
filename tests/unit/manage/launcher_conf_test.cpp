#include "manage/launcher_conf.h"

#include <gtest/gtest.h>

#include "common/build_settings.h"
#include "common/website.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

std::string header() {
  return "# Project Vantrel launcher settings.\n"
         "# update_check: on = when the launcher opens, read " +
         websiteHost() +
         "/latest.json to see if a\n"
         "# newer version is out (no identifier, no cookie; nothing is downloaded); off = never.\n"
         "# shortcuts: added or declined = the launcher asked once about a desktop shortcut and a menu entry.\n";
}

TEST(Website, HostAndRootComeFromTheBuildSetting) {
  const std::string site = build::website;
  EXPECT_FALSE(websiteHost().empty());
  EXPECT_EQ(websiteHost().find("://"), std::string::npos);
  EXPECT_NE(site.find(websiteHost()), std::string::npos);
  EXPECT_EQ(websiteRoot(), "https://" + websiteHost() + "/");
}

TEST(LauncherConf, NoFileGivesDefaultsAndANewFileStartsWithItsComments) {
  TempFolder folder;
  EXPECT_EQ(readLauncherConf(folder.path(), "shortcuts"), "");
  EXPECT_TRUE(isUpdateCheckOn(folder.path()));
  ASSERT_TRUE(setUpdateCheck(folder.path(), false));
  EXPECT_EQ(readFile(folder / "launcher.conf"), header() + "update_check = off\n");
  EXPECT_FALSE(isUpdateCheckOn(folder.path()));
  EXPECT_FALSE(std::filesystem::exists(folder / "launcher.conf.part"));

  // An empty file counts as no lines; a file of one empty line does not.
  writeFile(folder / "launcher.conf", "");
  ASSERT_TRUE(writeLauncherConf(folder.path(), "shortcuts", "added"));
  EXPECT_EQ(readFile(folder / "launcher.conf"), header() + "shortcuts = added\n");
  writeFile(folder / "launcher.conf", "\n");
  ASSERT_TRUE(writeLauncherConf(folder.path(), "shortcuts", "added"));
  EXPECT_EQ(readFile(folder / "launcher.conf"), "\nshortcuts = added\n");
}

TEST(LauncherConf, ReadsSettingLinesAsTheFileRulesSay) {
  struct Case {
    std::string file;
    bool updateCheck;
    std::string value;  // what readLauncherConf gives for "update_check"
  };
  const std::vector<Case> cases = {
      {"update_check=FALSE\n", false, "FALSE"},
      {"update_check = maybe\n", true, "maybe"},
      {"Update_Check = off\n", true, ""},
      {"update_check = off\nupdate_check = on\n", true, "on"},
      {"update_check = on\nupdate_check = No\n", false, "No"},
      {"update_check =\n", true, ""},
      {"   # update_check = off\n", true, ""},
      {"\t#update_check=off\n", true, ""},
      {"update_check off\n", true, ""},
      {"update_check = off\r\n", false, "off"},
      {"\tupdate_check\t=\t0 \r\n", false, "0"},
      {"update_check = a = b", true, "a = b"},
      {" update_check = off", false, "off"},
      {"update_check = off\r\r\n", false, "off"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    writeFile(folder / "launcher.conf", c.file);
    EXPECT_EQ(isUpdateCheckOn(folder.path()), c.updateCheck) << c.file;
    EXPECT_EQ(readLauncherConf(folder.path(), "update_check"), c.value) << c.file;
  }
}

TEST(LauncherConf, WritingKeepsOtherLinesInPlaceAndDropsLaterDuplicates) {
  TempFolder folder;
  writeFile(folder / "launcher.conf",
            "# my notes\r\n"
            "shortcuts = added\r\n"
            "colour=blue\r\n"
            "\r\n"
            "  # shortcuts = commented\r\n"
            "shortcuts=declined\r\n"
            "no equals sign here\r\n"
            "update_check = on");
  EXPECT_EQ(readLauncherConf(folder.path(), "shortcuts"), "declined");
  ASSERT_TRUE(writeLauncherConf(folder.path(), "shortcuts", "added"));
  EXPECT_EQ(readFile(folder / "launcher.conf"),
            "# my notes\n"
            "shortcuts = added\n"
            "colour=blue\n"
            "\n"
            "  # shortcuts = commented\n"
            "no equals sign here\n"
            "update_check = on\n");
  ASSERT_TRUE(setUpdateCheck(folder.path(), false));
  ASSERT_TRUE(writeLauncherConf(folder.path(), "new_key", "x y"));
  EXPECT_EQ(readFile(folder / "launcher.conf"),
            "# my notes\n"
            "shortcuts = added\n"
            "colour=blue\n"
            "\n"
            "  # shortcuts = commented\n"
            "no equals sign here\n"
            "update_check = off\n"
            "new_key = x y\n");
  EXPECT_EQ(readLauncherConf(folder.path(), "colour"), "blue");
}

TEST(LauncherConf, AFailedWriteLeavesTheOldFile) {
  TempFolder folder;
  EXPECT_FALSE(setUpdateCheck(folder / "missing", false));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

  // The rename cannot replace a folder that holds something.
  writeFile(folder / "launcher.conf" / "keep", "x");
  EXPECT_FALSE(setUpdateCheck(folder.path(), false));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "launcher.conf"));
  EXPECT_FALSE(std::filesystem::exists(folder / "launcher.conf.part"));

  // Keys and values that would make other lines, or no setting at all, are refused.
  TempFolder clean;
  writeFile(clean / "launcher.conf", "shortcuts = added\n");
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"shortcuts", "added\nupdate_check = off"}, {"shortcuts", "x\ry"}, {"", "on"}, {"a=b", "on"},
           {"#x", "on"}, {" shortcuts", "on"}, {"short\ncuts", "on"}}) {
    EXPECT_FALSE(writeLauncherConf(clean.path(), key, value)) << key << "=" << value;
  }
  EXPECT_EQ(readFile(clean / "launcher.conf"), "shortcuts = added\n");
}

}  // namespace
}  // namespace tovrik::launcher
