// When the window's next frame is due. The window draws at the display's refresh rate while it
// has the focus and at a few frames a second while it has none, is hidden or is minimised, so an
// idle launcher left in the background costs little. Vertical sync paces the focused window where
// the system gives it; where it does not (the swap interval cannot be set, or swaps come back at
// once, as on virtual displays), the pacer caps the frame rate at the refresh rate itself.
//
// Times are seconds on any steady clock. The pacer only computes; the window waits.
#pragma once

namespace tovrik::launcher {

// Frames a second of a window without the focus: enough for the animations to keep moving.
inline constexpr double kIdleFramesPerSecond = 2.5;
// The refresh rate assumed when the display does not say.
inline constexpr int kFallbackRefreshRate = 60;

class FramePacer {
 public:
  // `vsyncSet`: whether the swap interval of 1 was accepted; `refreshRate`: the display's, in
  // hertz (0 or less when unknown: 60).
  void configure(bool vsyncSet, int refreshRate);

  // Whether the window is in the background (no focus, hidden or minimised) for the next frame.
  void setIdle(bool idle) { idle_ = idle; }
  bool idle() const { return idle_; }

  // Seconds from `now` until the next frame is due; 0 when it is due already.
  double waitBeforeFrame(double now) const;

  // A frame began at `now` (after any wait): the next one is timed from here, and the gap since
  // the previous one tells whether vertical sync really holds frames back.
  void frameStarted(double now);

  // Whether the pacer caps the rate itself (no vertical sync, or one that does not wait).
  bool capping() const { return capping_; }
  double refreshInterval() const { return refreshInterval_; }
  double idleInterval() const { return 1.0 / kIdleFramesPerSecond; }

 private:
  // Frames in a row that came well before a refresh interval had passed before the cap is taken on.
  static constexpr int kFastFramesBeforeCap = 20;

  double refreshInterval_ = 1.0 / kFallbackRefreshRate;
  bool capping_ = false;
  bool idle_ = false;
  bool started_ = false;
  double lastStart_ = 0;
  int fastFrames_ = 0;
};

}  // namespace tovrik::launcher
