// Shortcuts as Linux keeps them: desktop entries in the home's own folders.
#include <gtest/gtest.h>

#include "common/text.h"
#include "manage/launcher_conf.h"
#include "manage/shortcuts.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "support/environment_guard.h"
#include "unit/manage/shortcut_fixture.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

// Desktop entries: the shortcut file of Linux.
struct DesktopEntryFixture : ShortcutFixture {};

TEST(ShortcutPlaces, TestHooksNameOrRemoveThePlaces) {
  TempFolder home;
  EnvironmentGuard env;
  clearTestHooks(env);
  env.set("HOME", home.path().string());
  env.set("XDG_CONFIG_HOME", std::nullopt);
  env.set("XDG_DESKTOP_DIR", std::nullopt);
  env.set("XDG_DATA_HOME", std::nullopt);
  fs::create_directories(home / "Desktop");

  // No hook at all: the user's own folders (here the made-up home's).
  ShortcutPlaces places = shortcutPlaces();
  EXPECT_EQ(places.desktopLink, home / "Desktop" / "project-vantrel.desktop");
  EXPECT_EQ(places.startMenuLink, home / ".local" / "share" / "applications" / "project-vantrel.desktop");

  struct Case {
    const char* variable;
    const char* value;
    fs::path desktop;
    fs::path menu;
  } cases[] = {
      {"CORVEL_LAUNCHER_TEST_SHORTCUTS", "/d|/m", "/d/project-vantrel.desktop", "/m/project-vantrel.desktop"},
      {"CORVEL_LAUNCHER_TEST_SHORTCUTS", "/d", "/d/project-vantrel.desktop", ""},
      {"CORVEL_LAUNCHER_TEST_SHORTCUTS", "|/m", "", "/m/project-vantrel.desktop"},
      {"CORVEL_LAUNCHER_TEST_SHORTCUTS", "home", "", ""},
      // Any other hook keeps the real places out of reach.
      {"CORVEL_LAUNCHER_TEST_PRESS", "update", "", ""},
      {"CORVEL_LAUNCHER_TEST_SOMETHING_NEW", "1", "", ""},
      {"CORVEL_LAUNCHER_SNAPSHOT_SIZE", "800x600", "", ""},
      {"TOVRIK_TEST_HIDDEN", "1", "", ""},
  };
  for (const Case& c : cases) {
    EnvironmentGuard hook{{c.variable, c.value}};
    places = shortcutPlaces();
    EXPECT_EQ(places.desktopLink, c.desktop) << c.variable << "=" << c.value;
    EXPECT_EQ(places.startMenuLink, c.menu) << c.variable << "=" << c.value;
  }
  // An empty value is no hook.
  EnvironmentGuard emptyHook{{"CORVEL_LAUNCHER_TEST_PRESS", ""}};
  EXPECT_EQ(shortcutPlaces().desktopLink, home / "Desktop" / "project-vantrel.desktop");
}

TEST(SamePathPosix, ALinkedFolderLeadsToTheSameFile) {
  TempFolder folder;
  writeFile(folder / "real" / "file.exe", "x");
  fs::create_directory_symlink(folder / "real", folder / "alias");
  EXPECT_TRUE(samePath(folder / "real" / "file.exe", folder / "alias" / "file.exe"));
}

TEST_F(DesktopEntryFixture, BothTickedMakesValidDesktopEntries) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(applyShortcutChoices(launcher, shortcutChoices()), "");
  ::testing::internal::GetCapturedStdout();
  // The desktop one must be runnable for a file manager to start it.
  EXPECT_NE(fs::status(desktopLink()).permissions() & fs::perms::owner_exec, fs::perms::none);

  const fs::path validator = findProgram("desktop-file-validate");
  ASSERT_FALSE(validator.empty());
  for (const fs::path& link : {desktopLink(), menuLink()}) {
    std::string output;
    std::string error;
    EXPECT_TRUE(runCaptured(validator, {link.string()}, {}, output, error)) << output;
  }
}

TEST_F(DesktopEntryFixture, AnExistingEntryForThisLauncherInOtherCaseMeansNoQuestion) {
  // A link written for the same launcher with other letter case (the launcher file exists only
  // under its real name, so only the text comparison can match).
  std::string upper = launcher.string();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  writeFile(desktopLink(), "[Desktop Entry]\nX-Project-Vantrel-Launcher=" + upper + "\n");
  EXPECT_TRUE(hasShortcutHere(launcher));
  EXPECT_FALSE(shouldAskForShortcuts(launcher));

  // An entry of another program at our name does not count.
  writeFile(desktopLink(), "[Desktop Entry]\nExec=" + launcher.string() + "\n");
  EXPECT_FALSE(hasShortcutHere(launcher));
  EXPECT_TRUE(shouldAskForShortcuts(launcher));
}

TEST_F(DesktopEntryFixture, AMovedDesktopEntryQuotesItsNewFolder) {
  const fs::path moved = root / "Moved $100%" / "corvel-launcher.exe";
  std::string error;
  ASSERT_TRUE(makeShortcut(desktopLink(), launcher, true, error)) << error;
  const std::string otherEntry = "[Desktop Entry]\nX-Project-Vantrel-Launcher=/elsewhere/corvel-launcher.exe\n";
  writeFile(menuLink(), otherEntry);

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(moveShortcuts(launcher, moved), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "shortcut: moved " + desktopLink().string() + " to " + moved.string() + "\n");
  EXPECT_EQ(readShortcutTarget(desktopLink()), moved);
  EXPECT_NE(readFile(desktopLink()).find("Exec=\"" + (root / "Moved \\\\$100%%").string() + "/corvel-launcher.exe\"\n"),
            std::string::npos)
      << readFile(desktopLink());
  EXPECT_EQ(readFile(menuLink()), otherEntry);
}

}  // namespace
}  // namespace tovrik::launcher
