/*
 * Checks how the UI scale is chosen. scaleForDisplay fits the 1180 x 780 layout into a display's
 * usable area, and scaleAfterDisplayChange re-derives the scale for a window already on screen.
 * readTestDisplay and readNumberPair parse the "WxH@factor" text of the test-display variable.
 * computeScale combines the environment with those rules. In every case, the scales that are
 * computed rather than fixed stay between 0.75 and 4.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/environment_guard.h"
#include "ui/window_shell.h"

namespace tovrik::launcher {
namespace {

using testing::EnvironmentGuard;

TEST(ScaleForDisplay, FitsTheLayoutIntoTheUsableArea) {
  struct Case {
    DisplayFacts display;
    float expected;
  };
  // The cases fit a base equal to the larger of the factor and height / 1440. That base is capped
  // by the usable height less 40, over 780. For 1280 x 720 this gives (680 - 40) / 780 ≈ 0.82. For
  // 800 x 600 it gives 0.66, which is raised to 0.75.
  const Case cases[] = {
      // 96 DPI, 1280 x 720 with a task bar: limited by the height, (680 - 40) / 780.
      {{1280, 720, 1280, 680, 1.0f}, 640.0f / 780.0f},
      // 2560 x 1440 at 150 %: base 1.5 fits.
      {{2560, 1440, 2560, 1368, 1.5f}, 1.5f},
      // A 4K display at 100 %: base is its height / 1440.
      {{3840, 2160, 3840, 2112, 1.0f}, 1.5f},
      // A tiny display never goes below 0.75.
      {{800, 600, 800, 552, 1.0f}, 0.75f},
      // A huge factor is limited to 4.
      {{16000, 12000, 16000, 12000, 6.0f}, 4.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(scaleForDisplay(1180, 780, c.display), c.expected, 1e-4f) << c.display.width << "x" << c.display.height;
  }
}

TEST(ScaleAfterDisplayChange, FollowsTheNewDisplayWithinTheWindow) {
  struct Case {
    DisplayFacts display;
    int drawableWidth, drawableHeight;
    float expected;
  };
  // With a drawable size, the window must still hold 960 x 720 layout pixels. For example, 1440 x
  // 1080 gives 1.5 in both directions, which is below the factor 2. A size of 0 x 0 leaves the
  // display's base.
  const Case cases[] = {
      {{2560, 1440, 2560, 1400, 1.5f}, 0, 0, 1.5f},         // drawable size unknown
      {{2560, 1440, 2560, 1400, 1.5f}, 1770, 1170, 1.5f},   // the window holds 960 x 720 at 1.5
      {{2560, 1440, 2560, 1400, 2.0f}, 1440, 1080, 1.5f},   // ... but not at 2
      {{3840, 2160, 3840, 2120, 1.0f}, 0, 0, 1.5f},         // a 4K display at 100 %
      {{1280, 720, 1280, 680, 1.0f}, 1180, 780, 1.0f},
      {{1280, 720, 1280, 680, 1.0f}, 500, 400, 0.75f},      // never below 0.75
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(scaleAfterDisplayChange(c.display, c.drawableWidth, c.drawableHeight), c.expected, 1e-4f)
        << c.display.width << "x" << c.display.height << " in " << c.drawableWidth << "x" << c.drawableHeight;
  }
}

TEST(ReadTestDisplay, ReadsSizeAndFactor) {
  struct Case {
    const char* text;
    bool valid;
    DisplayFacts expected;
  };
  // The usable height is the height less 48 for each unit of factor. The factor is clamped to
  // 0.5..4, and an empty factor reads as 1. So 1440 - 48 × 1.5 = 1368, and @9 becomes 4, giving
  // 1080 - 192.
  const Case cases[] = {
      {"2560x1440@1.5", true, {2560, 1440, 2560, 1368, 1.5f}},
      {"1920x1080", true, {1920, 1080, 1920, 1032, 1.0f}},
      {"1920x1080@9", true, {1920, 1080, 1920, 1080 - 192, 4.0f}},
      {"3840x2160@0.1", true, {3840, 2160, 3840, 2136, 0.5f}},
      {"1920x1080@", true, {1920, 1080, 1920, 1032, 1.0f}},
      {"0x1080", false, {}},
      {"1920x-5", false, {}},
      {"1920", false, {}},
      {"wide", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    const auto display = readTestDisplay(c.text);
    ASSERT_EQ(display.has_value(), c.valid) << c.text;
    if (!display) continue;
    EXPECT_EQ(display->width, c.expected.width) << c.text;
    EXPECT_EQ(display->height, c.expected.height) << c.text;
    EXPECT_EQ(display->usableWidth, c.expected.usableWidth) << c.text;
    EXPECT_EQ(display->usableHeight, c.expected.usableHeight) << c.text;
    EXPECT_FLOAT_EQ(display->factor, c.expected.factor) << c.text;
  }
}

TEST(ReadNumberPair, NeedsTwoNumbersAroundTheSeparator) {
  int a = -7, b = -7;
  EXPECT_TRUE(readNumberPair("300,150", ',', a, b));
  EXPECT_EQ(a, 300);
  EXPECT_EQ(b, 150);
  EXPECT_TRUE(readNumberPair("640x400 trailing", 'x', a, b));
  EXPECT_EQ(a, 640);
  EXPECT_EQ(b, 400);
  // The first number must start the text and sit right against the separator, and the second must
  // be there and fit an int. On failure the outputs are left as they were.
  for (const char* text : {"", "300", "300;150", "x,1", "300,", " 12 , 5", "99999999999,1"}) {
    a = b = -7;
    EXPECT_FALSE(readNumberPair(text, ',', a, b)) << text;
    EXPECT_EQ(a, -7) << text;
  }
}

// computeScale reads the environment; with a valid test display it needs no real display.
TEST(ComputeScale, FixedScaleAndTestDisplay) {
  struct Case {
    const char* uiScale;  // nullptr: unset
    const char* testDisplay;
    float expected;
    bool fixed;
    const char* line;  // the printed line, "" for none
  };
  // A value in the scale variable is taken as fixed only within the range these cases show: 4 and
  // 0.5 are accepted, 0.4 and 4.5 are not. Otherwise, or when the value is empty or not a number,
  // the scale comes from the test display and one line describing it is printed.
  const Case cases[] = {
      {"4", "800x600", 4.0f, true, ""},
      {"0.5", nullptr, 0.5f, true, ""},
      {"0.4", "2560x1440@1.5", 1.5f, false, "launcher scale 1.50: display 2560x1440 at 150%, usable 2560x1368\n"},
      {"4.5", "800x600", 0.75f, false, "launcher scale 0.75: display 800x600 at 100%, usable 800x552\n"},
      {"", "800x600", 0.75f, false, "launcher scale 0.75: display 800x600 at 100%, usable 800x552\n"},
      {"big", "1920x1080", 1.0f, false, "launcher scale 1.00: display 1920x1080 at 100%, usable 1920x1032\n"},
  };
  for (const Case& c : cases) {
    // The guard is declared inside the loop, so it lives only for one case.
    EnvironmentGuard environment;
    environment.set("CORVEL_LAUNCHER_UI_SCALE", c.uiScale ? std::optional<std::string>(c.uiScale) : std::nullopt);
    environment.set("CORVEL_LAUNCHER_TEST_DISPLAY",
                    c.testDisplay ? std::optional<std::string>(c.testDisplay) : std::nullopt);
    ::testing::internal::CaptureStdout();
    const ScaleChoice choice = computeScale(1180, 780);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NEAR(choice.scale, c.expected, 1e-4f) << c.uiScale;
    EXPECT_EQ(choice.fixed, c.fixed) << c.uiScale;
    EXPECT_EQ(printed, c.line) << c.uiScale;
  }
}

}  // namespace
}  // namespace tovrik::launcher
