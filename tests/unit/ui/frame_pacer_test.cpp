/*
 * Checks FramePacer's two outputs: how long waitBeforeFrame says to wait before the next frame,
 * and whether capping() is on. configure sets vertical sync and the refresh rate, setIdle marks
 * the window as in the background, and frameStarted records each frame's start time, from which
 * the wait and the capping are both worked out.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/frame_pacer.h"

namespace tovrik::launcher {
namespace {

TEST(FramePacer, WaitsAsTheWindowsStateAsks) {
  struct Case {
    const char* name;
    bool vsync;
    int refreshRate;
    bool idle;
    double sinceLastFrame;  // seconds from the last frame's start to now
    double wait;
  };
  // Example: without vertical sync at 60 Hz, asking 0.004 s after a frame started gives 1/60 -
  // 0.004 ≈ 0.0127 s.
  const Case cases[] = {
      {"first frame", false, 60, true, -1, 0},
      {"vertical sync paces a focused window", true, 60, false, 0.001, 0},
      {"no vertical sync: capped at the refresh rate", false, 60, false, 0.004, 1.0 / 60 - 0.004},
      {"capped at a 144 Hz display's rate", false, 144, false, 0.001, 1.0 / 144 - 0.001},
      {"an unknown rate is taken as 60 Hz", false, 0, false, 0.0, 1.0 / 60},
      {"a frame late already is due", false, 60, false, 0.05, 0},
      {"in the background: a few frames a second", true, 60, true, 0.1, 1.0 / kIdleFramesPerSecond - 0.1},
      {"in the background without vertical sync", false, 60, true, 0.0, 1.0 / kIdleFramesPerSecond},
      {"in the background, due", true, 60, true, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePacer pacer;
    pacer.configure(c.vsync, c.refreshRate);
    pacer.setIdle(c.idle);
    const double start = 100.0;
    // A negative gap means no frame has started yet, so the pacer is asked at the start time with
    // no earlier frame on record.
    if (c.sinceLastFrame >= 0) pacer.frameStarted(start);
    EXPECT_NEAR(pacer.waitBeforeFrame(start + std::max(c.sinceLastFrame, 0.0)), c.wait, 1e-9);
  }
}

TEST(FramePacer, CapsTheRateWhenVerticalSyncDoesNotWait) {
  struct Case {
    const char* name;
    double gap;  // seconds between frames while focused
    bool capping;
  };
  const Case cases[] = {
      {"swaps that come back at once (a virtual display)", 0.001, true},
      {"swaps that do not wait, frames that take over half a refresh to draw", 0.009, true},
      {"swaps that wait, a frame coming a little early", 0.9 / 60, false},
      {"swaps that wait for the display", 1.0 / 60, false},
      {"frames slower than the display", 0.05, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePacer pacer;
    pacer.configure(true, 60);
    double now = 10;
    // After the loop, now is one gap past the last frameStarted, so now - gap + 0.001 asks 0.001 s
    // after that frame, and a capped pacer answers 1/60 - 0.001.
    for (int i = 0; i < 40; ++i, now += c.gap) pacer.frameStarted(now);
    EXPECT_EQ(pacer.capping(), c.capping);
    EXPECT_NEAR(pacer.waitBeforeFrame(now - c.gap + 0.001), c.capping ? 1.0 / 60 - 0.001 : 0.0, 1e-9);
  }

  // A few fast frames among slow ones (a hiccup) do not switch the cap on.
  FramePacer pacer;
  pacer.configure(true, 60);
  double now = 10;
  for (int i = 0; i < 100; ++i) {
    // Every tenth gap is 0.001 s, the rest 1/60 s, so 10 of the 100 frames come fast.
    now += i % 10 == 0 ? 0.001 : 1.0 / 60;
    pacer.frameStarted(now);
  }
  EXPECT_FALSE(pacer.capping());
}

}  // namespace
}  // namespace tovrik::launcher
