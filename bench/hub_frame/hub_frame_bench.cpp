// Measures the hub window as a user's machine sees it:
//   - the time from the program's start to the first presented hub frame (opening the window,
//     the fonts, the banner and the game's pictures included);
//   - the CPU time of one hub frame (all threads of the process, so the software renderer's
//     too), the median of batches, against a bare frame of the same window drawing nothing.
//
//   hub-frame-bench [--data-dir DIR] [--frames N]
//
// The window is the hub's 1180 x 780 layout at scale 1 unless CORVEL_LAUNCHER_UI_SCALE says
// otherwise.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/shell.h"
#include "ui/hub_window.h"
#include "ui/window_shell.h"

namespace {

using namespace tovrik::launcher;
using Clock = std::chrono::steady_clock;

const Clock::time_point programStart = Clock::now();

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuMilliseconds() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct FrameCost {
  double cpu = 0;   // median milliseconds per frame
  double wall = 0;
};

// Runs `frames` frames in batches of 50 after `runOne` was warmed up, giving the median batch.
template <typename RunFrames>
FrameCost measure(int frames, RunFrames runFrames) {
  runFrames(30);
  std::vector<double> cpu, wall;
  for (int done = 0; done < frames; done += 50) {
    const double cpuStart = cpuMilliseconds();
    const Clock::time_point wallStart = Clock::now();
    runFrames(50);
    cpu.push_back((cpuMilliseconds() - cpuStart) / 50);
    wall.push_back(millisecondsSince(wallStart) / 50);
  }
  std::sort(cpu.begin(), cpu.end());
  std::sort(wall.begin(), wall.end());
  return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

class BareFrame final : public ShellContent {
 public:
  void scaleChanged(float, const Fonts&) override {}
  void drawFrame(const FrameInfo&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  HubConfig config;
  config.needsInstall = true;
  int frames = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--data-dir") config.dataDirPath = argv[i + 1];
    else if (option == "--frames") frames = std::max(50, std::atoi(argv[i + 1]));
  }
  if (environmentValue("CORVEL_LAUNCHER_UI_SCALE").empty()) setEnvironment("CORVEL_LAUNCHER_UI_SCALE", "1");

  FrameCost hubCost;
  {
    HubWindow hub;
    std::string error;
    if (!hub.open(config, error)) {
      std::fprintf(stderr, "Could not open the launcher window (%s).\n", error.c_str());
      return 1;
    }
    const double opened = millisecondsSince(programStart);
    hub.runFrames(1);
    const double firstFrame = millisecondsSince(programStart);
    std::printf("first hub frame presented: %.1f ms after start (window open after %.1f ms)\n", firstFrame, opened);
    hubCost = measure(frames, [&](int count) { hub.runFrames(count); });
  }

  FrameCost bareCost;
  {
    WindowShell shell;
    BareFrame bare;
    std::string error;
    if (!shell.open(bare, error)) {
      std::fprintf(stderr, "Could not open the bare window (%s).\n", error.c_str());
      return 1;
    }
    bareCost = measure(frames, [&](int count) {
      for (int i = 0; i < count; ++i) shell.runFrame();
    });
  }

  std::printf("hub frame:  %.2f ms CPU, %.2f ms wall (median of batches of 50, %d frames)\n", hubCost.cpu,
              hubCost.wall, frames);
  std::printf("bare frame: %.2f ms CPU, %.2f ms wall\n", bareCost.cpu, bareCost.wall);
  std::printf("ratio hub / bare frame: %.2f CPU\n", bareCost.cpu > 0 ? hubCost.cpu / bareCost.cpu : 0.0);
  return 0;
}
