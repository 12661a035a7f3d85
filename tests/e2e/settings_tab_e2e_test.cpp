// The hub's Settings tab end to end, under the test's X display (xvfb-run with Mesa's software
// renderer): an installation made from the sample disc, whose stand-in game answers the settings
// commands, is opened on the "settings", "settings-packs" and "settings-launcher" snapshot screens;
// each run waits for the game's answer and ends by itself once the frame is taken.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/hub_fixture.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;

// The light green of the primary pill buttons.
bool isButtonGreen(int r, int g, int b) { return g > 125 && g > r + 60 && g > b + 50; }
// The orange of the pill buttons' borders.
bool isBorderOrange(int r, int g, int b) { return r > 200 && g > 100 && g < 190 && b < 90; }
// The cream of labels.
int creamIn(const Picture& picture, int x0, int y0, int x1, int y1) {
  return picture.count(x0, y0, x1, y1, [](int r, int g, int b) { return r > 225 && g > 200 && b > 160; });
}

// The page buttons, found down their column as the bands between their orange borders: each
// band's top and bottom (inside the borders) and its mean green (the selected page's primary
// button is the brightest).
struct Band {
  int top = 0;
  int bottom = 0;
  double green = 0;
};

constexpr int kWidth = 1180;
constexpr int kHeight = 900;
constexpr int kPagesX = 120;  // inside the page buttons (left margin (1180 - 1000) / 2 = 90, 180 wide), left of labels

std::vector<Band> pageBands(const Picture& picture) {
  // Rows where a border crosses the sampled strip: nearly all of it orange (a label's letter
  // crossing the strip covers only a few of its columns).
  std::vector<int> borderRows;
  for (int y = 200; y < picture.height - 64; ++y) {
    int orange = 0;
    for (int x = kPagesX - 10; x < kPagesX + 10; ++x) {
      orange += isBorderOrange(picture.at(x, y, 0), picture.at(x, y, 1), picture.at(x, y, 2)) ? 1 : 0;
    }
    if (orange > 15) borderRows.push_back(y);
  }
  // A button's inside lies between a border row and the next one at least 20 rows further down;
  // the shorter gaps are a border's own thickness or the space between two buttons.
  std::vector<Band> bands;
  for (size_t i = 0; i + 1 < borderRows.size(); ++i) {
    const int top = borderRows[i] + 1, bottom = borderRows[i + 1] - 1;
    if (bottom - top < 20) continue;
    double sum = 0;
    int count = 0;
    for (int y = top + 2; y <= bottom - 2; ++y) {
      for (int x = kPagesX - 10; x < kPagesX + 10; ++x) sum += picture.at(x, y, 1), ++count;
    }
    bands.push_back({top, bottom, count > 0 ? sum / count : 0});
  }
  return bands;
}

int brightestBand(const std::vector<Band>& bands) {
  int best = -1;
  for (size_t i = 0; i < bands.size(); ++i) {
    if (best < 0 || bands[i].green > bands[static_cast<size_t>(best)].green) best = static_cast<int>(i);
  }
  return best;
}

class SettingsTabRun : public HubTest {
 protected:
  Picture snapshot(const fs::path& launcher, const std::string& screen) {
    const Environment hooks = {{"CORVEL_LAUNCHER_SNAPSHOT_SIZE", std::to_string(kWidth) + "x" + std::to_string(kHeight)},
                               {"CORVEL_LAUNCHER_SNAPSHOT_SCREEN", screen},
                               {"CORVEL_LAUNCHER_UI_SCALE", "1"}};
    return takeSnapshot(launcher, {}, screen, hooks);
  }
};

TEST_F(SettingsTabRun, TheScreensShowTheGamesPagesWithTheirPageSelected) {
  const fs::path launcher = installed();
  struct Case {
    const char* screen;
    int selected;  // three groups, then Texture Packs, HD Models, Launcher
  };
  for (const Case& c : {Case{"settings", 0}, Case{"settings-packs", 3}, Case{"settings-launcher", 5}}) {
    const Picture picture = snapshot(launcher, c.screen);
    ASSERT_EQ(picture.width, kWidth) << c.screen;
    const std::vector<Band> bands = pageBands(picture);
    EXPECT_EQ(bands.size(), 6u) << c.screen;  // Graphics, VR, Controls and the launcher's three pages
    for (const Band& band : bands) EXPECT_LE(band.bottom - band.top + 1, 42) << c.screen;  // 50 - 8 at most
    EXPECT_EQ(brightestBand(bands), c.selected) << c.screen;
    // The page's own texts: labels or the heading in the rows region right of the buttons.
    const int rowsTop = bands.front().top;
    EXPECT_GT(hubOrangeIn(picture, 300, rowsTop, kWidth - 90, rowsTop + 60) + creamIn(picture, 300, rowsTop, kWidth - 90, rowsTop + 60), 50)
        << c.screen;
  }
}

TEST_F(SettingsTabRun, ThePacksPageMarksThePackTheGameReportsActive) {
  const fs::path launcher = installed();
  // The stand-in game keeps its packs in this file; a second pack is the active one.
  writeFile(launcher.parent_path() / "standin-game-settings.txt",
            "pack Sharper Fields\npack Night Sky\nactive Night Sky\nmodel 1 1 1 Hero\n");
  const Picture picture = snapshot(launcher, "settings-packs");
  ASSERT_EQ(picture.width, kWidth);
  const std::vector<Band> bands = pageBands(picture);
  ASSERT_FALSE(bands.empty());
  // The radio buttons down the page, 51 units apart: None, Sharper Fields, Night Sky.
  const auto filled = [&](int i) {
    const int y = bands.front().top + 148 + 51 * i;
    return hubOrangeIn(picture, 317, y - 8, 337, y + 8);
  };
  EXPECT_LT(filled(0), 40);
  EXPECT_LT(filled(1), 40);
  EXPECT_GT(filled(2), 150);
}

TEST_F(SettingsTabRun, AGameThatFailsShowsTheErrorAndRetryInsteadOfPages) {
  const fs::path launcher = installed();
  // The game now ends with exit code 3 on every command.
  const fs::path game = launcher.parent_path() / "corvel.exe";
  ASSERT_TRUE(fs::exists(game));
  fs::remove(game);
  writeFile(game, "#!/bin/sh\nexit 3\n");
  fs::permissions(game, fs::perms::owner_all, fs::perm_options::add);

  const Picture picture = snapshot(launcher, "settings");
  ASSERT_EQ(picture.width, kWidth);
  EXPECT_TRUE(pageBands(picture).empty());
  // The error line in orange across the middle, and the Retry button below it.
  EXPECT_GT(hubOrangeIn(picture, 200, 200, kWidth - 200, kHeight - 100), 200);
  EXPECT_GT(picture.count(kWidth / 2 - 70, 200, kWidth / 2 + 70, kHeight - 100, isButtonGreen), 500);
}

}  // namespace
}  // namespace tovrik::testing
