// Index: scale rule · fonts · opening · events and input · pacing · one frame · snapshot · shutdown

#include "ui/window_shell.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "common/status.h"
#include "common/text.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl.h"
#include "platform/environment.h"
#include "platform/replace_file.h"
#include "platform/system_error.h"
#include "ui/embedded_resources.h"
#include "ui/frame_pacer.h"
#include "ui/navigation_input.h"
#include "ui/scripted_presses.h"
#include "ui/sdl_start.h"
#include "ui/style.h"
#include "ui/texture.h"
#include "ui/veiled_slides.h"

namespace tovrik::launcher {
namespace {

constexpr const char* kWindowTitle = "Project Vantrel (Open Corvel)";
constexpr int kMinimumLayoutWidth = 960;
constexpr int kMinimumLayoutHeight = 720;
constexpr int kSnapshotWarmUpFrames = 30;
// Frames drawn after the last scripted press before a snapshot is taken (the press's effect
// shows a frame or two later) or, without a snapshot, before the run ends.
constexpr int kFramesAfterPresses = 4;
constexpr int kFramesBeforePressesEnd = 30;
// The longest a snapshot or the scripted presses wait for the content's background work.
constexpr float kLongestSettle = 12.0f;

double secondsNow() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Milliseconds to wait for `seconds`, at least 1.
Uint32 waitMilliseconds(double seconds) { return static_cast<Uint32>(std::max(seconds * 1000.0 + 0.5, 1.0)); }

// The display's refresh rate in hertz, 0 when SDL cannot say.
int refreshRateOf(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

// Every rounding of the window's sizes adds 0.5 and truncates.
int roundSize(float value) { return static_cast<int>(value + 0.5f); }

std::string_view skipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// Reads an integer the way scanf's %d does (leading blanks and a sign allowed); advances `text`.
bool readInteger(std::string_view& text, int& value) {
  text = skipBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (problem != std::errc()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

bool readFloat(std::string_view& text, float& value) {
  text = skipBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (problem != std::errc() || !std::isfinite(value)) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

// Two integers with a separator between them; advances `text` past them.
bool readPair(std::string_view& text, char separator, int& first, int& second) {
  int a = 0, b = 0;
  if (!readInteger(text, a)) return false;
  if (text.empty() || text.front() != separator) return false;
  text.remove_prefix(1);
  if (!readInteger(text, b)) return false;
  first = a;
  second = b;
  return true;
}

// The display facts SDL gives for a display, or none when it cannot say.
std::optional<DisplayFacts> sdlDisplay(int index) {
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(index, &bounds) != 0 || bounds.w < 1 || bounds.h < 1) return std::nullopt;
  DisplayFacts display;
  display.width = bounds.w;
  display.height = bounds.h;
  display.usableWidth = bounds.w;
  display.usableHeight = bounds.h;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(index, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    display.usableWidth = usable.w;
    display.usableHeight = usable.h;
  }
  float horizontalDpi = 0;
  if (SDL_GetDisplayDPI(index, nullptr, &horizontalDpi, nullptr) == 0 && horizontalDpi >= 48) {
    display.factor = horizontalDpi / 96.0f;
  }
  return display;
}

// The offscreen target's framebuffer functions, looked up once through SDL's GL loader.
struct FramebufferFunctions {
  bool looked = false;
  PFNGLGENFRAMEBUFFERSPROC gen = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC attach = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC remove = nullptr;

  bool usable() const { return gen && bind && attach; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scale rule

float scaleForDisplay(float layoutWidth, float layoutHeight, const DisplayFacts& display) {
  const float base = std::max(display.height / 1440.0f, display.factor);
  const float fitWidth = (display.usableWidth - 16 * base) / layoutWidth;
  const float fitHeight = (display.usableHeight - 40 * base) / layoutHeight;
  return std::clamp(std::min({fitWidth, fitHeight, base}), 0.75f, 4.0f);
}

float scaleAfterDisplayChange(const DisplayFacts& display, int drawableWidth, int drawableHeight) {
  float base = std::max(display.height / 1440.0f, display.factor);
  if (drawableWidth > 0 && drawableHeight > 0) {
    base = std::min({base, drawableWidth / static_cast<float>(kMinimumLayoutWidth),
                     drawableHeight / static_cast<float>(kMinimumLayoutHeight)});
  }
  return std::clamp(base, 0.75f, 4.0f);
}

std::optional<float> readUiScale(std::string_view text) {
  float value = 0;
  if (!readFloat(text, value) || !trimmed(text).empty()) return std::nullopt;
  if (value < 0.5f || value > 4.0f) return std::nullopt;
  return value;
}

std::optional<DisplayFacts> readTestDisplay(std::string_view text) {
  DisplayFacts display;
  if (!readPair(text, 'x', display.width, display.height)) return std::nullopt;
  if (display.width <= 0 || display.height <= 0) return std::nullopt;
  float factor = 1.0f;
  if (!text.empty() && text.front() == '@') {
    text.remove_prefix(1);
    if (!readFloat(text, factor)) factor = 1.0f;
  }
  display.factor = std::clamp(factor, 0.5f, 4.0f);
  display.usableWidth = display.width;
  display.usableHeight = display.height - static_cast<int>(48 * display.factor);
  return display;
}

bool readNumberPair(std::string_view text, char separator, int& first, int& second) {
  return readPair(text, separator, first, second);
}

ScaleChoice computeScale(int layoutWidth, int layoutHeight) {
  const bool testDisplaySet = std::getenv("CORVEL_LAUNCHER_TEST_DISPLAY") != nullptr;
  std::optional<DisplayFacts> display = readTestDisplay(environmentValue("CORVEL_LAUNCHER_TEST_DISPLAY"));
  if (!display) display = sdlDisplay(0);
  const int screenWidth = display ? display->width : 0;
  const int screenHeight = display ? display->height : 0;
  if (const auto fixed = readUiScale(environmentValue("CORVEL_LAUNCHER_UI_SCALE"))) {
    return {*fixed, true, screenWidth, screenHeight};
  }
  if (!display) return {1.0f, false};

  const float scale = scaleForDisplay(static_cast<float>(layoutWidth), static_cast<float>(layoutHeight), *display);
  if (testDisplaySet) {
    std::printf("launcher scale %.2f: display %dx%d at %.0f%%, usable %dx%d\n", scale, display->width,
                display->height, display->factor * 100, display->usableWidth, display->usableHeight);
    std::fflush(stdout);
  }
  return {scale, false, screenWidth, screenHeight};
}

void setWindowIcon(SDL_Window* window) {
  DecodedImage icon;
  std::string iconError;
  if (decodePicture(embedded::windowIconPng(), icon, iconError) && icon.width == 64 && icon.height == 64) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), 64, 64, 32, 64 * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
      SDL_SetWindowIcon(window, surface);
      SDL_FreeSurface(surface);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Fonts

void loadFonts(Fonts& fonts, float scale, float smallest) {
  ImGuiIO& io = ImGui::GetIO();
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the font stays in the executable's read-only data
  config.OversampleH = 3;
  const auto font = embedded::interfaceFont();
  // ImGui only reads the data when the atlas does not own it.
  void* data = const_cast<unsigned char*>(font.data());
  const int size = static_cast<int>(font.size());
  fonts.smallest = smallest;
  fonts.body = io.Fonts->AddFontFromMemoryTTF(data, size, fonts.size(21) * scale, &config);
  fonts.heading = io.Fonts->AddFontFromMemoryTTF(data, size, fonts.size(30) * scale, &config);
  fonts.small = io.Fonts->AddFontFromMemoryTTF(data, size, fonts.size(16) * scale, &config);
  io.FontDefault = fonts.body;
  io.FontGlobalScale = 1.0f / scale;
}

// ---------------------------------------------------------------------------------------------
// Window state

struct WindowShell::State {
  ShellContent* content = nullptr;
  SDL_Window* window = nullptr;
  SDL_GLContext glContext = nullptr;
  bool videoStarted = false;
  bool imguiStarted = false;
  bool sdlBackendStarted = false;
  bool glBackendStarted = false;
  bool backendFrameSeen = false;  // the GL backend has made its device objects

  Fonts fonts;
  Uint64 startCounter = 0;
  Uint64 lastCounter = 0;
  bool quitRequested = false;
  float scale = 1.0f;
  bool scaleFixed = false;
  int frameNumber = 0;
  int screenWidth = 0;  // the display the window opened on, in pixels
  int screenHeight = 0;
  float pendingSmallest = -1;  // a text size to apply before the next frame; below 0: none
  int pressFrame = 0;          // the scripted presses' clock (frames the content was settled)

  // Keyboard and controllers beyond ImGui's backend, and the frame rate.
  NavigationInput navigation;
  FramePacer pacer;

  // Test hooks.
  bool testDriven = false;  // a hook drives the window: it draws at full rate, focus or not
  ScriptedPresses presses;
  int testClickX = -1;
  int testClickY = 0;
  float testRescale = 0;
  std::string snapshotPath;
  int snapshotWidth = kHubLayoutWidth;
  int snapshotHeight = kHubLayoutHeight;
  int snapshotFrames = 0;

  // Offscreen snapshot target.
  FramebufferFunctions framebufferFunctions;
  GLuint snapshotFramebuffer = 0;
  GLuint snapshotTexture = 0;
  int snapshotTargetWidth = 0;
  int snapshotTargetHeight = 0;

  // The mouse as ImGui sees it, in units. ImGui 1.86's SDL2 backend polls the pointer from the
  // system instead of reading events, which neither divides by the scale nor sees scripted
  // events; the shell therefore keeps the pointer from the (already divided) events itself.
  bool mouseInside = false;
  ImVec2 mousePosition{0, 0};
  bool mouseHeld[3] = {false, false, false};
  bool mousePressed[3] = {false, false, false};

  void readTestSettings();
  void handleEvents(WindowShell& shell);
  void trackMouse(const SDL_Event& event);
  void feedMouseToImGui();
  void rescaleForDisplay(WindowShell& shell, int displayIndex);
  void pushTestClickEvents();
  void feedScriptedPresses();
  bool scriptedPressesPending() const;
  void followWindowState();
  bool waitForFrame(bool mayWait);
  bool bindSnapshotTarget(int width, int height);
  void deleteSnapshotTarget();
  void snapshotStep(float elapsed, int width, int height);
  void takeSnapshot(int width, int height);
  void shutDown();
};

void WindowShell::State::readTestSettings() {
  snapshotPath = environmentValue("CORVEL_LAUNCHER_SNAPSHOT");

  const std::string click = environmentValue("CORVEL_LAUNCHER_TEST_CLICK");
  testClickX = -1;
  if (!click.empty()) {
    int x = 0, y = 0;
    if (readNumberPair(click, ',', x, y)) {
      testClickX = x;
      testClickY = y;
    }
  }

  const std::string rescale = environmentValue("CORVEL_LAUNCHER_TEST_RESCALE");
  testRescale = 0;
  if (!rescale.empty()) {
    std::string_view text = rescale;
    float value = 0;
    if (readFloat(text, value)) testRescale = std::clamp(value, 0.0f, 4.0f);
  }

  presses = ScriptedPresses::read(environmentValue("CORVEL_LAUNCHER_TEST_PRESSES"));
  for (const std::string& refused : presses.refused) {
    std::fprintf(stderr, "test presses: \"%s\" is not a press this hook knows; left out\n", refused.c_str());
    std::fflush(stderr);
  }

  snapshotWidth = kHubLayoutWidth;
  snapshotHeight = kHubLayoutHeight;
  if (!snapshotPath.empty()) {
    int width = 0, height = 0;
    // Sizes outside 1..16384 units would make no picture (or an impossible one): ignored.
    if (readNumberPair(environmentValue("CORVEL_LAUNCHER_SNAPSHOT_SIZE"), 'x', width, height) && width > 0 &&
        height > 0 && width <= 16384 && height <= 16384) {
      snapshotWidth = width;
      snapshotHeight = height;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Opening

WindowShell::WindowShell() : state_(std::make_unique<State>()) {}

bool WindowShell::open(ShellContent& content, std::string& error) {
  State& s = *state_;
  s.content = &content;

  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  if (!startSdlSubsystems(SDL_INIT_VIDEO)) return fail(error, SDL_GetError());
  s.videoStarted = true;

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  s.readTestSettings();
  const bool hidden = !s.snapshotPath.empty() || !environmentValue("CORVEL_LAUNCHER_TEST_PRESS").empty() ||
                      s.testClickX >= 0 || !s.presses.empty();
  s.testDriven = hidden;
  const Uint32 flags = hidden ? (SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)
                              : (SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);

  const int layoutWidth = s.snapshotPath.empty() ? kHubLayoutWidth : s.snapshotWidth;
  const int layoutHeight = s.snapshotPath.empty() ? kHubLayoutHeight : s.snapshotHeight;
  const ScaleChoice choice = computeScale(layoutWidth, layoutHeight);
  s.scale = choice.scale;
  s.scaleFixed = choice.fixed;
  s.screenWidth = choice.screenWidth;
  s.screenHeight = choice.screenHeight;

  s.window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              roundSize(layoutWidth * s.scale), roundSize(layoutHeight * s.scale), flags);
  if (s.window == nullptr) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s.videoStarted = false;
    return false;
  }
  SDL_SetWindowMinimumSize(s.window, roundSize(kMinimumLayoutWidth * s.scale),
                           roundSize(kMinimumLayoutHeight * s.scale));

  setWindowIcon(s.window);

  s.glContext = SDL_GL_CreateContext(s.window);
  if (s.glContext == nullptr) {
    error = SDL_GetError();
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s.videoStarted = false;
    return false;
  }
  SDL_GL_MakeCurrent(s.window, s.glContext);
  // Without vertical sync nothing would hold the frame rate back: the pacer caps it then.
  const bool vsync = SDL_GL_SetSwapInterval(1) == 0;
  s.pacer.configure(vsync, refreshRateOf(s.window));

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  s.imguiStarted = true;
  ImGui::GetIO().IniFilename = nullptr;
  // Everything can be reached without a mouse: arrows, Space or Enter, Escape; a controller's
  // directional pad, A and B (ImGui's SDL2 backend maps the first controller's buttons).
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  s.sdlBackendStarted = ImGui_ImplSDL2_InitForOpenGL(s.window, s.glContext);
  s.glBackendStarted = s.sdlBackendStarted && ImGui_ImplOpenGL3_Init("#version 130");
  if (!s.glBackendStarted) {
    // Only the loader of the OpenGL 3 backend can fail here; nothing can be drawn without it.
    s.shutDown();
    return fail(error, "OpenGL 3.0 is not available for the launcher's window.");
  }

  s.navigation.open();

  applyStyle();
  loadFonts(s.fonts, s.scale);
  content.scaleChanged(s.scale, s.fonts);

  s.startCounter = s.lastCounter = SDL_GetPerformanceCounter();
  return true;
}

bool WindowShell::isOpen() const { return state_->window != nullptr; }
float WindowShell::scale() const { return state_->scale; }
bool WindowShell::scaleFixed() const { return state_->scaleFixed; }
const Fonts& WindowShell::fonts() const { return state_->fonts; }
int WindowShell::frameNumber() const { return state_->frameNumber; }
bool WindowShell::quitRequested() const { return state_->quitRequested; }
void WindowShell::setQuitRequested(bool value) { state_->quitRequested = value; }
bool WindowShell::snapshotActive() const { return !state_->snapshotPath.empty(); }
SDL_Window* WindowShell::window() const { return state_->window; }

void WindowShell::restartClock() { state_->startCounter = state_->lastCounter = SDL_GetPerformanceCounter(); }

// ---------------------------------------------------------------------------------------------
// Scale changes

void WindowShell::applyScale(float scale) {
  State& s = *state_;
  s.scale = scale;
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui::GetIO().Fonts->Clear();
  loadFonts(s.fonts, scale, s.fonts.smallest);
  // ImGui 1.86's backend makes the font texture only with its other device objects, on its first
  // frame; after that a new atlas needs its texture made here.
  if (s.backendFrameSeen) ImGui_ImplOpenGL3_CreateFontsTexture();
  if (s.content != nullptr) s.content->scaleChanged(scale, s.fonts);
  SDL_SetWindowMinimumSize(s.window, roundSize(kMinimumLayoutWidth * scale), roundSize(kMinimumLayoutHeight * scale));
}

void WindowShell::setSmallestTextSize(float units) { state_->pendingSmallest = std::max(units, 0.0f); }

int WindowShell::screenWidth() const { return state_->screenWidth; }
int WindowShell::screenHeight() const { return state_->screenHeight; }

void WindowShell::State::rescaleForDisplay(WindowShell& shell, int displayIndex) {
  if (scaleFixed) return;
  std::optional<DisplayFacts> display = readTestDisplay(environmentValue("CORVEL_LAUNCHER_TEST_DISPLAY"));
  if (!display) display = sdlDisplay(displayIndex);
  if (!display) return;
  int drawableWidth = 0, drawableHeight = 0;
  SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
  const float next = scaleAfterDisplayChange(*display, drawableWidth, drawableHeight);
  if (std::fabs(next - scale) >= 0.01f) shell.applyScale(next);
}

// ---------------------------------------------------------------------------------------------
// Events and input

void WindowShell::State::pushTestClickEvents() {
  const Uint32 windowId = SDL_GetWindowID(window);
  SDL_Event event{};
  if (frameNumber == 10) {
    std::printf("test click at pixels %d,%d = units %.1f,%.1f (scale %.2f)\n", testClickX, testClickY,
                testClickX / scale, testClickY / scale, scale);
    std::fflush(stdout);
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = testClickX;
    event.motion.y = testClickY;
    SDL_PushEvent(&event);
  } else if (frameNumber == 12 || frameNumber == 14) {
    event.type = frameNumber == 12 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = frameNumber == 12 ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = testClickX;
    event.button.y = testClickY;
    SDL_PushEvent(&event);
  } else if (frameNumber == 40 && snapshotPath.empty()) {
    // A snapshot run ends once its picture is taken, with the pointer still over what it clicked.
    quitRequested = true;
  }
}

void WindowShell::State::feedScriptedPresses() {
  for (const ScriptedInput& input : presses.inputsAt(pressFrame)) {
    if (input.down) {
      const char* kind = input.press.kind == ScriptedPress::Kind::Key   ? "key:"
                         : input.press.kind == ScriptedPress::Kind::Pad ? "pad:"
                                                                         : "";
      std::printf("test press: %s%s\n", kind, input.press.kind == ScriptedPress::Kind::Close ? "close"
                                                                                             : input.press.name.c_str());
      std::fflush(stdout);
    }
    NavigationInput::pushScripted(input, window);
  }
  // Like the scripted click, the presses end the run when nothing else did (a snapshot ends it
  // itself).
  if (snapshotPath.empty() && pressFrame == presses.endFrame() + kFramesBeforePressesEnd) quitRequested = true;
}

bool WindowShell::State::scriptedPressesPending() const {
  return !presses.empty() && pressFrame < presses.endFrame() + kFramesAfterPresses;
}

void WindowShell::State::trackMouse(const SDL_Event& event) {
  const auto buttonIndex = [](Uint8 button) {
    switch (button) {
      case SDL_BUTTON_LEFT: return 0;
      case SDL_BUTTON_RIGHT: return 1;
      case SDL_BUTTON_MIDDLE: return 2;
      default: return -1;
    }
  };
  switch (event.type) {
    case SDL_MOUSEMOTION:
      mouseInside = true;
      mousePosition = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      mouseInside = true;
      mousePosition = ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      const int index = buttonIndex(event.button.button);
      if (index < 0) break;
      mouseHeld[index] = event.type == SDL_MOUSEBUTTONDOWN;
      if (event.type == SDL_MOUSEBUTTONDOWN) mousePressed[index] = true;
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) mouseInside = false;
      break;
    default:
      break;
  }
}

void WindowShell::State::feedMouseToImGui() {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = mouseInside ? mousePosition : ImVec2(-FLT_MAX, -FLT_MAX);
  // A press and its release within one frame still count as a click: the button reads as down
  // for the frame of the press.
  for (int i = 0; i < 3; ++i) {
    io.MouseDown[i] = mouseHeld[i] || mousePressed[i];
    mousePressed[i] = false;
  }
}

void WindowShell::State::handleEvents(WindowShell& shell) {
  const Uint32 windowId = SDL_GetWindowID(window);
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (scale != 1.0f) {
      if (event.type == SDL_MOUSEMOTION) {
        event.motion.x = static_cast<Sint32>(std::lround(event.motion.x / scale));
        event.motion.y = static_cast<Sint32>(std::lround(event.motion.y / scale));
      } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        event.button.x = static_cast<Sint32>(std::lround(event.button.x / scale));
        event.button.y = static_cast<Sint32>(std::lround(event.button.y / scale));
      }
    }
    if (navigation.handleEvent(event, ImGui::GetIO().WantTextInput)) ImGui_ImplSDL2_ProcessEvent(&event);
    const bool forThisWindow =
        (event.type == SDL_MOUSEMOTION && event.motion.windowID == windowId) ||
        ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) && event.button.windowID == windowId) ||
        (event.type == SDL_WINDOWEVENT && event.window.windowID == windowId);
    if (forThisWindow) trackMouse(event);

    const bool closing = event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT &&
                                                    event.window.event == SDL_WINDOWEVENT_CLOSE &&
                                                    event.window.windowID == windowId);
    if (closing && (content == nullptr || content->allowClose())) quitRequested = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED &&
        event.window.windowID == windowId) {
      rescaleForDisplay(shell, event.window.data1);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Pacing

void WindowShell::State::followWindowState() {
  const Uint32 flags = SDL_GetWindowFlags(window);
  const bool background = (flags & SDL_WINDOW_INPUT_FOCUS) == 0 || (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
  // A window a test drives is hidden and never has the focus, yet must run at full rate.
  pacer.setIdle(background && !testDriven);
}

// Waits until the next frame is due (or an event arrives, in the background); with `mayWait`
// false it does not wait and says whether the frame is due.
bool WindowShell::State::waitForFrame(bool mayWait) {
  followWindowState();
  const double now = secondsNow();
  const double wait = pacer.waitBeforeFrame(now);
  if (wait <= 0) return true;
  if (!mayWait) return false;
  // The refresh cap is a plain wait; the background rate's longer one ends at the first event.
  const double capWait = pacer.capping() ? std::min(wait, pacer.refreshInterval()) : 0.0;
  if (capWait > 0) SDL_Delay(waitMilliseconds(capWait));
  if (wait - capWait > 0.0005) SDL_WaitEventTimeout(nullptr, static_cast<int>(waitMilliseconds(wait - capWait)));
  return true;
}

// ---------------------------------------------------------------------------------------------
// One frame

void WindowShell::runFrame() { runFrameOrEvents(true); }

bool WindowShell::runFrameIfDue() { return runFrameOrEvents(false); }

bool WindowShell::runFrameOrEvents(bool mayWait) {
  State& s = *state_;
  if (s.window == nullptr) return false;
  if (!s.waitForFrame(mayWait)) {
    // Not yet time to draw: the events are still handled, so that a close is not missed.
    s.handleEvents(*this);
    return false;
  }
  s.pacer.frameStarted(secondsNow());
  s.frameNumber += 1;

  if (s.pendingSmallest >= 0) {
    const float smallest = s.pendingSmallest;
    s.pendingSmallest = -1;
    if (smallest != s.fonts.smallest) {
      s.fonts.smallest = smallest;
      applyScale(s.scale);
    }
  }
  if (s.frameNumber == 3 && s.testRescale > 0) {
    std::printf("test rescale: %.2f -> %.2f\n", s.scale, s.testRescale);
    std::fflush(stdout);
    applyScale(s.testRescale);
  }
  if (s.testClickX >= 0) s.pushTestClickEvents();
  if (!s.presses.empty()) {
    // The script's clock stands still while the content waits for its background work (a
    // settings read, a game command, the disc search), for at most kLongestSettle seconds from
    // the start: each press meets the screen it was written for, however slow the machine.
    const double since = (SDL_GetPerformanceCounter() - s.startCounter) / static_cast<double>(SDL_GetPerformanceFrequency());
    const bool settling = s.content != nullptr && s.content->snapshotPending() && since < kLongestSettle;
    if (!settling) {
      s.pressFrame += 1;
      s.feedScriptedPresses();
    }
  }
  s.handleEvents(*this);

  // Minimised: nothing to see; the pacer's background rate spaces these loops out.
  if (SDL_GetWindowFlags(s.window) & SDL_WINDOW_MINIMIZED) return false;

  const Uint64 now = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  // Background frames are further apart; the animations still move at their real speed.
  const float longestStep = s.pacer.idle() ? static_cast<float>(s.pacer.idleInterval()) + 0.05f : 0.1f;
  const float dt = std::min(static_cast<float>((now - s.lastCounter) / frequency), longestStep);
  const float elapsed = static_cast<float>((now - s.startCounter) / frequency);
  s.lastCounter = now;

  ImGui_ImplOpenGL3_NewFrame();
  s.backendFrameSeen = true;
  ImGui_ImplSDL2_NewFrame();
  s.feedMouseToImGui();
  s.navigation.feedImGui();

  int width = 0, height = 0;
  if (!s.snapshotPath.empty()) {
    width = roundSize(s.snapshotWidth * s.scale);
    height = roundSize(s.snapshotHeight * s.scale);
  } else {
    SDL_GL_GetDrawableSize(s.window, &width, &height);
  }
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2((width + 0.25f) / s.scale, (height + 0.25f) / s.scale);
  io.DisplayFramebufferScale = ImVec2(s.scale, s.scale);
  ImGui::NewFrame();

  const NavigationCommands commands = s.navigation.takeCommands();
  FrameInfo frame{io.DisplaySize.x, io.DisplaySize.y, elapsed, dt};
  frame.back = commands.back;
  frame.tabStep = commands.tabStep;
  frame.controller = s.navigation.controllerInUse();
  if (s.content != nullptr) s.content->drawFrame(frame);
  ImGui::Render();
  s.navigation.followTextInput();

  if (!s.snapshotPath.empty()) s.bindSnapshotTarget(width, height);
  glViewport(0, 0, width, height);
  glClearColor(0.035f, 0.13f, 0.055f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

  if (!s.snapshotPath.empty()) s.snapshotStep(elapsed, width, height);
  SDL_GL_SwapWindow(s.window);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Snapshot

bool WindowShell::State::bindSnapshotTarget(int width, int height) {
  FramebufferFunctions& gl = framebufferFunctions;
  if (!gl.looked) {
    gl.looked = true;
    gl.gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glGenFramebuffers"));
    gl.bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    gl.attach = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(SDL_GL_GetProcAddress("glFramebufferTexture2D"));
    gl.remove = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteFramebuffers"));
  }
  if (!gl.usable()) return false;
  if (snapshotFramebuffer != 0 && snapshotTargetWidth == width && snapshotTargetHeight == height) {
    gl.bind(GL_FRAMEBUFFER, snapshotFramebuffer);
    return true;
  }
  deleteSnapshotTarget();
  glGenTextures(1, &snapshotTexture);
  glBindTexture(GL_TEXTURE_2D, snapshotTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl.gen(1, &snapshotFramebuffer);
  gl.bind(GL_FRAMEBUFFER, snapshotFramebuffer);
  gl.attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, snapshotTexture, 0);
  snapshotTargetWidth = width;
  snapshotTargetHeight = height;
  return true;
}

void WindowShell::State::deleteSnapshotTarget() {
  if (snapshotFramebuffer != 0) {
    framebufferFunctions.bind(GL_FRAMEBUFFER, 0);
    if (framebufferFunctions.remove) framebufferFunctions.remove(1, &snapshotFramebuffer);
    snapshotFramebuffer = 0;
  }
  if (snapshotTexture != 0) {
    glDeleteTextures(1, &snapshotTexture);
    snapshotTexture = 0;
  }
}

void WindowShell::State::snapshotStep(float elapsed, int width, int height) {
  snapshotFrames += 1;
  if (snapshotFrames < kSnapshotWarmUpFrames) {
    SDL_Delay(10);
    return;
  }
  const bool pending = (content != nullptr && content->snapshotPending()) || scriptedPressesPending();
  if (!(elapsed >= 1.5f && (!pending || elapsed >= kLongestSettle))) {
    SDL_Delay(10);
    return;
  }
  if (content != nullptr && content->holdSnapshot()) {
    snapshotFrames = 20;
    return;
  }
  takeSnapshot(width, height);
}

void WindowShell::State::takeSnapshot(int width, int height) {
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (snapshotFramebuffer == 0) glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

  char header[64];
  const int headerLength = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", width, height);
  std::string bytes(header, static_cast<size_t>(headerLength));
  bytes.reserve(bytes.size() + static_cast<size_t>(width) * height * 3);
  // GL's rows run from the bottom up; the file's from the top down.
  for (int y = height - 1; y >= 0; --y) {
    const unsigned char* source = &rgba[static_cast<size_t>(y) * width * 4];
    for (int x = 0; x < width; ++x) {
      bytes += static_cast<char>(source[4 * x]);
      bytes += static_cast<char>(source[4 * x + 1]);
      bytes += static_cast<char>(source[4 * x + 2]);
    }
  }
  // Written as every file the launcher writes: under a name of its own, then renamed into place,
  // never through whatever stands at the snapshot's name.
  std::error_code error;
  if (replaceFileWhole(pathFromText(snapshotPath), bytes, nullptr, &error)) {
    std::printf("launcher snapshot: %s (%dx%d)\n", snapshotPath.c_str(), width, height);
  } else {
    std::fprintf(stderr, "launcher snapshot: %s could not be written (%s)\n", snapshotPath.c_str(),
                 systemErrorText(error).c_str());
  }
  // The snapshot run ends here with success, whatever became of the file. Background threads
  // may still run, so the process ends without running static destructors under them.
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void WindowShell::State::shutDown() {
  if (glContext != nullptr) SDL_GL_MakeCurrent(window, glContext);
  deleteSnapshotTarget();
  if (glContext != nullptr) releaseVeiledSlides();
  navigation.close();
  if (glBackendStarted) ImGui_ImplOpenGL3_Shutdown();
  if (sdlBackendStarted) ImGui_ImplSDL2_Shutdown();
  if (imguiStarted) ImGui::DestroyContext();
  if (glContext != nullptr) SDL_GL_DeleteContext(glContext);
  if (window != nullptr) SDL_DestroyWindow(window);
  if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  glBackendStarted = sdlBackendStarted = imguiStarted = videoStarted = false;
  glContext = nullptr;
  window = nullptr;
}

WindowShell::~WindowShell() { state_->shutDown(); }

}  // namespace tovrik::launcher
