/*
 * Checks how launcher.conf, a file of "key = value" lines in the given folder, is read and
 * rewritten. A missing file gives defaults, a new file starts with the header comments, other
 * lines keep their place with plain newline endings, later duplicates of the written key are
 * dropped, and a failed write leaves the old file. The header helper builds the expected comment
 * block from websiteHost, so it follows the build setting. POSIX-only cases use a named pipe,
 * links to device files and a process file size limit to reach the refusal paths.
 */
#include "manage/launcher_conf.h"

#include <gtest/gtest.h>

#include "common/build_settings.h"
#include "common/website.h"
#include "support/file_size_limit.h"
#include "support/named_pipe.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

std::string header() {
  // Must match byte for byte what a newly made file starts with.
  return "# Project Vantrel launcher settings.\n"
         "# update_check: on = when the launcher opens, read " +
         websiteHost() +
         "/latest.json to see if a\n"
         "# newer version is out (no identifier, no cookie; nothing is downloaded); off = never.\n"
         "# shortcuts: added or declined = the launcher asked once about a desktop shortcut and a menu entry.\n";
}

TEST(Website, HostAndRootComeFromTheBuildSetting) {
  const std::string site = build::website;
  // The host carries no scheme, appears inside the build setting, and the root is https, the host
  // and a slash.
  EXPECT_FALSE(websiteHost().empty());
  EXPECT_EQ(websiteHost().find("://"), std::string::npos);
  EXPECT_NE(site.find(websiteHost()), std::string::npos);
  EXPECT_EQ(websiteRoot(), "https://" + websiteHost() + "/");
}

TEST(LauncherConf, NoFileGivesDefaultsAndANewFileStartsWithItsComments) {
  TempFolder folder;
  EXPECT_EQ(readLauncherConf(folder.path(), "shortcuts"), "");
  // With no file, every value reads as empty and the update check counts as on.
  EXPECT_TRUE(isUpdateCheckOn(folder.path()));
  ASSERT_TRUE(setUpdateCheck(folder.path(), false));
  EXPECT_EQ(readFile(folder / "launcher.conf"), header() + "update_check = off\n");
  EXPECT_FALSE(isUpdateCheckOn(folder.path()));
  // The write goes through launcher.conf.part; that temporary name is gone once the write
  // succeeds.
  EXPECT_FALSE(std::filesystem::exists(folder / "launcher.conf.part"));

  // An empty file counts as no lines; a file of one empty line does not.
  writeFile(folder / "launcher.conf", "");
  ASSERT_TRUE(writeLauncherConf(folder.path(), "shortcuts", "added"));
  EXPECT_EQ(readFile(folder / "launcher.conf"), header() + "shortcuts = added\n");
  writeFile(folder / "launcher.conf", "\n");
  ASSERT_TRUE(writeLauncherConf(folder.path(), "shortcuts", "added"));
  // The one-line file keeps its blank line and gets no header; the header is added only when the
  // file has no lines at all.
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
  // Of the two shortcuts lines, the later one is read.
  EXPECT_EQ(readLauncherConf(folder.path(), "shortcuts"), "declined");
  ASSERT_TRUE(writeLauncherConf(folder.path(), "shortcuts", "added"));
  // The first shortcuts line is rewritten in place with " = " spacing, the later duplicate is
  // dropped, every carriage return goes and a final newline is added.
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
  // A key not yet in the file is appended at the end.
  EXPECT_EQ(readFile(folder / "launcher.conf"),
            "# my notes\n"
            "shortcuts = added\n"
            "colour=blue\n"
            "\n"
            "  # shortcuts = commented\n"
            "no equals sign here\n"
            "update_check = off\n"
            "new_key = x y\n");
  // Lines not written are left as they were and still read.
  EXPECT_EQ(readLauncherConf(folder.path(), "colour"), "blue");
}

TEST(LauncherConf, AFailedWriteLeavesTheOldFile) {
  TempFolder folder;
  // A missing folder is not created for the file.
  EXPECT_FALSE(setUpdateCheck(folder / "missing", false));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

  // A folder in the file's place is named, and left as it is.
  writeFile(folder / "launcher.conf" / "keep", "x");
  std::string problem;
  EXPECT_FALSE(setUpdateCheck(folder.path(), false, &problem));
  EXPECT_EQ(problem, "it is not a file (a folder, a pipe or a device stands there)");
  // A folder in the file's place reads as no value.
  EXPECT_EQ(readLauncherConf(folder.path(), "update_check"), "");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "launcher.conf"));
  EXPECT_FALSE(std::filesystem::exists(folder / "launcher.conf.part"));

  // Keys and values that would make other lines, or no setting at all, are refused.
  TempFolder clean;
  writeFile(clean / "launcher.conf", "shortcuts = added\n");
  // Line breaks in a value, and an empty key, a key with "=", a leading "#", a leading space or a
  // line break, are each refused.
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"shortcuts", "added\nupdate_check = off"}, {"shortcuts", "x\ry"}, {"", "on"}, {"a=b", "on"},
           {"#x", "on"}, {" shortcuts", "on"}, {"short\ncuts", "on"}}) {
    EXPECT_FALSE(writeLauncherConf(clean.path(), key, value)) << key << "=" << value;
  }
  // None of the refused writes touched the file.
  EXPECT_EQ(readFile(clean / "launcher.conf"), "shortcuts = added\n");
}

// A write the disk refuses (the process's file size limit stands in for a full disk) is named; a
// link to the full device left at the temporary name is removed, never written through, and the
// old file stays.
TEST(LauncherConf, AFullDiskIsNamedPosix) {
  TempFolder folder;
  writeFile(folder / "launcher.conf", "update_check = on\n");
  std::filesystem::create_symlink("/dev/full", folder / "launcher.conf.part");
  std::string problem;
  {
    // The size limit holds only inside this block, so only the write meets it.
    const tovrik::testing::FileSizeLimit full(8);
    EXPECT_FALSE(writeLauncherConf(folder.path(), "text_size", "large", &problem));
  }
  // The system's own text for the size-limit error is passed through as the problem.
  EXPECT_EQ(problem, "File too large");
  EXPECT_EQ(readFile(folder / "launcher.conf"), "update_check = on\n");
  // symlink_status checks the link itself, not the device it leads to.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "launcher.conf.part")));
}

// A named pipe or a device in the file's place is refused at once, never waited on.
TEST(LauncherConf, APipeOrADeviceIsRefusedWithoutWaitingPosix) {
  TempFolder folder;
  const std::filesystem::path file = folder / "launcher.conf";
  tovrik::testing::makeNamedPipe(file);
  std::string value = "unread";
  std::string problem;
  bool written = true;
  // Both the read and the write run inside endsWithoutWaitingOn, given the pipe's path.
  EXPECT_TRUE(tovrik::testing::endsWithoutWaitingOn({file}, [&] {
    value = readLauncherConf(folder.path(), "update_check");
    written = setUpdateCheck(folder.path(), false, &problem);
  }));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(written);
  EXPECT_EQ(problem, "it is not a file (a folder, a pipe or a device stands there)");
  // The pipe is still there, not replaced by a written file.
  EXPECT_TRUE(std::filesystem::is_fifo(file));

  // A device that never ends (a link to /dev/zero) is not read either.
  std::filesystem::remove(file);
  std::filesystem::create_symlink("/dev/zero", file);
  // The link to /dev/zero reads as no value, so the check stays on by default.
  EXPECT_TRUE(isUpdateCheckOn(folder.path()));
  EXPECT_FALSE(setUpdateCheck(folder.path(), false, &problem));
  EXPECT_EQ(problem, "it is not a file (a folder, a pipe or a device stands there)");
}

}  // namespace
}  // namespace tovrik::launcher
