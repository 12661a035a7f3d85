// The Windows form of the launcher's shortcuts: shell links made and read back through COM.
#include <gtest/gtest.h>

#include <optional>

#include "common/text.h"
#include "platform/shortcut_file.h"
#include "support/shell_link_windows.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using tovrik::testing::readShellLink;
using tovrik::testing::ShellLink;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

TEST(WindowsShortcut, ALinkIsMadeInAMissingFolderAndReadBack) {
  // The link's file name is fixed, so both writes in the loop below use the same name in different
  // folders.
  EXPECT_EQ(shortcutFileName(), "Project Vantrel.lnk");
  TempFolder folder;
  // The launcher's folder name holds non-ASCII bytes and an ampersand, so the path must come back
  // unchanged through the shell link and through both readers.
  const fs::path launcher = folder / pathFromText("Spi\xC3\xA9le & Co") / "corvel-launcher.exe";
  // Only a file at that path is needed; this test never starts it.
  writeFile(launcher, "MZ");
  // The Start Menu form sits three folders down, none of which exist yet, so writeShortcutFile has
  // to create the whole chain before it saves.
  for (const bool onDesktop : {true, false}) {
    const fs::path link = folder / (onDesktop ? "Desktop" : "Start Menu\\Programs\\deep") / shortcutFileName();
    std::string error;
    ASSERT_TRUE(writeShortcutFile(link, launcher, onDesktop, error)) << error;
    EXPECT_TRUE(fs::is_regular_file(link));
    EXPECT_EQ(readShortcutFileTarget(link), launcher);
    // As the shell reads it: the launcher, started in its folder, with its own icon, the first of
    // its file (its icon group 1).
    const std::optional<ShellLink> read = readShellLink(link);
    ASSERT_TRUE(read) << link;
    EXPECT_EQ(read->target, launcher);
    EXPECT_EQ(read->workingFolder, launcher.parent_path());
    EXPECT_EQ(read->iconFile, launcher);
    EXPECT_EQ(read->iconIndex, 0);
  }
}

TEST(WindowsShortcut, ALinkIsRemadeInPlaceForAnotherLauncher) {
  TempFolder folder;
  const fs::path link = folder / shortcutFileName();
  std::string error;
  // Neither launcher file exists. The second write lands on an existing link and must replace its
  // target, not fail or keep the first one.
  ASSERT_TRUE(writeShortcutFile(link, folder / "old" / "corvel-launcher.exe", true, error)) << error;
  ASSERT_TRUE(writeShortcutFile(link, folder / "new" / "corvel-launcher.exe", true, error)) << error;
  EXPECT_EQ(readShortcutFileTarget(link), folder / "new" / "corvel-launcher.exe");
}

TEST(WindowsShortcut, WhatIsNoLinkNamesNoLauncher) {
  TempFolder folder;
  writeFile(folder / "text.lnk", "[Desktop Entry]\nExec=corvel-launcher.exe\n");
  fs::create_directories(folder / "folder.lnk");
  // A missing file, a text file and a folder, each with the .lnk ending, all give an empty path
  // instead of an error.
  for (const char* name : {"missing.lnk", "text.lnk", "folder.lnk"})
    EXPECT_EQ(readShortcutFileTarget(folder / name), fs::path()) << name;
}

TEST(WindowsShortcut, ALinkThatCannotBeSavedSaysWhere) {
  TempFolder folder;
  writeFile(folder / "file", "x");  // a file where the link's folder should be
  // The link's folder is a regular file, so the folder cannot be created and the save must fail.
  const fs::path link = folder / "file" / shortcutFileName();
  std::string error;
  EXPECT_FALSE(writeShortcutFile(link, folder / "corvel-launcher.exe", true, error));
  // rfind at position 0 tests only for the prefix: the folder's path text and the opening of a
  // hexadecimal code. Any text after the code is left free.
  EXPECT_EQ(error.rfind("The shortcut couldn't be saved in " + pathText(folder / "file") + " (0x", 0), 0u) << error;
}

}  // namespace
}  // namespace tovrik::launcher
