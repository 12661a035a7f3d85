/*
 * Checks the desktop entry the launcher writes on POSIX systems and the reader that finds the
 * launcher in one. The Exec value is quoted for the command line and then escaped as a string,
 * other keys only as strings, and paths with control characters or bad UTF-8 make no entry at all.
 * The reader undoes the string escapes, so a written entry gives back the same path. The last test
 * runs desktop-file-validate on entries for odd paths.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "platform/posix/desktop_entry.h"
#include "platform/process.h"
#include "support/temp_folder.h"

namespace tovrik::launcher::posix {
namespace {

using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

// Two layers: the path is quoted and "$", quote, backtick and backslash get a backslash for the
// command line, then every backslash is doubled for the string value; "%" is doubled instead.
TEST(DesktopEntry, ExecQuotesThePathForTheCommandLineThenEscapesTheString) {
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/opt/pv/corvel-launcher.exe", R"("/opt/pv/corvel-launcher.exe")"},
      {"/home/ana/My Games/corvel-launcher.exe", R"("/home/ana/My Games/corvel-launcher.exe")"},
      // "$" is escaped for the command line (\$), and that backslash is doubled for the string.
      {"/g/$HOME/x", R"("/g/\\$HOME/x")"},
      // "%" would start a field code.
      {"/g/100%/x", R"("/g/100%%/x")"},
      {"/g/a\"b`c\\d", R"("/g/a\\"b\\`c\\\\d")"},
  };
  for (const Case& c : cases) EXPECT_EQ(desktopExecValue(c.path), c.exec) << c.path;
}

TEST(DesktopEntry, WholeTextForTheLauncher) {
  std::string text;
  // An empty icon path leaves out the Icon key.
  ASSERT_TRUE(desktopEntryText("/home/ana/Project Vantrel/corvel-launcher.exe", "", text));
  EXPECT_EQ(text,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Project Vantrel\n"
            "Comment=The Project Vantrel launcher: play, settings and online\n"
            "Exec=\"/home/ana/Project Vantrel/corvel-launcher.exe\"\n"
            "Path=/home/ana/Project Vantrel\n"
            "TryExec=/home/ana/Project Vantrel/corvel-launcher.exe\n"
            "Terminal=false\n"
            "Categories=Game;\n"
            "X-Project-Vantrel-Launcher=/home/ana/Project Vantrel/corvel-launcher.exe\n");

  // A backslash in the path is doubled in Path, Icon, TryExec and the launcher key; Icon comes
  // right before TryExec.
  ASSERT_TRUE(desktopEntryText("/g\\h/corvel-launcher.exe", "/g\\h/icon.png", text));
  EXPECT_NE(text.find("\nPath=/g\\\\h\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=/g\\\\h/icon.png\nTryExec=/g\\\\h/corvel-launcher.exe\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nX-Project-Vantrel-Launcher=/g\\\\h/corvel-launcher.exe\n"), std::string::npos) << text;
}

TEST(DesktopEntry, PathsTheFormatCannotCarryMakeNoEntry) {
  std::string text = "untouched";
  // Line break, tab, DEL, a control byte in the icon path, and bytes that are not valid UTF-8 are
  // each refused.
  EXPECT_FALSE(desktopEntryText("/g/line\nbreak/corvel-launcher.exe", "", text));
  EXPECT_FALSE(desktopEntryText("/g/tab\there/corvel-launcher.exe", "", text));
  EXPECT_FALSE(desktopEntryText("/g/del\x7F/corvel-launcher.exe", "", text));
  EXPECT_FALSE(desktopEntryText("/g/corvel-launcher.exe", "/icons/\x01.png", text));
  EXPECT_FALSE(desktopEntryText("/g/\xFF\xFE/corvel-launcher.exe", "", text));
  EXPECT_FALSE(desktopEntryText("/g/\xC0\xAF/corvel-launcher.exe", "", text));  // overlong "/"
  // A refusal leaves the caller's text as it was.
  EXPECT_EQ(text, "untouched");
  // Valid multibyte UTF-8 is accepted.
  EXPECT_TRUE(desktopEntryText("/g/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC/corvel-launcher.exe", "", text));
}

TEST(DesktopEntry, ReadsTheLauncherKeyWithItsEscapesUndone) {
  struct Case {
    const char* entry;
    const char* launcher;
  } cases[] = {
      {"[Desktop Entry]\nX-Project-Vantrel-Launcher=/a/b.exe\n", "/a/b.exe"},
      {"X-Project-Vantrel-Launcher=/a\\sb\\tc\\nd\\re\\\\f\\g\n", "/a b\tc\nd\re\\fg"},
      {"X-Project-Vantrel-Launcher=/a/b.exe\r\n", "/a/b.exe"},
      {"X-Project-Vantrel-Launcher=/first\nX-Project-Vantrel-Launcher=/second\n", "/first"},
      {"X-Project-Vantrel-Launcher=/no/line/end", "/no/line/end"},
      {"X-Project-Vantrel-Launcher=/trailing\\", "/trailing"},
      {" X-Project-Vantrel-Launcher=/indented\n", ""},
      {"[Desktop Entry]\nExec=/other/program\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(desktopEntryLauncher(c.entry), c.launcher) << c.entry;

  // Quote, backtick, "$", "%", blank and backslash together must survive the round trip through
  // writer and reader.
  const std::string odd = "/home/ana/$Games 100%/\"q\" `b` back\\slash/corvel-launcher.exe";
  std::string text;
  ASSERT_TRUE(desktopEntryText(pathFromText(odd), "", text));
  EXPECT_EQ(desktopEntryLauncher(text), odd);
}

TEST(DesktopEntry, EntriesForOddPathsPassDesktopFileValidate) {
  // An empty path means the program was not found, and the test then fails instead of being
  // skipped.
  const fs::path validator = findProgram("desktop-file-validate");
  ASSERT_FALSE(validator.empty()) << "desktop-file-validate (desktop-file-utils) is needed for this test";
  TempFolder folder;
  const char* launchers[] = {
      "/opt/pv/corvel-launcher.exe",
      "/home/ana/My $Games 100%/corvel-launcher.exe",
      "/g/\"quoted\" `tick` back\\slash/corvel-launcher.exe",
      "/g/\xC3\xA9t\xC3\xA9/corvel-launcher.exe",
  };
  for (const char* launcher : launchers) {
    std::string text;
    ASSERT_TRUE(desktopEntryText(pathFromText(launcher), "/usr/share/icons/pv.png", text));
    const fs::path entry = folder / "project-vantrel.desktop";
    writeFile(entry, text);
    std::string output;
    std::string error;
    // The validator must succeed and print nothing, so warnings fail the test too.
    EXPECT_TRUE(runCaptured(validator, {entry.string()}, {}, output, error)) << launcher << "\n" << output;
    EXPECT_EQ(output, "") << launcher;
  }
}

}  // namespace
}  // namespace tovrik::launcher::posix
