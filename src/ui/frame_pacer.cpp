#include "ui/frame_pacer.h"

#include <algorithm>

namespace tovrik::launcher {

void FramePacer::configure(bool vsyncSet, int refreshRate) {
  refreshInterval_ = 1.0 / (refreshRate > 0 ? refreshRate : kFallbackRefreshRate);
  capping_ = !vsyncSet;
  fastFrames_ = 0;
}

double FramePacer::waitBeforeFrame(double now) const {
  if (!started_) return 0;
  double interval = capping_ ? refreshInterval_ : 0.0;
  if (idle_) interval = std::max(interval, idleInterval());
  return std::max(lastStart_ + interval - now, 0.0);
}

void FramePacer::frameStarted(double now) {
  if (started_ && !capping_ && !idle_) {
    // A swap that waits for the display keeps frames about one refresh apart (give or take the
    // system's timing); frames that keep coming at under three quarters of it mean the swap does
    // not wait, however long each frame takes to draw (a software renderer's take more than half).
    if (now - lastStart_ < 0.75 * refreshInterval_) {
      if (++fastFrames_ >= kFastFramesBeforeCap) capping_ = true;
    } else {
      fastFrames_ = 0;
    }
  }
  started_ = true;
  lastStart_ = now;
}

}  // namespace tovrik::launcher
