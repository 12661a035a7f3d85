// Measures the hub window as a user's machine sees it:
//   - the time from the program's start to the first presented hub frame (opening the window,
//     the fonts, the banner and the game's pictures included);
//   - the CPU time of one hub frame (all threads of the process, so the software renderer's
//     too), the median of batches, against a bare frame of the same window drawing nothing;
//   - the idle hub's share of one core, left alone for a fixed wall time at its own frame rate,
//     with the keyboard focus and without it (another window has it), from the process's CPU
//     time over that wall time. Target for the hub without the focus: under 5% of a core.
//
//   hub-frame-bench [--data-dir DIR] [--frames N] [--idle-seconds S]
//
// The window is the hub's 1180 x 780 layout at scale 1 unless CORVEL_LAUNCHER_UI_SCALE says
// otherwise.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/shell.h"
#include "process_cpu.h"
#include "ui/hub_window.h"
#include "ui/window_shell.h"

namespace {

using namespace tovrik::launcher;
using Clock = std::chrono::steady_clock;

const Clock::time_point programStart = Clock::now();

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuMilliseconds() { return tovrik::bench::processCpuMilliseconds(); }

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

// The idle hub for `seconds` of wall time at the frame rate it chooses itself.
struct IdleShare {
  double coreShare = 0;  // CPU time / wall time
  double framesPerSecond = 0;
};

IdleShare idleShare(HubWindow& hub, double seconds) {
  hub.runFrames(3);  // settle after the focus change
  const double cpuStart = cpuMilliseconds();
  const Clock::time_point wallStart = Clock::now();
  int frames = 0;
  while (millisecondsSince(wallStart) < seconds * 1000) {
    hub.runFrames(1);
    ++frames;
  }
  const double wall = millisecondsSince(wallStart);
  return {(cpuMilliseconds() - cpuStart) / wall, frames * 1000.0 / wall};
}

// Gives `window` the keyboard focus (or takes it away, to a small window of the bench's own) and
// lets the hub see it; says whether the hub's window has the focus afterwards.
bool setFocus(HubWindow& hub, SDL_Window* window, SDL_Window* thief, bool focused) {
  SDL_Window* target = focused ? window : thief;
  SDL_ShowWindow(target);
  SDL_RaiseWindow(target);
  for (int i = 0; i < 50; ++i) {
    SDL_SetWindowInputFocus(target);
    hub.runFrames(1);
    const bool has = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    if (has == focused) break;
    SDL_Delay(20);
  }
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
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
  double idleSeconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--data-dir") config.dataDirPath = argv[i + 1];
    else if (option == "--frames") frames = std::max(50, std::atoi(argv[i + 1]));
    else if (option == "--idle-seconds") idleSeconds = std::max(1.0, std::atof(argv[i + 1]));
  }
  if (environmentValue("CORVEL_LAUNCHER_UI_SCALE").empty()) setEnvironment("CORVEL_LAUNCHER_UI_SCALE", "1");

  FrameCost hubCost;
  IdleShare focusedIdle, backgroundIdle;
  bool hadFocus = false, lostFocus = false;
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
    // The hub's GL context is the current one: its window is the hub's.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_Window* thief = SDL_CreateWindow("focus", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (window == nullptr || thief == nullptr) {
      std::fprintf(stderr, "The windows of the focus measurement could not be found or made (%s).\n", SDL_GetError());
      return 1;
    }
    // Frames are measured with the focus, so that the hub draws at its full rate.
    hadFocus = setFocus(hub, window, thief, true);
    hubCost = measure(frames, [&](int count) { hub.runFrames(count); });
    focusedIdle = idleShare(hub, idleSeconds);
    lostFocus = !setFocus(hub, window, thief, false);
    backgroundIdle = idleShare(hub, idleSeconds);
    SDL_DestroyWindow(thief);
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
  std::printf("idle hub with the focus:    %5.1f%% of a core, %.1f frames a second over %.0f s%s\n",
              100 * focusedIdle.coreShare, focusedIdle.framesPerSecond, idleSeconds,
              hadFocus ? "" : " (the window never got the focus)");
  std::printf("idle hub without the focus: %5.1f%% of a core, %.1f frames a second over %.0f s (target: under 5%%)%s\n",
              100 * backgroundIdle.coreShare, backgroundIdle.framesPerSecond, idleSeconds,
              lostFocus ? "" : " (the window kept the focus)");
  return 0;
}
