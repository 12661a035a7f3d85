// Index: HubWindow::Impl as the shell's content · opening · snapshot screens · running ·
// openHubWindow

#include "ui/hub_window.h"

#include <SDL.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "common/build_settings.h"
#include "common/status.h"
#include "common/text.h"
#include "disc/disc_image.h"
#include "imgui.h"
#include "manage/launcher_conf.h"
#include "platform/environment.h"
#include "platform/shell.h"
#include "ui/artwork.h"
#include "ui/focus_ring.h"
#include "ui/hub_impl.h"
#include "ui/hub_tabs.h"
#include "ui/hub_widgets.h"
#include "ui/sdl_start.h"
#include "ui/style.h"
#include "ui/text_size.h"
#include "update/download_archive.h"
#include "update/release_check.h"

namespace tovrik::launcher {
namespace {

constexpr const char* kTitleLine = "Project Vantrel 0.3.0  (Open Corvel 0.9.2)";
constexpr const char* kHintLine =
    "VR needs SteamVR and a headset. Start SteamVR first; without it the game plays on your monitor.";
// These are the toasts shown when an action or closing the window is refused while Move Install is
// copying.
constexpr const char* kWaitForMove = "Wait for Move Install to finish.";
constexpr const char* kCloseRefusedDuringMove = "Move Install is still copying: close the launcher when it's done.";
constexpr const char* kShortcutsText =
    "Start Project Vantrel from your desktop or the Start menu, without opening its folder.";

// Snapshot test hooks of the background: CORVEL_LAUNCHER_TEST_SLIDE_TIMER holds the slideshow's
// clock at that many seconds (from 0 to below 10; from 7.5 on the next slide fades in), and
// CORVEL_LAUNCHER_TEST_LAYERED_BACKGROUND=1 draws the background layer by layer.
void holdSlideshowForTests(GameArtwork& artwork) {
  // The value is taken only when strtof consumes the whole string and it lies in 0..10; "7.5" is
  // accepted, while "7.5s", "" and "10" leave the clock alone.
  const std::string timer = environmentValue("CORVEL_LAUNCHER_TEST_SLIDE_TIMER");
  if (!timer.empty()) {
    char* end = nullptr;
    const float value = std::strtof(timer.c_str(), &end);
    if (end != timer.c_str() && *end == '\0' && value >= 0 && value < 10) {
      artwork.show.timer = value;
      artwork.show.held = true;
    }
  }
  // The layered drawing is set on each call and is on only for exactly "1".
  artwork.drawInLayers = environmentValue("CORVEL_LAUNCHER_TEST_LAYERED_BACKGROUND") == "1";
}

// Without a display SDL falls back to its offscreen driver, whose window nobody would see: the
// launcher would wait for clicks that never come. A snapshot (drawn offscreen anyway) or a driver
// named in SDL_VIDEODRIVER is let through.
bool displayAvailable(std::string& error) {
  if (!environmentValue("SDL_VIDEODRIVER").empty() || !environmentValue("CORVEL_LAUNCHER_SNAPSHOT").empty()) {
    return true;
  }
  // Without a display variable SDL would still probe Wayland, whose library prints its own
  // complaint about XDG_RUNTIME_DIR before the launcher could say anything.
  if (environmentValue("DISPLAY").empty() && environmentValue("WAYLAND_DISPLAY").empty())
    return fail(error, "no display was found");
  // The video subsystem is started only to learn which driver SDL picked, and it is stopped again
  // right after.
  if (!startSdlSubsystems(SDL_INIT_VIDEO)) return fail(error, SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL_GetCurrentVideoDriver can return null, which is treated as an empty name and lets the
  // window open.
  const std::string name = driver != nullptr ? driver : "";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (name == "offscreen" || name == "dummy") return fail(error, "no display was found");
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// HubWindow::Impl as the shell's content

void HubWindow::Impl::scaleChanged(float scale, const Fonts& fonts) {
  hubState->scale = scale;
  hubState->fonts = fonts;
  deleteTexture(hubState->banner);
  // The banner is rebuilt at 160 units times the scale, rounded; e.g. scale 1.5 gives 240. The old
  // texture is deleted first, so a scale change does not leave the previous banner allocated.
  hubState->banner = makeBannerTexture(static_cast<int>(160 * scale + 0.5f));
}

void HubWindow::Impl::drawFrame(const FrameInfo& frame) {
  enterPendingRegion();
  hubState->controllerInUse = frame.controller;
  // Under an open chooser the screens neither close nor switch tabs on its presses.
  const bool chooserOpen = hubState->chooser.isOpen();
  // The back and tab-step inputs are stripped only from the copy for the layers below, so a back
  // press closes the chooser alone. The chooser itself gets the unmodified frame.
  FrameInfo under = frame;
  if (chooserOpen) {
    under.back = false;
    under.tabStep = 0;
  }
  // The hub is always drawn, but it takes input only on the Hub screen with no chooser open. The
  // install screens are drawn after it and the chooser after them, so each layer is submitted
  // after what it covers.
  drawHub(under, screen == Screen::Hub && !chooserOpen);
  switch (screen) {
    case Screen::InstallForm: drawInstallForm(under); break;
    case Screen::Progress: drawProgress(under); break;
    case Screen::Question: drawQuestion(under); break;
    case Screen::Hub: break;
  }
  drawChooser(frame);
  leaveRegionWhenNothingFurther();
  keepFocusAlive();
  // A text size picked this frame is applied after the frame is drawn, with the flag cleared
  // first, so the fonts change between frames.
  if (hubState->textSizeChanged) {
    hubState->textSizeChanged = false;
    shell.setSmallestTextSize(smallestTextSize(hubState->textSize));
  }
}

bool HubWindow::Impl::allowClose() {
  // Closing is refused, with a toast, only while a move is copying.
  if (!hubState->move.copying()) return true;
  hubState->showToast(kCloseRefusedDuringMove);
  return false;
}

bool HubWindow::Impl::snapshotPending() {
  // The Settings tab shows the game's answer, so it waits for the running exchange to end.
  if (hubState->tab == 2 && hubState->settingsClient && hubState->settingsClient->busy.load()) return true;
  if (hubState->releaseCheck && !hubState->releaseCheck->done.load()) return true;
  return discSearch && !discSearch->finished.load();
}

bool HubWindow::Impl::holdSnapshot() {
  // This acts only for the "whatsnew" snapshot and only once. whatsNewShown makes later calls
  // return false after the box has been opened.
  if (snapshotScreen != "whatsnew" || whatsNewShown || !hubState->releaseCheck) return false;
  ReleaseCheck& check = *hubState->releaseCheck;
  if (!check.done.load()) return false;
  {
    std::lock_guard lock(check.mutex);
    // The box opens only for a finished check that got an answer naming a newer release. The lock
    // is released before openWhatsNew runs.
    if (!check.answered || !check.newer) return false;
  }
  openWhatsNew();
  whatsNewShown = true;
  return true;
}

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
  // The hub stays visible but inert under an install screen, the chooser or the What's New box.
  ImGui::BeginDisabled(!interactive || hub.whatsNewOpen);
  ImDrawList* list = ImGui::GetWindowDrawList();

  // Banner, centred at the top.
  const float bannerWidth = std::min(0.46f * display.x, 560.0f);
  // The banner keeps its aspect ratio; e.g. display 1000 gives width 460, and an 800x200 banner is
  // then 115 tall. A zero-width banner falls back to a square.
  const float bannerHeight = hub.banner.width > 0
                                 ? bannerWidth * static_cast<float>(hub.banner.height) / hub.banner.width
                                 : bannerWidth;
  const ImVec2 bannerMin((display.x - bannerWidth) / 2, 14);
  if (hub.banner.id != 0) {
    list->AddImage(textureId(hub.banner), bannerMin, ImVec2(bannerMin.x + bannerWidth, bannerMin.y + bannerHeight));
  }

  // The title and hint lines under it, on a shade: the slides behind them can be bright anywhere.
  const float baseline = bannerMin.y + bannerHeight + 2;
  const float hintSize = hub.fonts.size(16);
  const std::string hint = wrapText(hub.fonts.small, hintSize, kHintLine, display.x - 80);
  const ImVec2 hintExtent = hub.fonts.small->CalcTextSizeA(hintSize, FLT_MAX, 0, hint.c_str());
  // The shade is as wide as the wider of the wrapped hint and the title at size 26, plus 18 on
  // each side.
  const float shadeWidth = std::max(hintExtent.x, textWidth(hub.fonts.heading, 26, kTitleLine)) + 36;
  list->AddRectFilled(ImVec2((display.x - shadeWidth) / 2, baseline - 1),
                      ImVec2((display.x + shadeWidth) / 2, baseline + 29 + hintExtent.y),
                      palette::withAlpha(palette::titleShade, palette::titleShade.w), 14);
  centredText(list, hub.fonts.heading, 26, ImVec2(display.x / 2, baseline + 13), palette::withAlpha(palette::orange, 1),
              kTitleLine);
  centredText(list, hub.fonts.small, hintSize, ImVec2(display.x / 2, baseline + 27 + hintExtent.y / 2),
              palette::withAlpha(palette::cream, 1), hint);
  // The tab row or home card starts just below the shade.
  float top = baseline + 36 + hintExtent.y;
  // A move finishes (or reports its failure) whichever tab is shown.
  followMoveJob(hub.move, pathFromText(config.launcherFolder), config.launcherFileName);

  if (config.needsInstall) {
    // A folder that needs an install gets no tab row and is always on the home card.
    hub.tab = hub.lastTab = 0;
    drawHomeCard(frame, top);
  } else {
    // The tab step is passed only while the hub takes input, so a step pressed under an overlay
    // does not switch tabs.
    drawTabRow(display.x, top, interactive && !hub.whatsNewOpen ? frame.tabStep : 0);
    // The tab row takes 42 units.
    top += 42;
    switch (hub.tab) {
      case 1:
        drawOnlineTab(hub, display, top);
        // The Online tab leaves its chosen action in pendingAction. It is handed to requestAction
        // after drawing and cleared, so it is requested once.
        if (hub.online.pendingAction) {
          requestAction(*hub.online.pendingAction);
          hub.online.pendingAction.reset();
        }
        break;
      case 2:
        if (!hub.settingsClient) {
          centredText(list, hub.fonts.body, hub.fonts.size(21), ImVec2(display.x / 2, top + 80), palette::withAlpha(palette::orange, 1),
                      "Settings are available once the game is installed.");
        } else {
          {
            // The Settings tab is drawn under the client's mutex; the pending command is started
            // only after the lock is released.
            std::lock_guard lock(hub.settingsClient->mutex);
            drawSettingsTab(hub, display, top);
          }
          startGameCommand(hub.pendingCommand, hub.settingsClient);
        }
        break;
      case 3:
        drawMoveInstallTab(hub, display, top);
        break;
      default:
        drawHomeCard(frame, top);
        break;
    }
    // lastTab is updated after the tab is drawn, so during drawing it still holds the previous
    // frame's tab.
    hub.lastTab = hub.tab;
  }

  // The bottom row, the release notice and the toast are drawn whichever tab is shown.
  enterRegionReachedByMove();
  drawReleaseNotice(frame);
  drawSupportLink(frame);
  drawInstallLocation(frame);
  drawToast(frame);

  ImGui::EndDisabled();
  ImGui::End();

  // What's New is drawn after the hub window ends, outside its disabled block, and only while the
  // hub takes input.
  if (hub.whatsNewOpen && interactive) drawWhatsNew(frame);
}

void HubWindow::Impl::drawChooser(const FrameInfo& frame) {
  HubState& hub = *hubState;
  if (!hub.chooser.isOpen()) return;
  const ChooserOutcome outcome = drawFileChooser(hub, hub.chooser, ImVec2(frame.width, frame.height), frame.back);
  if (outcome == ChooserOutcome::Open) return;
  // The callback is moved out and cleared before it runs. It runs at most once, and a callback
  // that opens another chooser can set a new one without it being wiped.
  const std::function<void(const std::string&)> done = std::move(hub.chooserDone);
  hub.chooserDone = nullptr;
  // The chooser takes only paths with exact text (and says so of the others).
  std::string chosen;
  std::string ignored;
  // A cancelled chooser, a missing callback or a path whose text is not exact all end without
  // calling the callback.
  if (outcome == ChooserOutcome::Chosen && done && exactPathText(hub.chooser.chosen, chosen, ignored)) done(chosen);
}

void HubWindow::Impl::requestAction(HubAction action) {
  // Quit is the only action allowed while a move copies.
  if (hubState->move.copying() && action != HubAction::Quit) {
    hubState->showToast(kWaitForMove);
    return;
  }
  result.action = action;
  result.value = 0;
  // resultReady is what ends runUntilAction's loop.
  hubState->resultReady = true;
}

// ---------------------------------------------------------------------------------------------
// Opening

HubWindow::HubWindow() = default;
HubWindow::~HubWindow() = default;

bool HubWindow::open(const HubConfig& config, std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->owner = this;
  impl->config = config;
  impl->hubState = std::make_unique<HubState>();
  HubState& hub = *impl->hubState;
  // These pointers into Impl stay valid because Impl lives on the heap and later moves only as a
  // unique_ptr.
  hub.config = &impl->config;
  hub.result = &impl->result;
  // On failure the half-built Impl is dropped and impl_ stays empty, so the other HubWindow calls
  // that check impl_ do nothing.
  if (!displayAvailable(error) || !impl->shell.open(*impl, error)) return false;

  // The text size: launcher.conf's choice, else what suits the screen.
  const std::string chosenSize = impl->config.launcherFolder.empty()
                                     ? std::string()
                                     : readLauncherConf(pathFromText(impl->config.launcherFolder), kTextSizeKey);
  // The saved choice is used when readTextSize yields a value; otherwise the size suits the
  // screen. With no launcher folder an empty string is read.
  hub.textSize = readTextSize(chosenSize).value_or(defaultTextSize(impl->shell.screenWidth(), impl->shell.screenHeight()));
  impl->shell.setSmallestTextSize(smallestTextSize(hub.textSize));

  loadGameArtwork(hub.artwork, impl->config.dataDirPath);
  removeOldBoxArt();
  removeUpdateFolder();

  const bool snapshot = impl->shell.snapshotActive();
  if (snapshot) {
    impl->snapshotScreen = environmentValue("CORVEL_LAUNCHER_SNAPSHOT_SCREEN");
    // A snapshot with no screen named shows "home".
    if (impl->snapshotScreen.empty()) impl->snapshotScreen = "home";
    holdSlideshowForTests(hub.artwork);
  }

  if (!impl->config.needsInstall && impl->config.runningFromInstall) {
    const std::filesystem::path folder = pathFromText(impl->config.launcherFolder);
    hub.updateCheckEnabled = isUpdateCheckOn(folder);
    // A snapshot never asks the real site; a test address still answers.
    const bool builtInAddress = updateUrl().starts_with(build::website);
    // A snapshot aimed at the built-in site address starts no release check. releaseCheck then
    // stays null, and the line is printed instead.
    if (hub.updateCheckEnabled && snapshot && builtInAddress) {
      std::printf("update check: %s\n", "offline, not asked");
      std::fflush(stdout);
    } else {
      hub.releaseCheck = startReleaseCheck(folder);
    }
  }
  if (!impl->config.needsInstall && impl->config.runningFromInstall && !impl->config.gameExe.empty()) {
    // The settings exchange exists only for an installed game with a known executable; otherwise
    // the Settings tab shows its notice.
    hub.settingsClient =
        createSettingsClient(pathFromText(impl->config.gameExe), pathFromText(impl->config.launcherFolder));
  }

  std::string press = environmentValue("CORVEL_LAUNCHER_TEST_PRESS");
  if (press.starts_with("join:") || press.starts_with("reply:")) {
    hub.pressCodeIsReply = press.starts_with("reply:");
    // e.g. "join:AB12" leaves pressCode "AB12" and press "join"; "reply:…" does the same and sets
    // pressCodeIsReply.
    hub.pressCode = press.substr(press.find(':') + 1);
    press = hub.pressCodeIsReply ? "reply" : "join";
  } else if (press.starts_with("coop-join:")) {
    hub.pressCode = press.substr(press.find(':') + 1);
    hub.pressCodeIsReply = false;
    press = "coop-join";
  }
  if (press == "update") {
    impl->updatePressPending = true;
  } else if (press == "kofi") {
    hub.pressKofi = true;
  } else if (press == "install") {
    hub.pressInstall = true;
    impl->autoInstall = true;
  } else if (press == "addsteam") {
    hub.pressAddSteam = true;
  } else if (press == "move") {
    hub.tab = 3;
    hub.move.testPending = true;
  } else if (!press.empty()) {
    hub.testPress = press;
    hub.tab = 1;
  }

  impl->shell.restartClock();
  // impl_ is set before prepareSnapshotScreen, which reaches everything through impl_.
  impl_ = std::move(impl);
  if (snapshot) prepareSnapshotScreen();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Snapshot screens

void HubWindow::prepareSnapshotScreen() {
  // Tab screens only set state and return, so runUntilAction later draws them. The install screens
  // below never return.
  Impl& impl = *impl_;
  const std::string& what = impl.snapshotScreen;
  const auto drawForever = [&impl] {
    // The shell's snapshot step ends the process once the frame is taken.
    while (true) impl.shell.runFrame();
  };
  // This sample disc description supplies the note on the progress and complete screens.
  DiscImageInfo nkitCiso;
  nkitCiso.isCiso = true;
  nkitCiso.isNkit = true;

  if (what.starts_with("online")) {
    impl.hubState->tab = 1;
    prepareOnlineSample(impl.hubState->online, what);
  } else if (what.starts_with("settings")) {
    impl.hubState->tab = 2;
    if (what == "settings-launcher") impl.hubState->settings.preset = SettingsPreset::Launcher;
    if (what == "settings-packs") impl.hubState->settings.preset = SettingsPreset::TexturePacks;
  } else if (what == "move") {
    impl.hubState->tab = 3;
  } else if (what == "move-progress") {
    // A copy under way; the job is never finished, the snapshot ends the process first.
    impl.hubState->tab = 3;
    impl.hubState->move.moveTo = "D:\\Games\\Project Vantrel";
    // The job is built by hand and set Running at 42%; nothing advances it.
    impl.hubState->move.moveJob = std::make_shared<MoveJob>();
    impl.hubState->move.moveJob->state = MoveJob::Running;
    impl.hubState->move.moveJob->progress = 0.42f;
  } else if (what == "paths-search") {
    impl.installFolder = pathText(programsInstallFolder());
    impl.screen = Screen::InstallForm;
    // The search is started so that the form shows a search under way.
    impl.startDiscSearch();
    drawForever();
  } else if (what == "paths") {
    impl.discImage = "D:\\Games\\Tovrik (USA) (Rev 1).ciso";
    impl.installFolder = "D:\\Games\\Project Vantrel";
    impl.screen = Screen::InstallForm;
    drawForever();
  } else if (what == "progress") {
    setNote(cisoNote(nkitCiso));
    progress(42, "dataDir/arcs/tovris.arc", "Extracting");
    drawForever();
  } else if (what == "complete") {
    setNote(cisoNote(nkitCiso));
    offeredShortcuts = {{"Add a desktop shortcut", true, 1}, {"Add to the Start menu", true, 2}};
    showComplete("D:\\Games\\Project Vantrel", true);
    drawForever();
  } else if (what == "shortcuts") {
    // choices is local and ask is handed its address. Because drawForever never returns, the
    // vector stays alive while the box is drawn.
    std::vector<ChoiceItem> choices = {{"Add a desktop shortcut", true, 1}, {"Add to the Start menu", false, 2}};
    ask("Shortcuts", kShortcutsText, "OK", "", false, &choices);
    drawForever();
  }
}

// ---------------------------------------------------------------------------------------------
// Running

HubResult HubWindow::runUntilAction() {
  if (!impl_) return {};
  Impl& impl = *impl_;
  // The screen, result and ready flag are reset on each call, so a result from an earlier run is
  // not returned again.
  impl.screen = Screen::Hub;
  impl.hubState->resultReady = false;
  impl.result = HubResult{};
  // A pending "update" test press returns Update once, before any frame is drawn.
  if (impl.updatePressPending) {
    impl.updatePressPending = false;
    impl.result.action = HubAction::Update;
    return impl.result;
  }
  while (true) {
    // A quit request wins over a ready result in the same pass. A frame runs only when neither is
    // set.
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
  // Runs up to count frames and stops early on a quit request; a count of zero or less runs none.
  for (int i = 0; i < count && !impl_->shell.quitRequested(); ++i) impl_->shell.runFrame();
}

void HubWindow::requestAction(HubAction action) {
  if (impl_) impl_->requestAction(action);
}

// Both answers are false when the window never opened.
bool HubWindow::playRequested() const { return impl_ && impl_->playRequested; }
bool HubWindow::updateRequested() const { return impl_ && impl_->updateRequested; }

std::string HubWindow::runChooser(ChooserQuestion question) {
  Impl& impl = *impl_;
  HubState& hub = *impl.hubState;
  std::string chosen;
  openFileChooser(hub.chooser, std::move(question), pathFromText(impl.config.launcherFolder));
  // The callback captures the local `chosen` by reference and is cleared below before `chosen`
  // goes out of scope.
  hub.chooserDone = [&chosen](const std::string& path) { chosen = path; };
  while (hub.chooser.isOpen() && !impl.shell.quitRequested()) impl.shell.runFrame();
  // A closed window ends the question unanswered.
  hub.chooser.model.reset();
  hub.chooserDone = nullptr;
  return chosen;
}

std::string HubWindow::chooseFilePath(const std::string& title, const std::string& filterName,
                                      const std::string& patterns, const std::string& patternsText) {
  // windowChooserWanted decides between the in-window chooser and the system dialog. After a
  // system dialog, discardDialogClicks runs before the path is returned.
  if (impl_ && windowChooserWanted(impl_->hubState->controllerInUse)) {
    return runChooser(chooserQuestion(ChooserQuestion::Kind::File, title, patterns, patternsText));
  }
  const std::string picked = chosenPathText(chooseFile(title, filterName, patterns));
  discardDialogClicks();
  return picked;
}

std::string HubWindow::chooseFolderPath(const std::string& title) {
  if (impl_ && windowChooserWanted(impl_->hubState->controllerInUse)) {
    return runChooser(chooserQuestion(ChooserQuestion::Kind::Folder, title, "", "a folder"));
  }
  const std::string picked = chosenPathText(pickFolder(title));
  discardDialogClicks();
  return picked;
}

bool HubWindow::waitForRelease(int seconds, ReleaseInfo& release) {
  if (!impl_ || !impl_->hubState->releaseCheck) return false;
  ReleaseCheck& check = *impl_->hubState->releaseCheck;
  // The check is polled every 50 ms; e.g. seconds 3 allows up to 60 waits. SDL_PumpEvents keeps
  // the event queue serviced while no frames are drawn.
  for (long waited = 0; !check.done.load() && waited < seconds * 1000L; waited += 50) {
    SDL_PumpEvents();
    SDL_Delay(50);
  }
  if (!check.done.load()) return false;
  std::lock_guard lock(check.mutex);
  // `release` is filled only when the check got an answer, and the return value says whether it
  // did.
  if (check.answered) release = check.info;
  return check.answered;
}

// ---------------------------------------------------------------------------------------------
// openHubWindow

std::unique_ptr<Hub> openHubWindow(const HubConfig& config, std::string& error) {
  auto hub = std::make_unique<HubWindow>();
  // A failed open returns null and leaves the reason in `error`.
  if (!hub->open(config, error)) return nullptr;
  return hub;
}

}  // namespace tovrik::launcher
