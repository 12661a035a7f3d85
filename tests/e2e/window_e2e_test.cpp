// Window tests: the hub window (and a click probe on the same window shell) run under the test's
// X display (xvfb-run with Mesa's software renderer), driven by the snapshot and scripted-input
// hooks. They check snapshot files, printed lines and exit codes, never whole images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/snapshot.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;
using Environment = std::map<std::string, std::optional<std::string>>;

// Each test gets a fresh TempFolder that holds the child's home, the snapshot files and the sample
// data folders. snapshots_ numbers the snapshot files so that two snapshot runs in one test never
// share a path.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing display fails the test instead of skipping it; missingWindowDisplay returns an
    // empty string when a display can be used.
    if (const std::string why = missingWindowDisplay(); !why.empty()) FAIL() << why;
    // The child's home is a subfolder, so the snapshot files and data folders written beside it
    // stay outside that home.
    fs::create_directories(home_ / "home");
  }

  // Runs window-preview with the test's display, an isolated home and no inherited test hooks.
  RunResult run(const std::vector<std::string>& arguments, const Environment& hooks) {
    RunRequest request;
    request.program = toolsFolder() / "window-preview";
    request.arguments = arguments;
    // The child starts from an isolated environment rooted at the fresh home. Only DISPLAY from
    // this process is copied back, and only when it is set, so the child reaches the test's X
    // server.
    request.environment = isolatedEnvironment(home_ / "home");
    if (const char* display = std::getenv("DISPLAY")) request.environment["DISPLAY"] = display;
    request.environment["LIBGL_ALWAYS_SOFTWARE"] = "1";
    // SDL_VIDEODRIVER is removed so that SDL picks its own driver, unless a test's hooks set one,
    // as the no-driver test does.
    request.environment["SDL_VIDEODRIVER"] = std::nullopt;
    // Every launcher hook is cleared first. The loop below then applies only the test's own hooks,
    // which may set these again or add others, such as the slide-timer or layered-background
    // hooks.
    for (const char* name : {"CORVEL_LAUNCHER_UI_SCALE", "CORVEL_LAUNCHER_TEST_DISPLAY", "CORVEL_LAUNCHER_TEST_CLICK",
                             "CORVEL_LAUNCHER_TEST_RESCALE", "CORVEL_LAUNCHER_TEST_PRESS", "CORVEL_LAUNCHER_SNAPSHOT",
                             "CORVEL_LAUNCHER_SNAPSHOT_SIZE", "CORVEL_LAUNCHER_SNAPSHOT_SCREEN"}) {
      request.environment[name] = std::nullopt;
    }
    for (const auto& [name, value] : hooks) request.environment[name] = value;
    // Puts a bound on a child that never reaches a frame that ends it.
    request.timeoutSeconds = 120;
    return runProgram(request);
  }

  // A snapshot run of the hub; fails the test unless it ends as a snapshot run must.
  Picture snapshot(const std::vector<std::string>& arguments, Environment hooks, std::string* out = nullptr) {
    // Pre-increment, so the first snapshot in a test is snapshot-1.ppm.
    const fs::path path = home_ / ("snapshot-" + std::to_string(++snapshots_) + ".ppm");
    hooks["CORVEL_LAUNCHER_SNAPSHOT"] = path.string();
    const RunResult result = run(arguments, hooks);
    // snapshotOfRun reads the picture back from the path. The printed line must name that same
    // path and the picture's real size, for example "launcher snapshot: …/snapshot-1.ppm
    // (600x400)".
    const Picture picture = snapshotOfRun(result, path);
    const std::string line = "launcher snapshot: " + path.string() + " (" + std::to_string(picture.width) + "x" +
                             std::to_string(picture.height) + ")\n";
    EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
    // out is optional; only the tests that check printed scale or rescale lines pass a string.
    if (out) *out = result.out;
    return picture;
  }

  // Draws sample pictures with draw-artwork into <pictureFolder>/screen under
  // home_/data-<pictureFolder>. It returns the data folder itself, not the screen folder, and the
  // tests pass that to --data-dir.
  fs::path sampleDataDir(const std::string& pictureFolder) {
    const fs::path dataDir = home_ / ("data-" + pictureFolder);
    RunRequest request;
    request.program = toolsFolder() / "draw-artwork";
    request.arguments = {"--bti-samples", (dataDir / pictureFolder / "screen").string()};
    const RunResult result = runProgram(request);
    // A failed draw only records a failure, and the caller still gets the path.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return dataDir;
  }

  TempFolder home_;
  int snapshots_ = 0;
};

// All three channels must be within tolerance, inclusive: with the default 3, a red of 12 matches
// 9 but 13 does not.
bool near(const Picture& picture, int x, int y, int r, int g, int b, int tolerance = 3) {
  return std::abs(picture.at(x, y, 0) - r) <= tolerance && std::abs(picture.at(x, y, 1) - g) <= tolerance &&
         std::abs(picture.at(x, y, 2) - b) <= tolerance;
}

// Counts pixels in rows [fromRow, toRow) across the full width where red is above 200, green is
// strictly between 90 and 200, and blue is below 100.
int orangePixels(const Picture& picture, int fromRow, int toRow) {
  int count = 0;
  for (int y = fromRow; y < toRow; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.at(x, y, 0) > 200 && picture.at(x, y, 1) > 90 && picture.at(x, y, 1) < 200 && picture.at(x, y, 2) < 100) {
        ++count;
      }
    }
  }
  return count;
}

// Averages all three channels over a size × size square from (left, top) on the 0..255 scale; for
// size 120 the sum covers 43200 samples.
double meanBrightness(const Picture& picture, int left, int top, int size) {
  double sum = 0;
  for (int y = top; y < top + size; ++y) {
    for (int x = left; x < left + size; ++x) sum += picture.at(x, y, 0) + picture.at(x, y, 1) + picture.at(x, y, 2);
  }
  return sum / (3.0 * size * size);
}

TEST_F(WindowTest, SnapshotIsTheLayoutSizeTimesTheScale) {
  struct Case {
    const char* scale;
    const char* size;     // nullptr: the hub's 1180 x 780
    const char* rescale;  // nullptr: none
    int width, height;
  };
  // A picture is the layout size times the scale: 400x300 at 1.5 gives 600x450. In the rescale
  // case the hook switches the scale from 1 to 2, so 200x100 comes out as 400x200. In "0x100" one
  // side is zero, so the default 1180x780 stays.
  const Case cases[] = {
      {"1", nullptr, nullptr, 1180, 780},
      {"1.5", "400x300", nullptr, 600, 450},
      {"0.75", "640x400", nullptr, 480, 300},
      {"2", "300x200", nullptr, 600, 400},
      {"1", "200x100", "2", 400, 200},   // switched on frame 3
      {"1", "0x100", nullptr, 1180, 780},  // a size that is no size is ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scale) + " " + (c.size ? c.size : "default"));
    Environment hooks{{"CORVEL_LAUNCHER_UI_SCALE", c.scale}};
    if (c.size) hooks["CORVEL_LAUNCHER_SNAPSHOT_SIZE"] = c.size;
    if (c.rescale) hooks["CORVEL_LAUNCHER_TEST_RESCALE"] = c.rescale;
    std::string out;
    const Picture picture = snapshot({}, hooks, &out);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    if (c.rescale) {
      // The rescale hook prints the old and the new scale with two decimals.
      EXPECT_NE(out.find("test rescale: 1.00 -> 2.00\n"), std::string::npos) << out;
    }
  }
}

TEST_F(WindowTest, SnapshotFileHoldsTheTopRowFirst) {
  const fs::path path = home_ / "hub.ppm";
  const RunResult result = run({}, {{"CORVEL_LAUNCHER_UI_SCALE", "1"}, {"CORVEL_LAUNCHER_SNAPSHOT", path.string()}});
  const Picture picture = snapshotOfRun(result, path);
  // A 16-byte header, which "P6\n1180 780\n255\n" fills exactly, then three bytes for each of 1180
  // × 780 pixels with no padding between rows.
  EXPECT_EQ(readFile(path).size(), 16u + 1180u * 780u * 3u);

  // Where nothing is drawn the background gradient shows: dark at the top, lighter at the bottom.
  EXPECT_TRUE(near(picture, 0, 0, 9, 34, 14)) << picture.at(0, 0, 0) << "," << picture.at(0, 0, 1);
  // The left and right corners match in each row, so the gradient changes only downward. Because
  // the dark colour must sit at row 0, a picture stored bottom row first fails here.
  EXPECT_TRUE(near(picture, 1179, 0, 9, 34, 14));
  EXPECT_TRUE(near(picture, 0, 779, 28, 84, 36)) << picture.at(0, 779, 0) << "," << picture.at(0, 779, 1);
  EXPECT_TRUE(near(picture, 1179, 779, 28, 84, 36));
  // The banner and the title line are orange and at the top; the install location's orange text
  // sits on the bottom line.
  EXPECT_GT(orangePixels(picture, 0, 200), 2000);
  // Rows 745 to 769 hold the bottom line's text.
  EXPECT_GT(orangePixels(picture, 745, 770), 20);
}

TEST_F(WindowTest, LayoutUnitsBecomeScaledPixelsFromTheTopLeft) {
  // The probe draws only an orange square over units 190..210 x 90..110; elsewhere the clear
  // colour (0.035, 0.13, 0.055) shows.
  for (const auto& [scale, factor] : {std::pair{"1.5", 1.5}, std::pair{"0.75", 0.75}}) {
    SCOPED_TRACE(scale);
    const Picture picture = snapshot({"--probe"}, {{"CORVEL_LAUNCHER_UI_SCALE", scale},
                                                   {"CORVEL_LAUNCHER_SNAPSHOT_SIZE", "400x300"}});
    ASSERT_EQ(picture.width, static_cast<int>(400 * factor));
    // Casts truncate: at 0.75, unit 190 maps to pixel 142 and unit 210 maps to 157, and at 1.5
    // they map to 285 and 315.
    const int left = static_cast<int>(190 * factor), top = static_cast<int>(90 * factor);
    const int right = static_cast<int>(210 * factor), bottom = static_cast<int>(110 * factor);
    // The clear colour times 255 gives 9, 33 and 14 (for example 0.13 × 255 = 33.15), so a
    // tolerance of 1 is enough.
    EXPECT_TRUE(near(picture, 0, 0, 9, 33, 14, 1));
    EXPECT_TRUE(near(picture, picture.width - 1, picture.height - 1, 9, 33, 14, 1));
    // Samples are taken one or two pixels inside and outside the square's edges. That margin
    // absorbs rounding, while a wrong origin or scale moves an edge past a sample.
    EXPECT_TRUE(near(picture, left + 1, top + 1, 255, 160, 40, 1));
    EXPECT_TRUE(near(picture, right - 2, bottom - 2, 255, 160, 40, 1));
    EXPECT_TRUE(near(picture, left - 2, top - 2, 9, 33, 14, 1));
    EXPECT_TRUE(near(picture, right + 1, bottom + 1, 9, 33, 14, 1));
  }
}

// The plain hub at the same size is the baseline. Pictures must raise the mean brightness of the
// square at 10..129 × 250..369 by more than 8. A data folder whose only screen folder,
// other_tex/screen, is empty must stay within 0.5 of the baseline.
TEST_F(WindowTest, GamePicturesShowBehindTheHub) {
  const Environment hooks{{"CORVEL_LAUNCHER_UI_SCALE", "1"}, {"CORVEL_LAUNCHER_SNAPSHOT_SIZE", "600x400"}};
  const Picture plain = snapshot({}, hooks);
  struct Case {
    const char* name;
    fs::path dataDir;
    bool pictures;
  };
  // The folder exists, so --data-dir names a real folder that simply has no usable pictures.
  const fs::path empty = home_ / "data-empty";
  fs::create_directories(empty / "other_tex" / "screen");
  const Case cases[] = {
      {"eng_tex", sampleDataDir("eng_tex"), true},
      {"otona_tex", sampleDataDir("otona_tex"), true},
      {"no picture folder", empty, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture picture = snapshot({"--data-dir", c.dataDir.string()}, hooks);
    ASSERT_EQ(picture.width, plain.width);
    const double difference = meanBrightness(picture, 10, 250, 120) - meanBrightness(plain, 10, 250, 120);
    if (c.pictures) {
      EXPECT_GT(difference, 8.0);
    } else {
      EXPECT_NEAR(difference, 0.0, 0.5);
    }
  }
}

// The slides and the veil over them are drawn in one pass; held at the same moment of the
// slideshow, the picture is the one the layers drawn one by one blend to, up to a step of rounding
// per layer. The card's flower turns with the window's clock, so its column is left out.
TEST_F(WindowTest, TheOnePassBackgroundLooksAsItsLayers) {
  const fs::path dataDir = sampleDataDir("eng_tex");
  for (const char* timer : {"4", "8.75"}) {  // one slide alone; the next one half faded in
    SCOPED_TRACE(timer);
    Environment hooks{{"CORVEL_LAUNCHER_UI_SCALE", "1"}, {"CORVEL_LAUNCHER_TEST_SLIDE_TIMER", timer}};
    // Both snapshots use the same data and slide timer; only the second sets the hook that draws
    // the layers one by one.
    const Picture onePass = snapshot({"--data-dir", dataDir.string()}, hooks);
    hooks["CORVEL_LAUNCHER_TEST_LAYERED_BACKGROUND"] = "1";
    const Picture layers = snapshot({"--data-dir", dataDir.string()}, hooks);
    ASSERT_EQ(onePass.width, layers.width);
    ASSERT_EQ(onePass.height, layers.height);
    int worst = 0, differing = 0;
    for (int y = 0; y < onePass.height; ++y) {
      for (int x = 0; x < onePass.width; ++x) {
        // At the default width of 1180, columns 437 to 742 are skipped (1180 × 37 / 100 = 436 and
        // 1180 × 63 / 100 = 743 in integer arithmetic).
        if (x > onePass.width * 37 / 100 && x < onePass.width * 63 / 100) continue;
        for (int channel = 0; channel < 3; ++channel) {
          const int difference = std::abs(onePass.at(x, y, channel) - layers.at(x, y, channel));
          worst = std::max(worst, difference);
          // This counts differing channel values, not pixels.
          differing += difference > 0 ? 1 : 0;
        }
      }
    }
    EXPECT_LE(worst, 2);
    // Zero differences would mean the layered hook had no effect, so the comparison would prove
    // nothing.
    EXPECT_GT(differing, 0) << "both pictures were drawn the same way";
  }
}

TEST_F(WindowTest, TestDisplayPrintsTheScaleLine) {
  struct Case {
    const char* display;
    const char* uiScale;
    const char* size;   // the snapshot's layout size, which the scale rule fits to the display
    std::string line;   // how the output begins; "" for no scale line
    int width, height;  // of the snapshot; 0 when it depends on the real display
  };
  // A 2560x1440 display at 150% gives scale 1.5, so 320x200 comes out as 480x300. An 800x600
  // display shrinks the hub's 1180x780 to 0.75 (885x585) but leaves 320x200 at 1.00. An empty
  // display value uses SDL's real display, so its size is not checked. A fixed UI scale prints no
  // line.
  const Case cases[] = {
      {"2560x1440@1.5", nullptr, "320x200", "launcher scale 1.50: display 2560x1440 at 150%, usable 2560x1368\n", 480, 300},
      {"800x600", nullptr, "1180x780", "launcher scale 0.75: display 800x600 at 100%, usable 800x552\n", 885, 585},
      {"800x600", nullptr, "320x200", "launcher scale 1.00: display 800x600 at 100%, usable 800x552\n", 320, 200},
      {"", nullptr, "320x200", "launcher scale ", 0, 0},  // set but empty: SDL's display, still printed
      {"2560x1440@1.5", "2", "320x200", "", 640, 400},   // a fixed scale asks no display
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.display) + " " + c.size + (c.uiScale ? " fixed" : ""));
    Environment hooks{{"CORVEL_LAUNCHER_TEST_DISPLAY", c.display}, {"CORVEL_LAUNCHER_SNAPSHOT_SIZE", c.size}};
    if (c.uiScale) hooks["CORVEL_LAUNCHER_UI_SCALE"] = c.uiScale;
    std::string out;
    const Picture picture = snapshot({}, hooks, &out);
    if (c.line.empty()) {
      EXPECT_EQ(out.find("launcher scale"), std::string::npos) << out;
    } else {
      // rfind(line, 0) returns 0 only when the output begins with line.
      EXPECT_EQ(out.rfind(c.line, 0), 0u) << out;  // the first line printed
    }
    if (c.width > 0) {
      EXPECT_EQ(picture.width, c.width);
      EXPECT_EQ(picture.height, c.height);
    }
  }
}

TEST_F(WindowTest, ScriptedClickReachesLayoutUnits) {
  struct Case {
    const char* scale;
    const char* click;
    std::string clickLine;
    std::string unitsLine;
    bool pressesTarget;  // the probe's target covers units 190..210 x 90..110
  };
  // Pixels divided by the scale give units: 300,150 at 1.5 is 200,100, inside the target, while
  // 600,600 at 1.5 is 400,400, outside it.
  const Case cases[] = {
      {"1.5", "300,150", "test click at pixels 300,150 = units 200.0,100.0 (scale 1.50)\n",
       "window preview: click at units 200.0,100.0\n", true},
      {"1.5", "600,600", "test click at pixels 600,600 = units 400.0,400.0 (scale 1.50)\n",
       "window preview: click at units 400.0,400.0\n", false},
      {"2", "400,200", "test click at pixels 400,200 = units 200.0,100.0 (scale 2.00)\n",
       "window preview: click at units 200.0,100.0\n", true},
      {"1", "150,150", "test click at pixels 150,150 = units 150.0,150.0 (scale 1.00)\n",
       "window preview: click at units 150.0,150.0\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.click) + " at " + c.scale);
    const RunResult result =
        run({"--probe"}, {{"CORVEL_LAUNCHER_UI_SCALE", c.scale}, {"CORVEL_LAUNCHER_TEST_CLICK", c.click}});
    EXPECT_EQ(result.exitCode, 0) << result.err;  // the hook ends the run on frame 40
    EXPECT_NE(result.out.find(c.clickLine), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(c.unitsLine), std::string::npos) << result.out;
    // The pressed line must appear exactly when the unit point falls inside the target.
    EXPECT_EQ(result.out.find("window preview: target pressed\n") != std::string::npos, c.pressesTarget) << result.out;
  }
}

TEST_F(WindowTest, WindowAndMinimumSizeFollowTheScale) {
  struct Case {
    const char* scale;
    const char* line;
  };
  // The window is 1180x780 times the scale and the minimum size is 960x720 times the scale: at 4
  // that is 4720x3120 and 3840x2880. A click hook is set, so the window is hidden.
  const Case cases[] = {
      {"4", "window preview: window 4720x3120, minimum 3840x2880, hidden\n"},
      {"1.5", "window preview: window 1770x1170, minimum 1440x1080, hidden\n"},
      {"0.75", "window preview: window 885x585, minimum 720x540, hidden\n"},
  };
  for (const Case& c : cases) {
    const RunResult result =
        run({"--probe"}, {{"CORVEL_LAUNCHER_UI_SCALE", c.scale}, {"CORVEL_LAUNCHER_TEST_CLICK", "1,1"}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(c.line), std::string::npos) << result.out;
  }
}

TEST_F(WindowTest, ScriptedClickEndsTheHubWithQuit) {
  // Without --probe the full hub runs. A click at pixel 5,5 at scale 1 lands on unit 5,5, which
  // the hub reports as action 0 before it exits with 0.
  const RunResult result = run({}, {{"CORVEL_LAUNCHER_UI_SCALE", "1"}, {"CORVEL_LAUNCHER_TEST_CLICK", "5,5"}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("test click at pixels 5,5 = units 5.0,5.0 (scale 1.00)\n"), std::string::npos);
  EXPECT_NE(result.out.find("window preview: hub action 0\n"), std::string::npos) << result.out;
}

TEST_F(WindowTest, TestHooksHideTheWindow) {
  struct Case {
    Environment hooks;
    const char* state;
  };
  // "abc" is not two numbers, so no click is set up and the window stays shown. A valid click, a
  // press hook or any snapshot path, even one that cannot be written, hides it.
  const Case cases[] = {
      {{}, "shown"},
      {{{"CORVEL_LAUNCHER_TEST_CLICK", "abc"}}, "shown"},  // not two numbers: no click
      {{{"CORVEL_LAUNCHER_TEST_CLICK", "7,7"}}, "hidden"},
      {{{"CORVEL_LAUNCHER_TEST_PRESS", "kofi"}}, "hidden"},
      {{{"CORVEL_LAUNCHER_SNAPSHOT", "/nonexistent/folder/x.ppm"}}, "hidden"},
  };
  for (const Case& c : cases) {
    Environment hooks = c.hooks;
    hooks["CORVEL_LAUNCHER_UI_SCALE"] = "1";
    // --frames 3 ends each run early, which is why even the valid 7,7 click prints no click line
    // here.
    const RunResult result = run({"--probe", "--frames", "3"}, hooks);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The window state is the last word of the preview's window line, after ", ".
    EXPECT_NE(result.out.find(std::string(", ") + c.state + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("test click"), std::string::npos) << result.out;
  }
}

TEST_F(WindowTest, SnapshotThatCannotBeWrittenStillEndsWithSuccess) {
  const fs::path path = home_ / "missing-folder" / "hub.ppm";
  const RunResult result = run({}, {{"CORVEL_LAUNCHER_UI_SCALE", "1"}, {"CORVEL_LAUNCHER_SNAPSHOT_SIZE", "200x100"},
                                    {"CORVEL_LAUNCHER_SNAPSHOT", path.string()}});
  // A snapshot that cannot be written still ends with exit 0, but it prints no snapshot line and
  // leaves no file.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.find("launcher snapshot:"), std::string::npos) << result.out;
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(WindowTest, WithoutAVideoDriverTheWindowDoesNotOpen) {
  const RunResult result = run({}, {{"SDL_VIDEODRIVER", "no-such-driver"},
                                    {"CORVEL_LAUNCHER_SNAPSHOT", (home_ / "never.ppm").string()}});
  // Exit 1 with the message on stderr and nothing on stdout, even though a snapshot hook is set.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind("Could not open the launcher window (", 0), 0u) << result.err;
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace tovrik::testing
