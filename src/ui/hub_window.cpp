// Index: HubWindow::Impl · opening · the hub frame · running

#include "ui/hub_window.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <utility>

#include "imgui.h"
#include "ui/artwork.h"
#include "ui/hub_state.h"
#include "ui/style.h"
#include "ui/window_shell.h"

namespace tovrik::launcher {
namespace {

constexpr const char* kTitleLine = "Project Vantrel 0.3.0  (Open Corvel 0.9.2)";
constexpr const char* kHintLine =
    "VR needs SteamVR and a headset. Start SteamVR first; without it the game plays on your monitor.";

// What is drawn over the hub.
enum class Screen { Hub = 0, InstallForm = 1, Progress = 2, Question = 3 };

// Text centred on a point, in a font at a size in units.
void centredText(ImDrawList* list, ImFont* font, float size, ImVec2 centre, ImU32 colour, const char* text) {
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text);
  list->AddText(font, size, ImVec2(centre.x - extent.x / 2, centre.y - extent.y / 2), colour, text);
}

ImTextureID textureId(const Texture& texture) {
  return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture.id));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// HubWindow::Impl

struct HubWindow::Impl final : ShellContent {
  // The shell is declared first so that it is destroyed last: the hub's textures go while the
  // GL context still exists.
  WindowShell shell;
  HubConfig config;
  HubResult result;
  std::unique_ptr<HubState> hubState;
  Screen screen = Screen::Hub;

  void scaleChanged(float scale, const Fonts& fonts) override {
    hubState->scale = scale;
    hubState->fonts = fonts;
    deleteTexture(hubState->banner);
    hubState->banner = makeBannerTexture(static_cast<int>(160 * scale + 0.5f));
  }

  void drawFrame(const FrameInfo& frame) override { drawHub(frame, screen == Screen::Hub); }

  void drawHub(const FrameInfo& frame, bool interactive);
};

void HubWindow::Impl::drawHub(const FrameInfo& frame, bool interactive) {
  HubState& hub = *hubState;
  const ImVec2 display(frame.width, frame.height);
  drawBackground(ImGui::GetBackgroundDrawList(), display, hub.artwork, frame.dt);

  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(display);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin("##hub", nullptr, flags);
  ImGui::BeginDisabled(!interactive);
  ImDrawList* list = ImGui::GetWindowDrawList();

  // Banner, centred at the top.
  const float bannerWidth = std::min(0.46f * display.x, 560.0f);
  const float bannerHeight = hub.banner.width > 0
                                 ? bannerWidth * static_cast<float>(hub.banner.height) / hub.banner.width
                                 : bannerWidth;
  const ImVec2 bannerMin((display.x - bannerWidth) / 2, 14);
  if (hub.banner.id != 0) {
    list->AddImage(textureId(hub.banner), bannerMin, ImVec2(bannerMin.x + bannerWidth, bannerMin.y + bannerHeight));
  }

  // The title and hint lines under it.
  const float baseline = bannerMin.y + bannerHeight + 2;
  centredText(list, hub.fonts.heading, 26, ImVec2(display.x / 2, baseline + 13), palette::withAlpha(palette::orange, 1),
              kTitleLine);
  centredText(list, hub.fonts.small, 16, ImVec2(display.x / 2, baseline + 37), palette::withAlpha(palette::cream, 0.9f),
              kHintLine);

  ImGui::EndDisabled();
  ImGui::End();
}

// ---------------------------------------------------------------------------------------------
// Opening

HubWindow::HubWindow() = default;
HubWindow::~HubWindow() = default;

bool HubWindow::open(const HubConfig& config, std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->config = config;
  impl->hubState = std::make_unique<HubState>();
  impl->hubState->config = &impl->config;
  impl->hubState->result = &impl->result;
  if (!impl->shell.open(*impl, error)) return false;

  loadGameArtwork(impl->hubState->artwork, impl->config.dataDirPath);
  impl->shell.restartClock();
  impl_ = std::move(impl);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Running

HubResult HubWindow::runUntilAction() {
  if (!impl_) return {};
  Impl& impl = *impl_;
  impl.screen = Screen::Hub;
  impl.hubState->resultReady = false;
  impl.result = HubResult{};
  while (true) {
    if (impl.shell.quitRequested()) {
      impl.result.action = HubAction::Quit;
      break;
    }
    if (impl.hubState->resultReady) break;
    impl.shell.runFrame();
  }
  return impl.result;
}

void HubWindow::runFrames(int count) {
  if (!impl_) return;
  for (int i = 0; i < count && !impl_->shell.quitRequested(); ++i) impl_->shell.runFrame();
}

}  // namespace tovrik::launcher
