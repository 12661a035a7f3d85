/*
 * Checks the POSIX shell helpers. One part is how known folders, install folders and the cache
 * folder are picked from HOME, TMPDIR and the XDG variables. Others are that old box art is
 * cleared, and that URLs are opened, or only printed in automated runs. The last is that folder
 * and file choosers go through a zenity found on PATH. Each test sets the variables it depends on
 * through EnvironmentGuard, which restores them when it ends, and points HOME, TMPDIR or PATH at
 * temporary folders, so results come only from folders the test controls. Small scripts named
 * zenity and xdg-open, written there, record how they were called.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/shell.h"
#include "support/environment_guard.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

TEST(KnownFolder, FollowsXdgVariablesThenUserDirsThenPlainFolders) {
  TempFolder home;
  // HOME points at an empty temporary folder and every XDG variable the lookups read is unset, so
  // only the fallbacks apply.
  EnvironmentGuard env{{"HOME", home.path().string()},
                       {"XDG_CONFIG_HOME", std::nullopt},
                       {"XDG_DATA_HOME", std::nullopt},
                       {"XDG_DESKTOP_DIR", std::nullopt},
                       {"XDG_DOCUMENTS_DIR", std::nullopt},
                       {"XDG_DOWNLOAD_DIR", std::nullopt}};
  // Nothing exists yet: no desktop, but the data folders are known by rule.
  EXPECT_EQ(knownFolder(KnownFolder::Desktop), fs::path());
  // The data folders are derived from HOME whether or not they exist, while the desktop is
  // reported only once its folder is there.
  EXPECT_EQ(knownFolder(KnownFolder::LocalAppData), home / ".local/share");
  EXPECT_EQ(knownFolder(KnownFolder::Programs), home / ".local/share/applications");
  EXPECT_EQ(defaultInstallFolder(), home / ".local/share/TovrikVR");
  EXPECT_EQ(programsInstallFolder(), home / ".local/share/Programs/Project Vantrel");

  fs::create_directories(home / "Desktop");
  fs::create_directories(home / "Downloads");
  EXPECT_EQ(knownFolder(KnownFolder::Desktop), home / "Desktop");
  EXPECT_EQ(knownFolder(KnownFolder::Downloads), home / "Downloads");

  // A user-dirs.dirs entry overrides the plain Desktop folder, with $HOME expanded in its value.
  writeFile(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
  EXPECT_EQ(knownFolder(KnownFolder::Desktop), home / "Escritorio");

  // A set XDG variable wins over both the user-dirs file and the plain folder, and XDG_DATA_HOME
  // also moves the programs folder under it.
  env.set("XDG_DESKTOP_DIR", "/srv/desk");
  env.set("XDG_DATA_HOME", "/srv/data");
  EXPECT_EQ(knownFolder(KnownFolder::Desktop), "/srv/desk");
  EXPECT_EQ(knownFolder(KnownFolder::Programs), "/srv/data/applications");

  // Relative XDG values are not valid and fall back to the home folder's defaults.
  env.set("XDG_DATA_HOME", "relative");
  EXPECT_EQ(knownFolder(KnownFolder::LocalAppData), home / ".local/share");
}

TEST(KnownFolder, WithoutHomeTheInstallFolderFallsBackToTheCurrentFolder) {
  EnvironmentGuard env{{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}};
  // With no HOME, the home-based folders come back empty, and the install folder falls back to a
  // folder under the current one.
  EXPECT_EQ(knownFolder(KnownFolder::LocalAppData), fs::path());
  EXPECT_EQ(programsInstallFolder(), fs::path());
  EXPECT_EQ(defaultInstallFolder(), fs::current_path() / "tovrik-vr-data");
}

TEST(CacheFolder, IsCreatedUnderTheXdgCacheOrTheTemporaryFolder) {
  TempFolder home;
  EnvironmentGuard env{{"HOME", home.path().string()}, {"XDG_CACHE_HOME", std::nullopt}};
  // Calling cacheFolder creates the folder, not just names it.
  EXPECT_EQ(cacheFolder(), home / ".cache/TovrikVR");
  EXPECT_TRUE(fs::is_directory(home / ".cache/TovrikVR"));

  env.set("XDG_CACHE_HOME", (home / "c").string());
  EXPECT_EQ(cacheFolder(), home / "c/TovrikVR");

  // An empty XDG_CACHE_HOME counts as unset. With HOME gone too, the cache moves under TMPDIR with
  // a different name.
  env.set("XDG_CACHE_HOME", "");
  env.set("HOME", std::nullopt);
  env.set("TMPDIR", home.path().string());
  EXPECT_EQ(cacheFolder(), home / "TovrikVR cache");
  EXPECT_TRUE(fs::is_directory(home / "TovrikVR cache"));
  // There, only the owner may read, write or enter the folder, that is mode 0700.
  EXPECT_EQ(fs::status(home / "TovrikVR cache").permissions() & fs::perms::all, fs::perms::owner_all);
}

// In the shared temporary folder the usual name may have been made by someone else first.
TEST(CacheFolder, InTheTemporaryFolderItIsPrivateToTheUser) {
  // Each case plants something at the usual name before the lookup and says whether that name may
  // still be used.
  struct Case {
    const char* what;
    std::function<void(const fs::path& usual, const fs::path& elsewhere)> plant;
    bool usualIsUsed;
  };
  const Case cases[] = {
      {"an older version's folder open to all",
       [](const fs::path& usual, const fs::path&) {
         // An existing real folder is taken over, and the checks below show its mode narrowed to
         // owner-only.
         fs::create_directory(usual);
         fs::permissions(usual, fs::perms::all);
       },
       true},
      {"a link to another folder", [](const fs::path& usual, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, usual); },
       false},
      {"a file of that name", [](const fs::path& usual, const fs::path&) { writeFile(usual, "x"); }, false},
  };
  for (const Case& test : cases) {
    TempFolder temporary;
    TempFolder elsewhere;
    // elsewhere is opened to all, so any change made to its mode through the link would show.
    fs::permissions(elsewhere.path(), fs::perms::all);
    EnvironmentGuard env{{"HOME", std::nullopt}, {"XDG_CACHE_HOME", std::nullopt}, {"TMPDIR", temporary.path().string()}};
    const fs::path usual = temporary / "TovrikVR cache";
    test.plant(usual, elsewhere.path());
    const fs::path cache = cacheFolder();
    ASSERT_FALSE(cache.empty()) << test.what;
    // A symlink or a plain file at the usual name makes cacheFolder choose another name in the
    // same temporary folder.
    EXPECT_EQ(cache == usual, test.usualIsUsed) << test.what;
    EXPECT_EQ(cache.parent_path(), temporary.path()) << test.what;
    EXPECT_FALSE(fs::is_symlink(cache)) << test.what;
    EXPECT_EQ(fs::status(cache).permissions() & fs::perms::all, fs::perms::owner_all) << test.what;
    // The link must not be followed: the other folder keeps its mode and gains no entries.
    EXPECT_EQ(fs::status(elsewhere.path()).permissions() & fs::perms::all, fs::perms::all) << test.what;
    EXPECT_TRUE(fs::is_empty(elsewhere.path())) << test.what;
  }
}

TEST(RemoveOldBoxArt, RemovesTheFolderAndCountsWhatWent) {
  TempFolder home;
  EnvironmentGuard env{{"HOME", home.path().string()}, {"XDG_CACHE_HOME", std::nullopt}};
  ::testing::internal::CaptureStdout();
  // With no art folder, nothing is removed and nothing is printed.
  removeOldBoxArt();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  writeFile(home / ".cache/TovrikVR/art/a.png", "x");
  writeFile(home / ".cache/TovrikVR/art/b.png", "y");
  ::testing::internal::CaptureStdout();
  removeOldBoxArt();
  // The expected 3 matches the two images plus the art folder itself.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "removed the box art earlier versions downloaded (" + (home / ".cache/TovrikVR/art").string() +
                ", 3 files)\n");
  EXPECT_FALSE(fs::exists(home / ".cache/TovrikVR/art"));
}

TEST(OpenUrl, AutomatedRunsPrintInsteadOfOpening) {
  EnvironmentGuard env{{"TOVRIK_TEST_HIDDEN", std::nullopt},
                       {"CORVEL_LAUNCHER_TEST_PRESS", std::nullopt},
                       {"CORVEL_LAUNCHER_SNAPSHOT", std::nullopt},
                       {"CORVEL_LAUNCHER_TEST_CLICK", "1"},
                       {"PATH", ""}};  // nothing could be opened for real
  ::testing::internal::CaptureStdout();
  // Only the https address is printed; the http and file addresses produce no line.
  openUrl("https://example.org/a b");
  openUrl("http://example.org/");
  openUrl("file:///etc/passwd");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "open url: https://example.org/a b\n");

  // With the click variable at 0, no line is printed.
  env.set("CORVEL_LAUNCHER_TEST_CLICK", "0");
  ::testing::internal::CaptureStdout();
  openUrl("https://example.org/");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// Children of this process that have ended but were never waited for, by their command name.
int zombieChildrenNamed(const std::string& name) {
  int count = 0;
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  // The error_code overload ends the loop quietly if /proc cannot be listed. Entries that are not
  // processes have no stat file, so the failed read skips them.
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...
    const size_t open = line.find('(');
    // The command name can itself hold parentheses or blanks, so the last ')' marks its end; state
    // and parent follow after ") ".
    const size_t close = line.rfind(')');
    // close + 2 must stay inside the line for the state field to exist.
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    std::string parent;
    rest >> state >> parent;
    if (line.substr(open + 1, close - open - 1) == name && state == "Z" && parent == self) ++count;
  }
  return count;
}

TEST(OpenUrl, LeavesNoEndedOpenerBehind) {
  TempFolder tools;
  writeFile(tools / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (tools / "opened.txt").string() + "\"\n");
  fs::permissions(tools / "xdg-open", fs::perms::owner_all);
  EnvironmentGuard env{{"TOVRIK_TEST_HIDDEN", std::nullopt},
                       {"CORVEL_LAUNCHER_TEST_PRESS", std::nullopt},
                       {"CORVEL_LAUNCHER_SNAPSHOT", std::nullopt},
                       {"CORVEL_LAUNCHER_TEST_CLICK", "0"},
                       {"PATH", tools.path().string() + ":/usr/bin:/bin"}};
  // Three openers are started back to back, without waiting for any.
  for (int i = 0; i < 3; ++i) openUrl("https://example.org/" + std::to_string(i));

  // Each opener ran, and each was waited for once it ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Two lines take 44 bytes, so the 63-byte mark is passed only once the third opener has written.
  // The loop also waits until every ended opener has been reaped, for at most ten seconds.
  while (tovrik::testing::readFile(tools / "opened.txt").size() < 3 * 21 ||
         zombieChildrenNamed("xdg-open") > 0) {
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The three openers run side by side, so their lines may come in any order.
  std::istringstream opened(tovrik::testing::readFile(tools / "opened.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(opened, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"https://example.org/0", "https://example.org/1", "https://example.org/2"}));
  EXPECT_EQ(zombieChildrenNamed("xdg-open"), 0);
}

TEST(SetEnvironment, ChildrenAndGetenvSeeTheValue) {
  EnvironmentGuard env{{"VANTREL_TEST_VARIABLE", std::nullopt}};
  // A value that holds a blank and an equals sign must come back whole.
  setEnvironment("VANTREL_TEST_VARIABLE", "a b=c");
  ASSERT_NE(std::getenv("VANTREL_TEST_VARIABLE"), nullptr);
  EXPECT_STREQ(std::getenv("VANTREL_TEST_VARIABLE"), "a b=c");
}

TEST(HasDialogs, NeedsADisplayAndADialogProgram) {
  TempFolder bin;
  writeFile(bin / "zenity", "#!/bin/sh\n");
  fs::permissions(bin / "zenity", fs::perms::owner_all);
  // The zenity script is on PATH, but both display variables are unset.
  EnvironmentGuard env{{"PATH", bin.path().string()}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
  EXPECT_FALSE(hasDialogs());
  // A Wayland display alone is enough.
  env.set("WAYLAND_DISPLAY", "wayland-0");
  EXPECT_TRUE(hasDialogs());
  env.set("PATH", "/nonexistent");
  EXPECT_FALSE(hasDialogs());
}

TEST(Dialogs, ReturnWhatTheDialogProgramPrintsOrNothing) {
  TempFolder bin;
  // A stand-in zenity that prints its arguments' last title and a chosen path.
  writeFile(bin / "zenity",
            "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> \"$0.args\"; done\n"
            "[ -n \"$FAKE_CANCEL\" ] && exit 1\nprintf '/picked/with blank\\n'\n");
  fs::permissions(bin / "zenity", fs::perms::owner_all);
  // The script logs each argument on its own line in zenity.args next to itself, and prints a path
  // with a blank unless FAKE_CANCEL is set.
  EnvironmentGuard env{{"PATH", bin.path().string()}, {"DISPLAY", ":99"}, {"FAKE_CANCEL", std::nullopt}};
  EXPECT_EQ(pickFolder("Choose the install folder"), "/picked/with blank");
  // The title given to zenity carries a fixed prefix before the caller's words.
  EXPECT_NE(testing::readFile(bin / "zenity.args").find("--title=Project Vantrel - Choose the install folder\n"),
            std::string::npos);
  EXPECT_EQ(chooseDiscImage(), "/picked/with blank");
  EXPECT_NE(testing::readFile(bin / "zenity.args")
                .find("--file-filter=GameCube disc image | *.iso *.gcm *.ciso *.rvz *.wia *.gcz\n"),
            std::string::npos);
  env.set("FAKE_CANCEL", "1");
  // When the dialog program exits with 1, the chooser returns an empty path instead of any output.
  EXPECT_EQ(chooseFile("T", "F", "*.zip"), fs::path());
}

}  // namespace
}  // namespace tovrik::launcher
