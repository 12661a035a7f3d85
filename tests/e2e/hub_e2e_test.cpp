// The launcher's hub window end to end, under the test's X display (xvfb-run with Mesa's
// software renderer): the test presses, the install flow inside the hub answered by the scripted
// question box, and snapshots of the hub's screens. Every run ends by itself through these hooks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "platform/shell.h"
#include "platform/system_error.h"
#include "support/http_server.h"
#include "support/hub_fixture.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }


class HubRun : public HubTest {
 protected:
  Picture snapshot(const fs::path& launcher, const std::string& screen, const std::string& scale,
                   Environment hooks = {}, std::string* out = nullptr) {
    hooks["CORVEL_LAUNCHER_SNAPSHOT_SCREEN"] = screen;
    hooks["CORVEL_LAUNCHER_UI_SCALE"] = scale;
    return takeSnapshot(launcher, {}, screen + "-" + scale, hooks, out);
  }
};

TEST_F(HubRun, TestPressesEndTheHubWithTheirCodes) {
  const fs::path launcher = installed();

  const RunResult update = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "update"},
                                                 {"CORVEL_LAUNCHER_TEST_ANSWER", "1"}});
  EXPECT_EQ(update.exitCode, 3) << update.out << update.err;
  EXPECT_TRUE(contains(update.out, "update check: offline, not asked\n")) << update.out;
  EXPECT_TRUE(contains(update.out, "ask: Updating Project Vantrel | ")) << update.out;
  EXPECT_TRUE(contains(update.out, "update: back to the home screen (the questions above say how it went)\n"));

  fs::create_directories(temp / "steam");
  const RunResult steam = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "addsteam"},
                                                {"CORVEL_LAUNCHER_TEST_STEAM_DIR", (temp / "steam").string()},
                                                {"CORVEL_LAUNCHER_TEST_ANSWER", "0"}});
  EXPECT_EQ(steam.exitCode, 4) << steam.out << steam.err;
  EXPECT_TRUE(contains(steam.out, "ask: No Steam account | ")) << steam.out;
  EXPECT_TRUE(contains(steam.out, "addsteam: back to the home screen (the line above says how it went)\n"));

  const RunResult kofi = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "kofi"}});
  EXPECT_EQ(kofi.exitCode, 0) << kofi.out << kofi.err;
  EXPECT_TRUE(contains(kofi.out, "open url: https://")) << kofi.out;

  // Without a display the hub is not opened on SDL's invisible offscreen driver.
  const RunResult headless = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "update"}}, false);
  EXPECT_TRUE(contains(headless.err, "Could not open the launcher window (no display was found); using the installer."))
      << headless.err;
  EXPECT_FALSE(headless.timedOut);
}

TEST_F(HubRun, TheFlowsQuestionBoxesAnswerTheController) {
  const fs::path launcher = installed();
  fs::create_directories(temp / "steam");
  struct Case {
    const char* press;
    const char* presses;
    int exitCode;
    const char* line;
  };
  const Case cases[] = {
      // "Choose the download" or "Cancel": B cancels, and the flow goes back to the hub.
      {"update", "pad:b", 3, "update: back to the home screen (the questions above say how it went)\n"},
      {"update", "key:escape", 3, "update: back to the home screen (the questions above say how it went)\n"},
      // No Steam account in the test's Steam folder: the box's only button, OK, has the focus.
      {"addsteam", "pad:a", 4, "addsteam: back to the home screen (the line above says how it went)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.press) + " " + c.presses);
    const RunResult run = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", c.press},
                                                {"CORVEL_LAUNCHER_TEST_PRESSES", c.presses},
                                                {"CORVEL_LAUNCHER_TEST_STEAM_DIR", (temp / "steam").string()}});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, c.line)) << run.out;
    EXPECT_TRUE(contains(run.out, std::string("test press: ") + c.presses + "\n")) << run.out;
  }
}

TEST_F(HubRun, AClickOnTheInstalledCardPlays) {
  const fs::path launcher = installed();
  const RunResult play =
      launch(launcher, {}, {{"CORVEL_LAUNCHER_UI_SCALE", "1"}, {"CORVEL_LAUNCHER_TEST_CLICK", "590,400"}});
  EXPECT_EQ(play.exitCode, 0) << play.out << play.err;
  EXPECT_TRUE(contains(play.out, "stand-in game: cwd=" + launcher.parent_path().string())) << play.out;

  // A click beside the card does nothing; the test click's frame 40 closes the window.
  const RunResult beside =
      launch(launcher, {}, {{"CORVEL_LAUNCHER_UI_SCALE", "1"}, {"CORVEL_LAUNCHER_TEST_CLICK", "900,400"}});
  EXPECT_EQ(beside.exitCode, 0) << beside.err;
  EXPECT_FALSE(contains(beside.out, "stand-in game:")) << beside.out;
}

TEST_F(HubRun, InstallPressInstallsTheDiscTheSearchFound) {
  // Big enough for the search (16 MB at least); a CISO gets no reference check.
  const fs::path discs = temp / "discs";
  fs::create_directories(discs);
  const fs::path disc = sampleDisc("discs/Tovrik.ciso", {"--ciso", "--file-size", "20000000"});
  // The folder the form offers: below the run's local program data (the test's home on both systems).
  const fs::path folder = temp / "home" / ".local" / "share" / "Programs" / "Project Vantrel";

  const RunResult run = launch(packageFolder() / "corvel-launcher.exe", {},
                               {{"CORVEL_LAUNCHER_TEST_PRESS", "install"},
                                {"CORVEL_LAUNCHER_TEST_DISC_ROOTS", discs.string()},
                                {"CORVEL_LAUNCHER_TEST_ANSWER", "0"}});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "install card: " + disc.string() + " -> " + folder.string() + "\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "ask: Installation complete | Project Vantrel is installed in:\n" + folder.string()))
      << run.out;
  EXPECT_TRUE(contains(run.out, "Your disc image is a CISO file.")) << run.out;
  EXPECT_TRUE(contains(run.out, "-> Open the launcher\n")) << run.out;
  EXPECT_TRUE(fs::is_regular_file(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
}

TEST_F(HubRun, TheDiscSearchSaysWhenItFoundNothing) {
  const fs::path launcher = installed();
  const fs::path empty = temp / "no-discs";
  const fs::path discs = temp / "discs";
  fs::create_directories(empty);
  fs::create_directories(discs);
  sampleDisc("discs/Tovrik.ciso", {"--ciso", "--file-size", "20000000"});  // big enough to be looked at

  // Inside the disc image field of the install form (from (274, 313) to (774, 357) at scale 1):
  // the hint's quiet grey (204, 194, 163) and the cream of a path. The edges of a cream glyph pass
  // through the grey too, so the grey only counts where no cream is.
  const auto hintColumns = [](const Picture& picture) {
    int rightmost = -1;
    for (int y = 322; y < 349; ++y) {
      for (int x = 290; x < 750; ++x) {
        const int r = picture.at(x, y, 0), g = picture.at(x, y, 1), b = picture.at(x, y, 2);
        if (std::abs(r - 204) < 10 && std::abs(g - 194) < 10 && std::abs(b - 163) < 10) rightmost = std::max(rightmost, x);
      }
    }
    return rightmost;
  };
  const auto creamIn = [](const Picture& picture) {
    return picture.count(290, 322, 750, 349, [](int r, int g, int b) { return r > 225 && g > 200 && b > 160; });
  };

  // Nothing found: a sentence that sends the player to Browse, far longer than "No disc image
  // chosen" (which ends before x 480).
  const Picture nothing = snapshot(launcher, "paths-search", "1", {{"CORVEL_LAUNCHER_TEST_DISC_ROOTS", empty.string()}});
  EXPECT_GT(hintColumns(nothing), 560);
  EXPECT_EQ(creamIn(nothing), 0);

  // Found: the path in cream, no hint.
  const Picture found = snapshot(launcher, "paths-search", "1", {{"CORVEL_LAUNCHER_TEST_DISC_ROOTS", discs.string()}});
  EXPECT_GT(creamIn(found), 100);
}

TEST_F(HubRun, SnapshotsOfTheHomeScreen) {
  const fs::path launcher = installed();
  // Installed: the tab row (the Games pill is primary) and the update and Add to Steam buttons;
  // the card's PLAY label only shows on hover.
  const Picture home = snapshot(launcher, "home", "1");
  ASSERT_EQ(home.width, 1180);
  ASSERT_EQ(home.height, 780);
  EXPECT_GT(hubOrangeIn(home, 268, 200, 420, 245), 100);  // the "Games" tab
  EXPECT_GT(hubOrangeIn(home, 0, 740, 400, 775), 50);     // "Installed in: ..."

  // Not installed: no tabs, the "Not installed" label on the card.
  const Picture bare = snapshot(packageFolder() / "corvel-launcher.exe", "home", "1");
  ASSERT_EQ(bare.width, 1180);
  EXPECT_EQ(hubOrangeIn(bare, 268, 205, 420, 240), 0);
  EXPECT_GT(hubOrangeIn(bare, 500, 470, 680, 515), 100);

  // The overlays dim the hub: the bottom-left corner is darker than on the home screen.
  for (const std::string screen : {"paths", "progress", "complete", "shortcuts"}) {
    SCOPED_TRACE(screen);
    const Picture overlay = snapshot(launcher, screen, "1.5");
    ASSERT_EQ(overlay.width, 1770);
    ASSERT_EQ(overlay.height, 1170);
    EXPECT_LT(overlay.at(2, 1167, 1), home.at(1, 778, 1) - 20);
    EXPECT_GT(hubOrangeIn(overlay, 500, 100, 1270, 1070), 1000);  // the box's border and texts
  }
}

// A launcher that is no installation (a release unzipped somewhere) opens the installation the
// player made with it, here in the folder the hub's install form offers: that installation's own
// hub, with its tabs and "Installed in", instead of the "Not installed yet" card.
TEST_F(HubRun, AnUnzippedLauncherOpensTheInstallationInTheInstallFormsFolder) {
  // The isolated home holds the per-user program data of both systems (LOCALAPPDATA, XDG_DATA_HOME).
  const fs::path programs = temp / "home" / ".local" / "share" / "Programs" / "Project Vantrel";
  ASSERT_TRUE(copyInstallation(programs, temp / "disc.iso"));
  const fs::path path = temp / "handed over.ppm";
  const RunResult run = launch(packageFolder() / "corvel-launcher.exe", {},
                               {{"CORVEL_LAUNCHER_SNAPSHOT", path.string()}, {"CORVEL_LAUNCHER_SNAPSHOT_SCREEN", "home"},
                                {"CORVEL_LAUNCHER_UI_SCALE", "1"}});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "start: Project Vantrel is installed in " + launcher::quotedPath(programs) +
                                    "; its launcher opens\n"))
      << run.out << run.err;
  // The installation's launcher runs on after this one ended, and writes the snapshot.
  Picture home;
  std::string why;
  for (int waited = 0; waited < 600 && !readPpm(path, home, why); ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(readPpm(path, home, why)) << why;
  EXPECT_GT(hubOrangeIn(home, 268, 200, 420, 245), 100);  // the "Games" tab of an installation
  EXPECT_GT(hubOrangeIn(home, 0, 740, 400, 775), 50);     // "Installed in: ..."
}

TEST_F(HubRun, ANewerReleaseShowsItsNoticeAndWhatsNew) {
  const fs::path launcher = installed();
  LocalHttpServer server;
  const Environment hooks = {{"CORVEL_LAUNCHER_TEST_UPDATE_URL", serveNewerRelease(server)}};

  std::string out;
  const Picture home = snapshot(launcher, "home", "1", hooks, &out);
  EXPECT_TRUE(contains(out, "update check: Project Vantrel 0.3.1 is out")) << out;
  // The notice's green pill at the top right, where the plain home screen shows the background.
  EXPECT_GT(home.at(1100, 38, 1), 120);
  EXPECT_LT(home.at(1100, 38, 0), 120);

  const Picture whatsNew = snapshot(launcher, "whatsnew", "1", hooks);
  // The box's orange border crosses the middle row left of the centre; the screen around is dimmed.
  EXPECT_GT(hubOrangeIn(whatsNew, 140, 380, 180, 400), 20);
  EXPECT_LT(whatsNew.at(1100, 38, 1), home.at(1100, 38, 1) - 40);
}

}  // namespace
}  // namespace tovrik::testing
