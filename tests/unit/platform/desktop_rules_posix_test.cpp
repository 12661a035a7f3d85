/*
 * Checks the pure helpers behind POSIX desktop work: reading a folder from XDG user-dirs text and
 * building the arguments for zenity and kdialog file and folder dialogs. userDirFromConfig takes a
 * quoted value that is absolute or starts with $HOME, and gives an empty path for any other form.
 * splitPatterns turns a pattern text into the pieces both dialog forms use.
 */
#include <gtest/gtest.h>

#include "platform/posix/desktop_rules.h"

namespace tovrik::launcher::posix {
namespace {

// Only quoted values that are absolute, "$HOME" or "$HOME/..." count: unquoted, relative and
// "$HOMEless" values give an empty path, as do a missing key, an empty config or an empty home for
// a $HOME value.
TEST(UserDirFromConfig, ReadsQuotedValuesAndHomeRelativePaths) {
  const std::string config =
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      "XDG_DOWNLOAD_DIR=\"/data/dl\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME\"\n"
      "XDG_MUSIC_DIR=unquoted\n"
      "XDG_VIDEOS_DIR=\"relative/path\"\n"
      "XDG_PICTURES_DIR=\"$HOMEless\"\n";
  const std::filesystem::path home = "/home/ana";
  struct Case {
    const char* key;
    std::filesystem::path expected;
  } cases[] = {
      {"XDG_DESKTOP_DIR", "/home/ana/Schreibtisch"},
      {"XDG_DOWNLOAD_DIR", "/data/dl"},
      {"XDG_DOCUMENTS_DIR", "/home/ana"},
      {"XDG_MUSIC_DIR", ""},
      {"XDG_VIDEOS_DIR", ""},
      {"XDG_PICTURES_DIR", ""},
      {"XDG_TEMPLATES_DIR", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(userDirFromConfig(config, c.key, home), c.expected) << c.key;
  EXPECT_EQ(userDirFromConfig(config, "XDG_DESKTOP_DIR", ""), "");
  EXPECT_EQ(userDirFromConfig("", "XDG_DESKTOP_DIR", home), "");
}

TEST(DialogArguments, ZenityAndKdialogFormsOfTheSameDialog) {
  // The first filter's patterns come from splitPatterns, so both dialog forms must join them back
  // with blanks.
  const std::vector<FileFilter> filters = {{"Project Vantrel download", splitPatterns("*.zip corvel-launcher.exe")},
                                           {"All files", {"*"}}};
  // zenity gets one "--file-filter=name | patterns" per filter; kdialog gets one "patterns|name"
  // string with filters joined by line feeds and "." as the start folder.
  EXPECT_EQ(fileDialogArguments(DialogProgram::Zenity, "Choose the Project Vantrel download", filters),
            (std::vector<std::string>{"--file-selection", "--title=Choose the Project Vantrel download",
                                      "--file-filter=Project Vantrel download | *.zip corvel-launcher.exe",
                                      "--file-filter=All files | *"}));
  EXPECT_EQ(fileDialogArguments(DialogProgram::Kdialog, "T", filters),
            (std::vector<std::string>{"--title", "T", "--getopenfilename", ".",
                                      "*.zip corvel-launcher.exe|Project Vantrel download\n*|All files"}));
  EXPECT_EQ(folderDialogArguments(DialogProgram::Zenity, "Project Vantrel - Choose the install folder"),
            (std::vector<std::string>{"--file-selection", "--directory",
                                      "--title=Project Vantrel - Choose the install folder"}));
  EXPECT_EQ(folderDialogArguments(DialogProgram::Kdialog, "X"),
            (std::vector<std::string>{"--title", "X", "--getexistingdirectory", "."}));
}

// Blanks and semicolons both split, runs of them leave no empty piece, and an all-blank text gives
// none.
TEST(SplitPatterns, BlanksAndSemicolonsSeparate) {
  EXPECT_EQ(splitPatterns("*.zip corvel-launcher.exe"), (std::vector<std::string>{"*.zip", "corvel-launcher.exe"}));
  EXPECT_EQ(splitPatterns(" DolphinTool.exe;dolphin-tool.exe  "),
            (std::vector<std::string>{"DolphinTool.exe", "dolphin-tool.exe"}));
  EXPECT_TRUE(splitPatterns("  ").empty());
}

}  // namespace
}  // namespace tovrik::launcher::posix
