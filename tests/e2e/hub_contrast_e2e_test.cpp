// Every pill's label is readable on its fill, measured on the hub's real screens: snapshots at the
// default window size (1180 x 780 units at scale 1) with the sample disc installed (so the pills
// are drawn from the game's pill picture) and without it (plain rounded pills). The contrast is
// the web accessibility guidelines' ratio of the label's pixels to the fill's, at least 4.5:1.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/contrast.h"
#include "support/hub_fixture.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kReadable = 4.5;

// The label on a pill's box is measured on the part of the box between its rounded ends, below the
// gloss of its top and above its border.
LabelContrast labelOn(const Picture& picture, const Box& box) {
  const int height = box.y1 - box.y0;
  return measureLabelContrast(picture, box.x0 + height / 2, box.y0 + height * 3 / 10, box.x1 - height / 2, box.y1 - 4);
}

bool isBorderOrange(int r, int g, int b) { return r > 200 && g > 100 && g < 190 && b < 90; }

// The first button of a question box: its right edge is 34 units inside the 640-wide box, its
// bottom 18 above the box's bottom edge, which is found as the orange border crossing the column
// x = 600 from below.
Box questionButton(const Picture& picture) {
  int bottom = picture.height - 1;
  while (bottom > 0 && !isBorderOrange(picture.at(600, bottom, 0), picture.at(600, bottom, 1), picture.at(600, bottom, 2))) {
    --bottom;
  }
  const int right = (picture.width - 640) / 2 + 640 - 34;
  return {right - 150, bottom - 68, right, bottom - 18};
}

enum class Launcher { Installed, NotInstalled };

struct Pill {
  const char* name;
  Box box;  // a question box's first button when all zero
};

struct Screen {
  const char* what;
  const char* screen;
  Launcher launcher;
  Environment hooks;
  std::vector<Pill> pills;
};

class HubContrast : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    fs::create_directories(temp / "no-discs");
  }

  Picture snapshot(const fs::path& launcher, const std::string& name, const std::string& screen, Environment hooks) {
    hooks["CORVEL_LAUNCHER_SNAPSHOT_SCREEN"] = screen;
    hooks["CORVEL_LAUNCHER_UI_SCALE"] = "1";
    return takeSnapshot(launcher, {}, name, hooks);
  }
};

TEST_F(HubContrast, EveryPillStateHasAReadableLabel) {
  const fs::path launcher = installed();
  // The release check answers with a newer release for the "Update to ..." button.
  LocalHttpServer server;
  serveNewerRelease(server);

  // Positions at scale 1 in a 1180 x 780 window: the tab row at y 189 (tabs 150 wide, every 164
  // from x 269); the game card 224 wide from x 478, its buttons under it; the install form's
  // 700-wide box from (240, 175); the Online tab's Host and Join columns.
  const Box gamesTab{269, 189, 419, 231}, onlineTab{433, 189, 583, 231};
  const Box update{478, 629, 702, 673}, addToSteam{478, 683, 702, 721};
  const Box host{408, 372, 568, 416}, join{880, 424, 1040, 468}, paste{946, 372, 1040, 416};
  const Box formInstall{738, 523, 906, 573}, formCancel{576, 523, 726, 573}, formBrowse{786, 313, 906, 357};
  const std::vector<Screen> screens = {
      {"home", "home", Launcher::Installed, {},
       {{"selected tab", gamesTab}, {"tab", onlineTab}, {"Update", update}, {"Add to Steam", addToSteam}}},
      // The pointer rests on the selected tab after clicking it.
      {"home-hover", "home", Launcher::Installed, {{"CORVEL_LAUNCHER_TEST_CLICK", "344,210"}},
       {{"selected tab, hovered", gamesTab}}},
      {"home-release", "home", Launcher::Installed, {{"CORVEL_LAUNCHER_TEST_UPDATE_URL", server.url("/latest.json")}},
       {{"Update to 0.3.1", update}}},
      // Not installed: no game pictures, so plain pills; no tabs.
      {"bare", "home", Launcher::NotInstalled, {},
       {{"Install (plain)", {478, 587, 584, 631}}, {"Update (plain)", {596, 587, 702, 631}}}},
      {"paths", "paths", Launcher::Installed, {},
       {{"form Install", formInstall}, {"form Cancel", formCancel}, {"form Browse", formBrowse}}},
      {"paths-search", "paths-search", Launcher::Installed,
       {{"CORVEL_LAUNCHER_TEST_DISC_ROOTS", (temp / "no-discs").string()}}, {{"form Install, disabled", formInstall}}},
      {"complete", "complete", Launcher::Installed, {}, {{"Open the launcher", {0, 0, 0, 0}}}},
      {"online", "online", Launcher::Installed, {}, {{"Host", host}, {"Join", join}, {"Paste", paste}}},
      // Paste with an empty clipboard changes nothing; the pointer then rests on it.
      {"online-hover", "online", Launcher::Installed, {{"CORVEL_LAUNCHER_TEST_CLICK", "993,394"}},
       {{"Paste, hovered", paste}}},
  };

  std::map<std::string, LabelContrast> measured;
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.what);
    const fs::path program = screen.launcher == Launcher::Installed ? launcher : packageFolder() / "corvel-launcher.exe";
    const Picture picture = snapshot(program, screen.what, screen.screen, screen.hooks);
    ASSERT_EQ(picture.width, 1180);
    ASSERT_EQ(picture.height, 780);
    for (const Pill& pill : screen.pills) {
      const Box box = pill.box.x1 == 0 ? questionButton(picture) : pill.box;
      const LabelContrast contrast = labelOn(picture, box);
      EXPECT_GE(contrast.ratio, kReadable)
          << pill.name << ": label luminance " << contrast.labelLuminance << " on fill " << contrast.fillLuminance
          << " (" << contrast.fillRed << ", " << contrast.fillGreen << ", " << contrast.fillBlue << ")";
      std::printf("contrast %-24s %5.2f:1\n", pill.name, contrast.ratio);
      measured[pill.name] = contrast;
    }
  }

  // Hover and selection look different: a hovered pill's fill is clearly darker or lighter than
  // the selected tab's.
  EXPECT_GE(contrastRatio(measured["Paste, hovered"].fillLuminance, measured["selected tab"].fillLuminance), 1.5);
  EXPECT_GE(contrastRatio(measured["Paste, hovered"].fillLuminance, measured["Paste"].fillLuminance), 1.3);
  EXPECT_GE(contrastRatio(measured["selected tab, hovered"].fillLuminance, measured["selected tab"].fillLuminance), 1.2);
}

TEST_F(HubContrast, SettingsRetryIsReadable) {
  const fs::path launcher = installed();
  // The game ends with exit code 3 on every command: the tab shows the error and Retry.
  const Picture picture = snapshot(launcher, "settings-retry", "settings", {{"CORVEL_STANDIN_EXIT_CODE", "3"}});
  // Retry: 140 x 44 at (520, 351), under the error line.
  const LabelContrast contrast = labelOn(picture, {520, 351, 660, 395});
  EXPECT_GE(contrast.ratio, kReadable) << contrast.labelLuminance << " on " << contrast.fillLuminance;
  std::printf("contrast %-24s %5.2f:1\n", "Retry", contrast.ratio);
}

}  // namespace
}  // namespace tovrik::testing
