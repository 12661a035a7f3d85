// Opens the launcher's hub window as the launcher does, or a click probe on the same window shell.
//
//   window-preview [--data-dir DIR] [--installed]   the hub (DIR: an installed assets/dataDir)
//   window-preview --probe [--data-dir DIR]         a probe that reports its window and where
//                                                   clicks land, with the game card's decorations
//   window-preview --question                       the hub's question box with two tick boxes
//                                                   and two buttons; prints the answer and ticks
//   --frames N                                      stop after N frames
//
// Exit codes: 0 when the window closed (or a snapshot was taken), 1 when it could not open,
// 2 for a wrong command line.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include "imgui.h"
#include "platform/program_arguments.h"
#include "ui/artwork.h"
#include "ui/hub_window.h"
#include "ui/window_shell.h"

namespace {

using namespace tovrik::launcher;

// Draws a 20 x 20 unit target at (190, 90) and reports every left click: where ImGui saw it (in
// layout units) and whether it pressed the target. Beside it, a card with the game card's flower
// and turning sprite, to look at.
class ClickProbe final : public ShellContent {
 public:
  GameArtwork artwork;  // the probe is destroyed before the shell, so its textures go first

  void scaleChanged(float, const Fonts&) override {}

  void drawFrame(const FrameInfo& frame) override {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(frame.width, frame.height));
    ImGui::Begin("##probe", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(190, 90), ImVec2(210, 110), IM_COL32(255, 160, 40, 255));
    if (ImGui::IsMouseClicked(0)) {
      const ImVec2 at = ImGui::GetIO().MouseClickedPos[0];
      std::printf("window preview: click at units %.1f,%.1f\n", at.x, at.y);
    }
    ImGui::SetCursorScreenPos(ImVec2(190, 90));
    if (ImGui::InvisibleButton("target", ImVec2(20, 20))) std::printf("window preview: target pressed\n");
    std::fflush(stdout);

    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 cardMin(500, 150), cardMax(700, 430);
    list->AddRectFilledMultiColor(cardMin, cardMax, IM_COL32(61, 153, 66, 255), IM_COL32(61, 153, 66, 255),
                                  IM_COL32(33, 97, 41, 255), IM_COL32(33, 97, 41, 255));
    list->AddRect(cardMin, cardMax, IM_COL32(255, 160, 40, 255), 18, 0, 3);
    drawCardFlower(list, ImVec2(600, 290 - 0.25f * 140), 1.0f, 200, frame.elapsed);
    drawCardSprite(list, artwork.cardSprite, cardMin, cardMax, 1.0f, frame.elapsed);
    ImGui::End();
  }
};

int runProbe(const std::string& dataDirPath, int frames) {
  WindowShell shell;
  ClickProbe probe;
  std::string error;
  if (!shell.open(probe, error)) {
    std::fprintf(stderr, "Could not open the launcher window (%s).\n", error.c_str());
    return 1;
  }
  loadGameArtwork(probe.artwork, dataDirPath);
  int width = 0, height = 0, minimumWidth = 0, minimumHeight = 0;
  SDL_GetWindowSize(shell.window(), &width, &height);
  SDL_GetWindowMinimumSize(shell.window(), &minimumWidth, &minimumHeight);
  const bool hidden = (SDL_GetWindowFlags(shell.window()) & SDL_WINDOW_HIDDEN) != 0;
  std::printf("window preview: window %dx%d, minimum %dx%d, %s\n", width, height, minimumWidth, minimumHeight,
              hidden ? "hidden" : "shown");
  for (int frame = 0; !shell.quitRequested() && (frames <= 0 || frame < frames); ++frame) shell.runFrame();
  return 0;
}

// The question box as the flows use it: prints the button chosen (-1 when the window closed) and
// the tick boxes as they were left.
int runQuestion(const HubConfig& config) {
  HubWindow hub;
  std::string error;
  if (!hub.open(config, error)) {
    std::fprintf(stderr, "Could not open the launcher window (%s).\n", error.c_str());
    return 1;
  }
  std::vector<ChoiceItem> choices = {{"Add a desktop shortcut", true, 1}, {"Add to the Start menu", false, 2}};
  const int answer = hub.ask("Shortcuts", "Start Project Vantrel from your desktop or the Start menu.", "OK", "Not now",
                             false, &choices);
  std::printf("window preview: answer %d, ticks", answer);
  for (const ChoiceItem& choice : choices) std::printf(" %s", choice.checked ? "[x]" : "[ ]");
  std::printf("\n");
  return 0;
}

int runHub(const HubConfig& config, int frames) {
  HubWindow hub;
  std::string error;
  if (!hub.open(config, error)) {
    std::fprintf(stderr, "Could not open the launcher window (%s).\n", error.c_str());
    return 1;
  }
  if (frames > 0) {
    hub.runFrames(frames);
    return 0;
  }
  const HubResult result = hub.runUntilAction();
  std::printf("window preview: hub action %d\n", static_cast<int>(result.action));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string unreadable;
  if (!tovrik::launcher::useUtf8Arguments(argc, argv, unreadable)) {
    std::fprintf(stderr, "window preview: %s\n", unreadable.c_str());
    return 2;
  }
  HubConfig config;
  config.needsInstall = true;
  bool probe = false;
  bool question = false;
  int frames = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--probe") {
      probe = true;
    } else if (argument == "--question") {
      question = true;
    } else if (argument == "--installed") {
      config.needsInstall = false;
      config.runningFromInstall = true;
    } else if (argument == "--frames" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (argument == "--data-dir" && i + 1 < argc) {
      config.dataDirPath = argv[++i];
    } else {
      std::fprintf(stderr, "usage: window-preview [--probe | --question] [--data-dir DIR] [--installed] [--frames N]\n");
      return 2;
    }
  }
  if (question) return runQuestion(config);
  return probe ? runProbe(config.dataDirPath, frames) : runHub(config, frames);
}
