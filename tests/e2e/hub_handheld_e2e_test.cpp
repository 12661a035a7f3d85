// The hub as a handheld player meets it, driven by a game controller alone (scripted presses
// through the launcher's real controller path): every text at 4.5:1 or more, measured on
// snapshots at the desktop size (1180 x 780 units, Normal text) and a handheld's (1280 x 800,
// Large text, the default there); the focus ring shown after every press; tooltips beside the
// control they belong to; and files chosen in the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/contrast.h"
#include "support/hub_fixture.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kReadable = 4.5;

constexpr Rgb kOrange{255, 161, 41};
constexpr Rgb kCream{255, 237, 204};
constexpr Rgb kQuiet{204, 194, 163};

// The bounding box of the pixels within `within` that are `colour` give or take `tolerance`.
Box boxOfColour(const Picture& picture, const Box& within, Rgb colour, int tolerance) {
  Box found{within.x1, within.y1, within.x0, within.y0};
  for (int y = within.y0; y < within.y1; ++y) {
    for (int x = within.x0; x < within.x1; ++x) {
      if (std::abs(picture.at(x, y, 0) - colour.r) > tolerance || std::abs(picture.at(x, y, 1) - colour.g) > tolerance ||
          std::abs(picture.at(x, y, 2) - colour.b) > tolerance) {
        continue;
      }
      found = {std::min(found.x0, x), std::min(found.y0, y), std::max(found.x1, x + 1), std::max(found.y1, y + 1)};
    }
  }
  return found;
}

// A tooltip: the box of its deep teal fill (8, 36, 31), which no panel has, found by rows with
// long runs of it.
Box tooltipBox(const Picture& picture, const Box& within) {
  Box found{within.x1, within.y1, within.x0, within.y0};
  for (int y = within.y0; y < within.y1; ++y) {
    int run = 0;
    for (int x = within.x0; x < within.x1; ++x) {
      const bool fill = std::abs(picture.at(x, y, 0) - 8) <= 3 && std::abs(picture.at(x, y, 1) - 36) <= 3 &&
                        std::abs(picture.at(x, y, 2) - 31) <= 3;
      run = fill ? run + 1 : 0;
      if (run >= 40) {
        found = {std::min(found.x0, x - run + 1), std::min(found.y0, y), std::max(found.x1, x + 1),
                 std::max(found.y1, y + 1)};
      }
    }
  }
  return found;
}

// The focus ring within a box: a line of its cream at least 40 pixels long (no text has such a
// run).
bool isRingCream(int r, int g, int b) { return r > 235 && g > 215 && b > 180; }
bool ringShown(const Picture& picture, const Box& within) {
  for (int y = within.y0; y < within.y1; ++y) {
    int run = 0;
    for (int x = within.x0; x < within.x1; ++x) {
      run = isRingCream(picture.at(x, y, 0), picture.at(x, y, 1), picture.at(x, y, 2)) ? run + 1 : 0;
      if (run >= 40) return true;
    }
  }
  return false;
}

// The two sizes: the desktop's default and a handheld's, with the text size each gets by default.
struct Size {
  const char* name;
  int width, height;
  const char* textSize;
};
constexpr Size kSizes[] = {{"1180x780", 1180, 780, "normal"}, {"1280x800", 1280, 800, "large"}};

class HandheldHub : public HubTest {
 protected:
  fs::path launcher;

  void SetUp() override {
    HubTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(temp / "no-discs");
    launcher = installed();
    ASSERT_FALSE(HasFailure()) << "the sample disc was not installed";
  }

  // A snapshot of the installed launcher's screen after the presses, at a size and its text size.
  Picture snapshot(const Size& size, const std::string& screen, const std::string& presses, Environment hooks = {},
                   const fs::path& program = {}) {
    std::ofstream(temp / "installed" / "launcher.conf") << "update_check = off\ntext_size = " << size.textSize << "\n";
    const std::string shot = std::to_string(++shots_);
    hooks["CORVEL_LAUNCHER_SNAPSHOT_SCREEN"] = screen;
    hooks["CORVEL_LAUNCHER_SNAPSHOT_SIZE"] = std::string(size.name);
    hooks["CORVEL_LAUNCHER_UI_SCALE"] = "1";
    hooks["CORVEL_LAUNCHER_TEST_PRESSES"] = presses;
    if (hooks.count("CORVEL_LAUNCHER_TEST_DISC_ROOTS") == 0) {
      hooks["CORVEL_LAUNCHER_TEST_DISC_ROOTS"] = (temp / "no-discs").string();
    }
    return takeSnapshot(program.empty() ? launcher : program, {}, "shot-" + shot, hooks, nullptr,
                        std::string(size.name) + "-" + screen + "-" + shot + ".ppm");
  }

  std::string standinState() const {
    std::ifstream in(temp / "installed" / "standin-game-settings.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  int shots_ = 0;
};

// One text to measure: where (found by the fill behind it, or a region) and in which colour.
struct TextCase {
  const char* what;
  Box region;
  Rgb colour;
};

void expectReadable(const Picture& picture, const TextCase& text) {
  ASSERT_FALSE(text.region.empty()) << text.what << ": not found on the screen";
  const Box& r = text.region;
  const LabelContrast contrast = measureTextContrast(picture, r.x0, r.y0, r.x1, r.y1, text.colour.r, text.colour.g,
                                                     text.colour.b);
  EXPECT_GE(contrast.ratio, kReadable) << text.what << " in " << r << ": text luminance " << contrast.labelLuminance
                                       << " on " << contrast.fillLuminance << " (" << contrast.fillRed << ", "
                                       << contrast.fillGreen << ", " << contrast.fillBlue << ")";
  std::printf("contrast %-40s %5.2f:1\n", text.what, contrast.ratio);
}

Box inset(Box box, int by) { return {box.x0 + by, box.y0 + by, box.x1 - by, box.y1 - by}; }

TEST_F(HandheldHub, EveryTextIsReadableAtBothSizes) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(size.name);
    const int w = size.width, h = size.height;
    const Box whole{0, 0, w, h};

    // The title lines straight over the slideshow: the first slide, the middle of it, and the
    // next slide fading in.
    const double bannerHeight = std::min(0.46 * w, 560.0) * 400 / 1800;
    const int baseline = static_cast<int>(14 + bannerHeight + 2);
    const int hintSize = size.textSize == std::string("large") ? 22 : 16;
    for (const char* moment : {"0", "4", "8.75"}) {
      SCOPED_TRACE(std::string("slide timer ") + moment);
      const Picture home = snapshot(size, "home", "", {{"CORVEL_LAUNCHER_TEST_SLIDE_TIMER", moment}});
      expectReadable(home, {"title over the slides", {w / 2 - 220, baseline + 1, w / 2 + 220, baseline + 25}, kOrange});
      expectReadable(home, {"hint line over the slides", {w / 2 - 300, baseline + 27, w / 2 + 300, baseline + 29 + hintSize},
                            kCream});
    }

    // A closed list with the focus, then open on its value with the next entry highlighted; the
    // status bar's help of the focused row.
    const Picture focused = snapshot(size, "settings", "pad:dpdown");
    expectReadable(focused, {"focused closed list", inset(boxOfColour(focused, whole, {20, 69, 28}, 2), 4), kOrange});
    const int barTop = h - 64 - 58;
    expectReadable(focused, {"status bar help", {w / 2 - 300, barTop + 6, w / 2 + 100, barTop + 36}, kCream});
    const Picture open = snapshot(size, "settings", "pad:dpdown,pad:a,pad:dpdown");
    expectReadable(open, {"open list, highlighted entry", inset(boxOfColour(open, whole, {23, 77, 31}, 2), 2), kOrange});
    expectReadable(open, {"open list, chosen entry", inset(boxOfColour(open, whole, {15, 61, 23}, 2), 2), kCream});

    // The join box's hint, empty on the Online tab (from the hub's own state, not the sample).
    const Picture online = snapshot(size, "home", "pad:rb");
    expectReadable(online, {"join box hint", {w / 2 + 20, 330, w - 120, 450}, kQuiet});

    // The install form after a search that found nothing.
    const Picture form = snapshot(size, "paths-search", "");
    expectReadable(form, {"install form, nothing found", {w / 2 - 250, h / 2 - 90, w / 2 + 180, h / 2 - 10}, kQuiet});

    // A tooltip shown for the focused Reset all.
    const Picture tip = snapshot(size, "settings", "pad:dpdown,pad:dpdown,pad:dpdown,pad:dpdown");
    expectReadable(tip, {"tooltip", inset(tooltipBox(tip, whole), 4), kOrange});
  }
}

bool isBoxOrange(int r, int g, int b) { return r > 240 && g > 150 && g < 175 && b > 25 && b < 60; }
bool isText(int r, int g, int b) { return r > 180 && g > 150 && b > 120; }  // cream, quiet grey

// The worst contrast of a pill's label with what lies behind it: the label's core pixels (its
// colour, give or take 30) against the lightest and the darkest of the other pixels just around
// the label (2nd and 98th percentile, leaving out the glyphs' soft edges, 2 pixels round anything
// near the label's colour).
double worstLabelContrast(const Picture& picture, const Box& band, Rgb label) {
  const auto near = [&picture, label](int x, int y, int tolerance) {
    return std::abs(picture.at(x, y, 0) - label.r) <= tolerance && std::abs(picture.at(x, y, 1) - label.g) <= tolerance &&
           std::abs(picture.at(x, y, 2) - label.b) <= tolerance;
  };
  // Around the label: the box of its core pixels in the band, 3 pixels wider on every side.
  Box box{band.x1, band.y1, band.x0, band.y0};
  for (int y = band.y0; y < band.y1; ++y) {
    for (int x = band.x0; x < band.x1; ++x) {
      if (near(x, y, 30)) box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
    }
  }
  if (box.empty()) return 1;
  box = {std::max(box.x0 - 3, band.x0), std::max(box.y0 - 3, band.y0), std::min(box.x1 + 3, band.x1),
         std::min(box.y1 + 3, band.y1)};
  std::vector<double> core, around;
  for (int y = box.y0; y < box.y1; ++y) {
    for (int x = box.x0; x < box.x1; ++x) {
      const double luminance = relativeLuminance255(picture.at(x, y, 0), picture.at(x, y, 1), picture.at(x, y, 2));
      if (near(x, y, 30)) {
        core.push_back(luminance);
        continue;
      }
      bool edge = false;
      for (int dy = -2; dy <= 2 && !edge; ++dy) {
        for (int dx = -2; dx <= 2 && !edge; ++dx) edge = near(x + dx, y + dy, 90);
      }
      if (!edge) around.push_back(luminance);
    }
  }
  if (core.empty() || around.empty()) return 1;
  std::sort(core.begin(), core.end());
  std::sort(around.begin(), around.end());
  const double text = core[core.size() / 2];
  const double darkest = around[around.size() * 2 / 100], lightest = around[around.size() * 98 / 100];
  return std::min(contrastRatio(text, darkest), contrastRatio(text, lightest));
}

TEST_F(HandheldHub, PillLabelsStayReadableOverAHarshPillPicture) {
  // The disc's pill picture replaced by one with white and black stripes under every label.
  RunRequest draw;
  draw.program = toolsFolder() / "draw-artwork";
  draw.arguments = {"--bti-striped-pill",
                    (temp / "installed" / "assets" / "dataDir" / "eng_tex" / "screen" / "w08_160.bti").string()};
  const RunResult drawn = runProgram(draw);
  ASSERT_EQ(drawn.exitCode, 0) << drawn.out << drawn.err;
  for (const Size& size : kSizes) {
    SCOPED_TRACE(size.name);
    const Picture home = snapshot(size, "home", "");
    // The tab pills, 150 x 42 every 164 units, under the title lines; the label's band between the
    // pill's rounded ends. Games is chosen: dark green on light green; the others orange.
    const double bannerHeight = std::min(0.46 * size.width, 560.0) * 400 / 1800;
    const int tabTop = static_cast<int>(14 + bannerHeight + 2) + 36 + (size.textSize == std::string("large") ? 22 : 16);
    for (int tab = 0; tab < 4; ++tab) {
      const int left = (size.width - 642) / 2 + 164 * tab;
      const Box band{left + 21, tabTop + 6, left + 150 - 21, tabTop + 38};
      const Rgb label = tab == 0 ? Rgb{8, 33, 13} : kOrange;
      const double worst = worstLabelContrast(home, band, label);
      EXPECT_GE(worst, kReadable) << "tab " << tab << " in " << band;
      std::printf("pill label over stripes, %s, tab %d: %.2f:1\n", size.name, tab, worst);
    }
  }
}

TEST_F(HandheldHub, EveryScreenFitsAtEveryTextSize) {
  struct WindowSize {
    const char* name;
    int width, height;
  };
  const WindowSize windowSizes[] = {{"960x720", 960, 720}, {"1180x780", 1180, 780}, {"1280x800", 1280, 800}};
  for (const WindowSize& window : windowSizes) {
    for (const char* textSize : {"normal", "large", "larger"}) {
      SCOPED_TRACE(std::string(window.name) + ", " + textSize);
      const Size size{window.name, window.width, window.height, textSize};
      const int w = window.width, h = window.height;
      // Boxes over the hub (the install form, the completion box with its long text and tick
      // boxes) lie inside the window: their orange border crosses the middle column above the
      // bottom edge and below the top, and no text runs out of the form's sides.
      for (const char* screen : {"paths", "complete"}) {
        SCOPED_TRACE(screen);
        const Picture picture = snapshot(size, screen, "");
        // A border row: 200 pixels of the box's orange (no text line is that long).
        const auto isBorderRow = [&picture, w](int y) { return picture.count(w / 2 - 250, y, w / 2 + 250, y + 1, isBoxOrange) >= 200; };
        int bottom = h - 1;
        while (bottom > 0 && !isBorderRow(bottom)) --bottom;
        int top = 0;
        while (top < h - 1 && !isBorderRow(top)) ++top;
        EXPECT_LT(bottom, h - 6) << "the box's bottom border";
        EXPECT_GT(top, 6) << "the box's top border";
        const int boxWidth = std::min(w - 80, std::string(screen) == "paths" ? 700 : 640);
        const int right = (w + boxWidth) / 2 + 10;
        EXPECT_EQ(picture.count(right, top, w, bottom, isText), 0) << "text right of the box";
      }
      // The hub's title lines stay inside the window.
      const Picture home = snapshot(size, "home", "");
      EXPECT_EQ(home.count(0, 120, 6, 220, isText) + home.count(w - 6, 120, w, 220, isText), 0);
    }
  }
}

TEST_F(HandheldHub, TheRingStaysThroughEveryWalkAndTipsLeaveTheirNeighboursFree) {
  struct Walk {
    const char* screen;
    const char* presses;
    Box ring;  // where the ring must be (the whole window where any place will do)
  };
  // The buttons at 1180 x 780; the ring lies up to 7 pixels outside its item.
  const Box update{478, 629, 702, 673}, addToSteam{478, 683, 702, 721}, resetAll{883, 665, 1083, 709};
  const Box anywhere{0, 0, 1180, 780}, tabRow{260, 180, 920, 240};
  const Box pageList{60, 240, 290, 650}, page{290, 240, 1100, 650};
  const Walk walks[] = {
      // Games: down the card's buttons and back; Tab and Shift+Tab as Down and Up.
      {"home", "pad:dpdown", inset(update, -8)},
      {"home", "pad:dpdown,pad:dpdown,pad:dpup", inset(update, -8)},
      {"home", "key:tab", inset(update, -8)},
      {"home", "key:tab,key:tab,key:shift+tab", inset(update, -8)},
      // Online: from the tab row into the tab, across to Join's column.
      {"home", "pad:rb", tabRow},
      {"home", "pad:rb,pad:dpdown", anywhere},
      {"home", "pad:rb,pad:dpdown,pad:dpright,pad:dpright", anywhere},
      // Settings: from the tab row into the page, across to the page list and back, down out of
      // the page to Reset all and up again, Reset all's second press.
      {"home", "pad:rb,pad:rb,pad:dpdown", page},
      {"settings", "pad:dpdown,pad:dpleft", pageList},
      {"settings", "pad:dpdown,pad:dpleft,pad:dpdown,pad:dpright", page},
      {"settings", "pad:dpdown,pad:dpdown,pad:dpdown,pad:dpdown", inset(resetAll, -8)},
      {"settings", "pad:dpdown,pad:dpdown,pad:dpdown,pad:dpdown,pad:dpup", {pageList.x0, pageList.y0, page.x1, page.y1}},
      {"settings", "pad:dpdown,pad:dpdown,pad:dpdown,pad:dpdown,pad:a", inset(resetAll, -8)},
      // A list opened and closed again with B.
      {"settings", "pad:dpdown,pad:a,pad:b", page},
      // Move Install.
      {"home", "pad:lb,pad:dpdown", anywhere},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(std::string(walk.screen) + ": " + walk.presses);
    const Picture picture = snapshot(kSizes[0], walk.screen, walk.presses);
    EXPECT_TRUE(ringShown(picture, walk.ring)) << "ring expected in " << walk.ring;
  }

  // A question's text taller than the window (the completion text at 960 x 720 with Larger text)
  // is reached with Up and read with Down: it scrolls, and keeps the ring, before the focus moves on.
  const Size small{"960x720", 960, 720, "larger"};
  const Picture reached = snapshot(small, "complete", "pad:dpup,pad:dpup,pad:dpup");
  const Picture scrolled = snapshot(small, "complete", "pad:dpup,pad:dpup,pad:dpup,pad:dpdown");
  const Box text{200, 120, 740, 480};
  int changed = 0;
  for (int y = text.y0; y < text.y1; ++y) {
    for (int x = text.x0; x < text.x1; ++x) {
      changed += reached.at(x, y, 0) != scrolled.at(x, y, 0) || reached.at(x, y, 1) != scrolled.at(x, y, 1) ? 1 : 0;
    }
  }
  EXPECT_GT(changed, 2000) << "the text scrolled";
  EXPECT_TRUE(ringShown(reached, {150, 80, 810, 530}));
  EXPECT_TRUE(ringShown(scrolled, {150, 80, 810, 530}));

  // The focused Add to Steam's tooltip lies beside it, clear of it and of Update above it; Reset
  // all's beside it in the status bar.
  const Picture steam = snapshot(kSizes[0], "home", "pad:dpdown,pad:dpdown");
  const Box steamTip = tooltipBox(steam, {0, 0, 1180, 780});
  ASSERT_FALSE(steamTip.empty()) << "no tooltip for Add to Steam";
  EXPECT_FALSE(steamTip.overlaps(addToSteam)) << steamTip;
  EXPECT_FALSE(steamTip.overlaps(update)) << steamTip;
  EXPECT_LE(steamTip.x1, 1180 - 4) << "inside the window";
  const Picture reset = snapshot(kSizes[0], "settings", "pad:dpdown,pad:dpdown,pad:dpdown,pad:dpdown");
  const Box resetTip = tooltipBox(reset, {0, 0, 1180, 780});
  ASSERT_FALSE(resetTip.empty()) << "no tooltip for Reset all";
  EXPECT_FALSE(resetTip.overlaps(resetAll)) << resetTip;
}

TEST_F(HandheldHub, AListOpensOnItsCurrentValue) {
  // Resolution scale is at 100% (the third of 50% to 150%): the open list highlights it, so no
  // entry shows as chosen without the highlight, and Down then A picks 125%.
  const Picture open = snapshot(kSizes[0], "settings", "pad:dpdown,pad:a");
  // The open list lies under the first row's list, from (780, 365) to (1070, 560).
  const auto pixelsOf = [&open](Rgb colour) {
    return open.count(780, 365, 1070, 560, [colour](int r, int g, int b) {
      return std::abs(r - colour.r) <= 2 && std::abs(g - colour.g) <= 2 && std::abs(b - colour.b) <= 2;
    });
  };
  // An entry's row is some 280 x 30 pixels; a few stray pixels of a colour are no row.
  EXPECT_GT(pixelsOf({23, 77, 31}), 2000) << "the highlighted entry";
  EXPECT_LT(pixelsOf({15, 61, 23}), 300) << "a chosen entry not highlighted";
  snapshot(kSizes[0], "settings", "pad:dpdown,pad:a,pad:dpdown,pad:a,wait");
  EXPECT_NE(standinState().find("set 1 1 3\n"), std::string::npos) << standinState() << lastRun.out << lastRun.err;
}

TEST_F(HandheldHub, TheTextSizeIsChosenOnTheLauncherPageAndKept) {
  // The Launcher page: down into it past the update switch to Normal, right twice to Larger, A.
  snapshot(kSizes[0], "settings-launcher", "pad:dpdown,pad:dpdown,pad:dpright,pad:dpright,pad:a,wait");
  std::ifstream in(temp / "installed" / "launcher.conf");
  std::stringstream conf;
  conf << in.rdbuf();
  EXPECT_NE(conf.str().find("text_size = larger\n"), std::string::npos) << conf.str();
}

TEST_F(HandheldHub, APackIsChosenInTheWindowWithTheControllerAlone) {
  const fs::path packs = temp / "packs";
  fs::create_directories(packs / "Sub folder");
  for (const char* name : {"hd-pack.zip", "Other.ZIP", "notes.txt"}) std::ofstream(packs / name) << "zip";
  const Environment roots{{"CORVEL_LAUNCHER_TEST_DISC_ROOTS", packs.string()}};
  // Texture Packs: down to "Install a pack from a .zip", A opens the chooser on the places, A
  // opens the folder: "Up one folder", the folder, then the zips; down twice to hd-pack.zip, A.
  const std::string toButton = "pad:dpdown,pad:dpdown,pad:dpdown,pad:a";
  const Picture opened = snapshot(kSizes[1], "settings-packs", toButton, roots);
  EXPECT_TRUE(ringShown(opened, {0, 0, 1280, 800})) << "the chooser's first place has the focus";
  snapshot(kSizes[1], "settings-packs", toButton + ",wait,pad:a,wait,pad:dpdown,pad:dpdown,pad:a,wait", roots);
  EXPECT_NE(standinState().find("pack hd-pack\n"), std::string::npos) << standinState() << lastRun.out;
  // B closes the chooser without a choice, and the button has the focus again.
  const Picture closed = snapshot(kSizes[1], "settings-packs", toButton + ",wait,pad:b", roots);
  EXPECT_TRUE(ringShown(closed, {0, 0, 1280, 800}));
  EXPECT_EQ(standinState().find("pack Other"), std::string::npos);
}

TEST_F(HandheldHub, TheInstallFormsBrowseOpensTheChooserForAController) {
  const fs::path discs = temp / "discs";
  fs::create_directories(discs / "Games");
  std::ofstream(discs / "Games" / "my-disc.iso") << std::string(4096, '\0');
  // Not installed: Install, left under the card, opens the form. The search finds nothing it knows
  // (the image is empty), so Browse has the focus: A opens the chooser at the places, A opens the
  // place, Down past "Up" to Games, A, Down past "Up" to the image, A.
  const Picture chosen = snapshot(
      kSizes[0], "home",
      "pad:dpdown,pad:dpleft,pad:a,wait,wait,pad:a,wait,pad:a,wait,pad:dpdown,pad:a,wait,pad:dpdown,pad:a,wait",
      {{"CORVEL_LAUNCHER_TEST_DISC_ROOTS", discs.string()}}, packageFolder() / "corvel-launcher.exe");
  // The disc image field (from (274, 313) to (774, 357)) now shows a path in cream.
  const int cream = chosen.count(290, 322, 750, 349, [](int r, int g, int b) { return r > 225 && g > 200 && b > 160; });
  EXPECT_GT(cream, 100) << lastRun.out;
}

}  // namespace
}  // namespace tovrik::testing
