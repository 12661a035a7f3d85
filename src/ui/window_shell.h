// The shell of the launcher's main window: one SDL2 window with an OpenGL 3.0 context, drawn every
// frame with Dear ImGui. It opens the window at the display's scale, loads the fonts and the
// style, pumps events, runs one ImGui frame at a time around the content's drawing, and carries
// the test hooks (scripted click, rescale, offscreen snapshot).
//
// Everything is laid out in layout units; one unit is `scale` pixels. ImGui itself works in units:
// its display size is the drawable size divided by the scale, mouse positions are divided by the
// scale before ImGui sees them, and fonts are rasterised at the physical pixel size.
//
// Test hooks read from the environment at open:
//   CORVEL_LAUNCHER_UI_SCALE         a fixed scale (0.5 to 4)
//   CORVEL_LAUNCHER_TEST_DISPLAY     "WxH@factor": a pretend display; prints the scale line
//   CORVEL_LAUNCHER_TEST_CLICK       "x,y" pixels: move there on frame 10, click on 12/14, quit on 40
//   CORVEL_LAUNCHER_TEST_RESCALE     a scale to switch to on frame 3
//   CORVEL_LAUNCHER_SNAPSHOT         a PPM file: draw offscreen, write one frame, end with code 0
//   CORVEL_LAUNCHER_SNAPSHOT_SIZE    "WxH" layout size of the snapshot
//   CORVEL_LAUNCHER_TEST_PRESSES     key and controller presses, one after another from frame 10
//                                    (see scripted_presses.h), their clock held while the content
//                                    waits for background work; the run ends 30 frames after them
//   CORVEL_LAUNCHER_TEST_PRESS       (read by the hub) also keeps the window hidden
//
// Frame rate: vertical sync where the system gives it, else the display's refresh rate; a few
// frames a second while the window has no focus, is hidden or is minimised (frame_pacer.h). A
// window driven by a test hook always runs at full rate.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct ImFont;
struct SDL_Window;

namespace tovrik::launcher {

// The hub's layout size in units.
inline constexpr int kHubLayoutWidth = 1180;
inline constexpr int kHubLayoutHeight = 780;

// The interface font at three sizes (in units): body 21 (ImGui's default font), heading 30,
// small 16, each raised to the text size setting's smallest size. Valid until the next scale or
// text size change.
struct Fonts {
  ImFont* body = nullptr;
  ImFont* heading = nullptr;
  ImFont* small = nullptr;
  float smallest = 0;  // the text size setting's floor in units; 0: none

  // The size to draw a text laid out at `nominal` units.
  float size(float nominal) const { return nominal < smallest ? smallest : nominal; }
};

// ---------------------------------------------------------------------------------------------
// Display-scale rule

// What the scale rule knows about a display, in pixels.
struct DisplayFacts {
  int width = 0;
  int height = 0;
  int usableWidth = 0;   // without task bars and docks
  int usableHeight = 0;
  float factor = 1.0f;   // the system's DPI factor: 1 at 96 DPI
};

// The rule for a known display: base = max(height / 1440, factor); the scale is the largest that
// fits the layout (plus the window frame) into the usable area, at most base, limited to 0.75..4.
float scaleForDisplay(float layoutWidth, float layoutHeight, const DisplayFacts& display);

// The scale after the window moved to another display: base = max(height / 1440, factor), no
// more than the drawable's size allows for the minimum layout of 960 x 720 units (when the
// drawable's size is known, both sides above 0), limited to 0.75..4.
float scaleAfterDisplayChange(const DisplayFacts& display, int drawableWidth, int drawableHeight);

// CORVEL_LAUNCHER_UI_SCALE: a decimal number within 0.5 to 4; anything else is no value.
std::optional<float> readUiScale(std::string_view text);

// CORVEL_LAUNCHER_TEST_DISPLAY: "WxH" or "WxH@factor" with both sides above 0; the factor (1 when
// absent) is limited to 0.5..4 and the usable height is H - trunc(48 x factor).
std::optional<DisplayFacts> readTestDisplay(std::string_view text);

// Two integers separated by `separator` ("%d,%d", "%dx%d"); trailing text is ignored.
bool readNumberPair(std::string_view text, char separator, int& first, int& second);

struct ScaleChoice {
  float scale = 1.0f;
  bool fixed = false;  // from CORVEL_LAUNCHER_UI_SCALE: display changes never rescale
  int screenWidth = 0;  // the display's size in pixels; 0 when unknown
  int screenHeight = 0;
};

// The start-up scale for a layout of the given size: the fixed scale, else the rule for the test
// display or for SDL's display 0 (SDL's video subsystem must be initialised for the latter). With
// CORVEL_LAUNCHER_TEST_DISPLAY set (even empty) it prints the "launcher scale" line.
ScaleChoice computeScale(int layoutWidth, int layoutHeight);

// Gives the window the launcher's icon (the embedded 64 x 64 picture); without it the window
// keeps the system's default icon.
void setWindowIcon(SDL_Window* window);

// Adds the three fonts rasterised at `scale` pixels per unit to the current ImGui context's atlas,
// none smaller than `smallest` units, and makes them measure in units.
void loadFonts(Fonts& fonts, float scale, float smallest = 0);

// ---------------------------------------------------------------------------------------------
// The window

struct FrameInfo {
  float width = 0;    // display size in units
  float height = 0;
  float elapsed = 0;  // seconds since the window opened (or the clock was restarted)
  float dt = 0;       // seconds since the previous frame, at most 0.1 (longer in the background)
  bool back = false;  // Escape or a controller's B: close the box or panel that is open
  int tabStep = 0;    // -1 or +1: a shoulder button or Ctrl+(Shift+)Tab asks for the next tab
  bool controller = false;  // the player's latest press came from a game controller
};

// What the shell draws and asks about. The hub implements it; so can a preview or a test.
class ShellContent {
 public:
  virtual ~ShellContent() = default;
  // The scale changed (also once at open) and the fonts were rebuilt: remake scale-bound textures.
  virtual void scaleChanged(float scale, const Fonts& fonts) = 0;
  // Draws one frame's interface; called between ImGui's NewFrame and Render.
  virtual void drawFrame(const FrameInfo& frame) = 0;
  // The user asked to close the window; false keeps it open (the content tells the user why).
  virtual bool allowClose() { return true; }
  // Whether a snapshot should still wait for background work to finish (at most 12 seconds); the
  // scripted presses wait for it too.
  virtual bool snapshotPending() { return false; }
  // Asked when the snapshot is about to be taken; true draws ten more frames first.
  virtual bool holdSnapshot() { return false; }
};

class WindowShell {
 public:
  WindowShell();
  // Shuts down in order: the OpenGL 3 backend, the SDL2 backend, the ImGui context, the GL
  // context, the window, SDL's video subsystem. The content's textures must be gone by then.
  ~WindowShell();
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

  // Opens the window for `content` (which must outlive the shell's use of it). Returns false with
  // SDL's error text when the video subsystem, the window or the GL context cannot be made; what
  // was made is undone.
  bool open(ShellContent& content, std::string& error);
  bool isOpen() const;

  // Waits until the next frame is due (see the frame rate above), handles pending events, then
  // draws and presents one frame (minimised: nothing is drawn).
  void runFrame();
  // For loops that do work between frames (progress): handles pending events, and draws a frame
  // only when one is due, without waiting. True when a frame was drawn.
  bool runFrameIfDue();

  // Switches the running window to a new scale: fonts, scale-bound textures, minimum size.
  void applyScale(float scale);
  // Raises every text to at least `units` from the next frame on (fonts are rebuilt between
  // frames, never inside one).
  void setSmallestTextSize(float units);
  // The size in pixels of the display the window opened on; 0 x 0 when unknown.
  int screenWidth() const;
  int screenHeight() const;

  float scale() const;
  bool scaleFixed() const;
  const Fonts& fonts() const;
  int frameNumber() const;

  // Set when the user closes the window or a test hook ends the run; the loops clear it.
  bool quitRequested() const;
  void setQuitRequested(bool value);

  // Whether a snapshot is being taken (CORVEL_LAUNCHER_SNAPSHOT).
  bool snapshotActive() const;

  // Counts elapsed time from now (the hub calls it once its opening work is done).
  void restartClock();

  SDL_Window* window() const;

 private:
  struct State;
  std::unique_ptr<State> state_;

  bool runFrameOrEvents(bool mayWait);
};

}  // namespace tovrik::launcher
