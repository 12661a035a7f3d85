// Index: texts · drawing · opening and closing · the InstallerUi operations · test access

#include "ui/installer_window.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>

#include "common/status.h"
#include "common/text.h"
#include "manage/folder_rules.h"
#include "platform/environment.h"
#include "platform/interrupt.h"
#include "ui/game_controllers.h"
#include "ui/pixel_font.h"
#include "ui/sdl_start.h"
#include "ui/window_shell.h"

namespace tovrik::launcher {
namespace {

// The window's caption and the title of both error boxes; the completion box passes its own title
// instead.
constexpr const char* kTitle = "Project Vantrel Installer";
// The longest wait for one event in chooseInstall and the longest gap between redraws, about 30
// frames a second, which also paces the sliding stripe of an unknown percent.
constexpr Uint32 kFrameMilliseconds = 33;

// An opaque colour: setColour always draws with alpha 255.
struct Colour {
  Uint8 r, g, b;
};

constexpr Colour kBackground{10, 16, 31};
constexpr Colour kHeader{24, 42, 75};
constexpr Colour kStripe{116, 185, 92};
constexpr Colour kTitleText{235, 244, 238};
constexpr Colour kLabelText{174, 203, 221};
constexpr Colour kFieldFill{238, 242, 246};
constexpr Colour kFieldOutline{96, 121, 151};
constexpr Colour kFieldText{28, 37, 49};
constexpr Colour kButtonFill{91, 161, 76};
constexpr Colour kButtonHover{137, 205, 106};
constexpr Colour kButtonGreyed{56, 65, 78};
constexpr Colour kButtonOutline{183, 225, 163};
constexpr Colour kButtonText{8, 24, 12};
constexpr Colour kButtonGreyedText{139, 148, 158};
constexpr Colour kFooterText{180, 197, 214};
constexpr Colour kTrack{36, 50, 70};
constexpr Colour kFocusRing{235, 244, 238};

// Form rectangles in canvas units (x, y, width, height); chooseInstall tests clicks against these
// same rectangles, so moving one moves its hit area with it.
constexpr SDL_Rect kDiscField{45, 125, 520, 44};
constexpr SDL_Rect kDiscBrowse{580, 125, 135, 44};
constexpr SDL_Rect kFolderField{45, 218, 520, 44};
constexpr SDL_Rect kFolderBrowse{580, 218, 135, 44};
constexpr SDL_Rect kInstallButton{265, 300, 230, 54};
// The progress track is as wide as the status line (670 units), starting at the same left margin
// of 45.
constexpr SDL_Rect kTrackRect{45, 373, 670, 12};
// The status line's width in canvas units; installerProgressStatus and draw both shorten text to
// fit it.
constexpr int kStatusWidth = 670;
constexpr int kStatusPixels = 2;  // screen pixels per font pixel of the status line, as the labels

// Rounds a positive size to the nearest whole pixel, e.g. 430 * 1.25 = 537.5 gives 538.
int roundSize(float value) { return static_cast<int>(value + 0.5f); }

// Half-open test: the right and bottom edges are outside, so kDiscBrowse takes x from 580 to 714.
bool inside(const SDL_Rect& rect, int x, int y) {
  return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

// The form's buttons in the order the keyboard and a controller go through them.
enum Focus { kFocusDiscBrowse = 0, kFocusFolderBrowse = 1, kFocusInstall = 2, kFocusCount = 3 };

// A key or controller button that moves the focus (+1 or -1) or presses the focused button (0);
// any other input gives no step.
struct FocusInput {
  bool moves = false;
  int step = 0;
  bool presses = false;
};

// Tab steps forward and Shift+Tab back, arrows and the D-pad step by one, and Enter, keypad Enter
// or Space press only on a first key-down, not an auto-repeat; a controller's A always presses.
FocusInput focusInputOf(const SDL_Event& event) {
  FocusInput input;
  if (event.type == SDL_KEYDOWN) {
    switch (event.key.keysym.sym) {
      case SDLK_TAB: input = {true, (event.key.keysym.mod & KMOD_SHIFT) != 0 ? -1 : 1, false}; break;
      case SDLK_DOWN:
      case SDLK_RIGHT: input = {true, 1, false}; break;
      case SDLK_UP:
      case SDLK_LEFT: input = {true, -1, false}; break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
      case SDLK_SPACE: input.presses = event.key.repeat == 0; break;
      default: break;
    }
  } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
    switch (event.cbutton.button) {
      case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: input = {true, 1, false}; break;
      case SDL_CONTROLLER_BUTTON_DPAD_UP:
      case SDL_CONTROLLER_BUTTON_DPAD_LEFT: input = {true, -1, false}; break;
      case SDL_CONTROLLER_BUTTON_A: input.presses = true; break;
      default: break;
    }
  }
  return input;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts

std::string installerProgressStatus(int percent, const std::string& detail, const std::string& stage) {
  // E.g. stage "Copying" with percent 42 gives "Copying (42%)"; with 101 it gives "Copying...".
  std::string status = stage;
  if (percent <= 100) {
    status += " (" + std::to_string(percent) + "%)";
  } else {
    status += "...";
  }
  if (!detail.empty()) {
    // The width left after the status so far and the two characters of ": ", each character taking
    // kGlyphAdvance * kStatusPixels units.
    const int left = kStatusWidth - kGlyphAdvance * kStatusPixels * (characterCount(status) + 2);
    status += ": " + shortenText(detail, left, kStatusPixels);
  }
  return status;
}

std::string installerCompletionMessage(const std::string& installFolder, const std::string& note,
                                       bool launcherOpensNext) {
  // The parts are separated by blank lines; the note appears only when it is not empty.
  std::string message = "Project Vantrel is installed in:\n" + installFolder;
  if (!note.empty()) message += "\n\n" + note;
  message +=
      "\n\nFor VR, start SteamVR with your headset connected before you play. Without it the game plays on "
      "your monitor.\nIn game, F1 opens the settings; the VR tab is the last one.\nFrom now on, run "
      "corvel-launcher from this folder to play.";
  if (launcherOpensNext) message += "\n\nThe launcher of that folder opens next: press Play there when you're ready.";
  return message;
}

// ---------------------------------------------------------------------------------------------
// State and drawing

struct InstallerWindow::Impl {
  // Owned by this object and released only by shutDown, renderer before window.
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // Set only once this object has started the video subsystem, so shutDown quits it only then.
  bool videoStarted = false;

  std::string discImage;
  std::string installFolder;
  std::string status;
  // Above 100 draws a sliding stripe instead of a filled share of the track.
  int percent = 0;
  // While set, Install is greyed and labelled "Installing", no focus ring is drawn and the
  // progress track is shown.
  bool busy = false;
  int focus = kFocusDiscBrowse;  // the button Enter, Space or a controller's A presses
  GameControllers controllers;
  Uint32 lastDraw = 0;  // 0 before the first drawing

  // Where the mouse is on the canvas (the renderer turns event positions into canvas units).
  bool mouseInside = false;
  // Stay -1 until the first motion event; nothing counts as hovered before it because mouseInside
  // is false.
  int mouseX = -1;
  int mouseY = -1;

  void setColour(Colour colour) { SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, 255); }

  void fill(const SDL_Rect& rect, Colour colour) {
    setColour(colour);
    SDL_RenderFillRect(renderer, &rect);
  }

  void outline(const SDL_Rect& rect, Colour colour) {
    setColour(colour);
    SDL_RenderDrawRect(renderer, &rect);
  }

  // Each font pixel becomes a square `size` units wide, e.g. size 2 draws every font pixel as 2 x
  // 2 units.
  void text(const std::string& value, int x, int y, int size, Colour colour) {
    setColour(colour);
    for (const FontPixel& pixel : fontPixels(value, x, y, size)) {
      const SDL_Rect square{pixel.x, pixel.y, size, size};
      SDL_RenderFillRect(renderer, &square);
    }
  }

  bool hovered(const SDL_Rect& rect) const { return mouseInside && inside(rect, mouseX, mouseY); }

  // The placeholder `empty` stands in for an empty value; the text is shortened to the width less
  // 20 so it keeps a margin of 10 on each side.
  void field(const SDL_Rect& rect, const std::string& value, const char* empty) {
    fill(rect, kFieldFill);
    outline(rect, kFieldOutline);
    const std::string shown = shortenText(value.empty() ? std::string(empty) : value, rect.w - 20, 2);
    text(shown, rect.x + 10, rect.y + 14, 2, kFieldText);
  }

  void button(const SDL_Rect& rect, const std::string& label, bool greyed, bool focused) {
    if (focused) {
      // A ring 2 units wide, 2 units outside the button.
      for (int ring = 3; ring <= 4; ++ring) outline({rect.x - ring, rect.y - ring, rect.w + 2 * ring, rect.h + 2 * ring}, kFocusRing);
    }
    // Greyed wins over hovered, so a disabled button never lights up under the pointer.
    fill(rect, greyed ? kButtonGreyed : hovered(rect) ? kButtonHover : kButtonFill);
    outline(rect, kButtonOutline);
    // The labels' size when the label fits with a margin, else the small one.
    const int size = kGlyphAdvance * 2 * characterCount(label) + 16 <= rect.w ? 2 : 1;
    // The label is centred both ways from its drawn width and the glyph height at the chosen size.
    const int width = kGlyphAdvance * size * characterCount(label);
    text(label, rect.x + (rect.w - width) / 2, rect.y + (rect.h - kGlyphHeight * size) / 2, size,
         greyed ? kButtonGreyedText : kButtonText);
  }

  // Draws the whole canvas; `present` shows it (a capture reads it back first).
  void draw(bool present) {
    // The header is 82 units tall; the stripe then paints its last 4 rows.
    fill({0, 0, kInstallerCanvasWidth, kInstallerCanvasHeight}, kBackground);
    fill({0, 0, kInstallerCanvasWidth, 82}, kHeader);
    fill({0, 78, kInstallerCanvasWidth, 4}, kStripe);

    const std::string title = kTitle;
    // Centred by counting 18 units for each character of the title at size 3.
    text(title, (kInstallerCanvasWidth - 18 * characterCount(title)) / 2, 29, 3, kTitleText);

    text("Disc image", 45, 101, 2, kLabelText);
    text("Install to", 45, 194, 2, kLabelText);
    field(kDiscField, discImage, "No disc image chosen");
    field(kFolderField, installFolder, "No folder chosen");

    button(kDiscBrowse, "Browse", false, !busy && focus == kFocusDiscBrowse);
    button(kFolderBrowse, "Browse", false, !busy && focus == kFocusFolderBrowse);
    // Greyed while busy or while either path is still empty.
    button(kInstallButton, busy ? "Installing" : "Install", busy || discImage.empty() || installFolder.empty(),
           !busy && focus == kFocusInstall);

    text("VR needs SteamVR. In game, F1 opens the settings (VR tab last)", 45, 279, 1, kFooterText);

    if (busy) {
      fill(kTrackRect, kTrack);
      if (percent <= 100) {
        // A negative percent draws an empty bar; e.g. percent 50 fills 335 of the track's 670
        // units.
        const int clamped = percent < 0 ? 0 : percent;
        fill({kTrackRect.x, kTrackRect.y, clamped * kTrackRect.w / 100, kTrackRect.h}, kStripe);
      } else {
        // One unit every 8 ms, starting over after 4560 ms; the offset stays below 570, so the
        // 100-unit stripe never runs past the 670-unit track.
        const int offset = static_cast<int>((SDL_GetTicks() / 8) % 570);
        fill({kTrackRect.x + offset, kTrackRect.y, 100, kTrackRect.h}, kStripe);
      }
    }

    // Shortened here as well, since statuses set in chooseInstall, such as a folder refusal, have
    // not been fitted to the line.
    text(shortenText(status, kStatusWidth, kStatusPixels), 45, 400, kStatusPixels, kFooterText);
    if (present) SDL_RenderPresent(renderer);
    lastDraw = SDL_GetTicks();
    if (lastDraw == 0) lastDraw = 1;  // 0 means never drawn
  }

  // False before the first drawing; the unsigned subtraction still gives the elapsed time when
  // SDL's tick count wraps.
  bool drawnWithin(Uint32 milliseconds) const { return lastDraw != 0 && SDL_GetTicks() - lastDraw < milliseconds; }

  // Only motion and the window's leave event change what is hovered; a click does not.
  void trackMouse(const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) {
      mouseInside = true;
      mouseX = event.motion.x;
      mouseY = event.motion.y;
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) {
      mouseInside = false;
    }
  }

  // Each handle is cleared after release, so the destructor's call after a failed open releases
  // nothing a second time.
  void shutDown() {
    controllers.close();
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    renderer = nullptr;
    window = nullptr;
    videoStarted = false;
  }

  // When SDL cannot show a box (no display, nothing to draw it with) the text goes to standard
  // error, as the launcher's other message boxes do, so that it is not lost.
  static void unshownBox(const char* title, const std::string& message) {
    std::fprintf(stderr, "%s\n\n%s\n", title, message.c_str());
    std::fflush(stderr);
  }

  // The tests' hidden mode never shows a box: Windows always could, and a box nobody answers
  // would hold the run.
  static bool boxesHidden() { return environmentFlag("TOVRIK_TEST_HIDDEN"); }

  // Falls back to standard error in the hidden test mode and when SDL reports a failure (non-zero)
  // in showing the box.
  void messageBox(Uint32 flags, const char* title, const std::string& message) {
    if (boxesHidden() || SDL_ShowSimpleMessageBox(flags, title, message.c_str(), window) != 0)
      unshownBox(title, message);
  }

  // Shows the failure in the status line and a message box; true when the box was shown and the
  // user chose "Back to setup" (only offered when `offerSetup`).
  bool reportFailure(const std::string& message, bool offerSetup) {
    // The box blocks until answered, so the window is redrawn first with the failure status and
    // the form usable again.
    busy = false;
    status = "Installation did not finish";
    draw(true);
    if (!offerSetup) {
      messageBox(SDL_MESSAGEBOX_ERROR, kTitle, message);
      return false;
    }
    // Escape answers Close (id 0) and Enter answers "Back to setup" (id 1); only id 1 returns
    // true.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Close"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Back to setup"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.window = window;
    box.title = kTitle;
    box.message = message.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int chosen = -1;
    if (boxesHidden() || SDL_ShowMessageBox(&box, &chosen) != 0) {
      unshownBox(kTitle, message);
      return false;
    }
    return chosen == 1;
  }
};

// ---------------------------------------------------------------------------------------------
// Opening and closing

InstallerWindow::InstallerWindow() : impl_(std::make_unique<Impl>()) {}

// Also runs after a failed open, when shutDown finds some or all of the handles already gone.
InstallerWindow::~InstallerWindow() { impl_->shutDown(); }

bool InstallerWindow::open(std::string& error) {
  Impl& s = *impl_;
  // Set before SDL starts video, so the window is created with per-monitor DPI awareness on
  // Windows.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  if (!startSdlSubsystems(SDL_INIT_VIDEO)) return fail(error, SDL_GetError());
  // Recorded at once, so every later failure in open quits the subsystem through shutDown.
  s.videoStarted = true;

  // Without display bounds computeScale gives 1: the window is then 760 x 430 pixels.
  const float scale = computeScale(kInstallerCanvasWidth, kInstallerCanvasHeight).scale;
  // The window's pixel size is the canvas times the scale, e.g. scale 1.5 gives 1140 x 645.
  s.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              roundSize(kInstallerCanvasWidth * scale), roundSize(kInstallerCanvasHeight * scale),
                              SDL_WINDOW_SHOWN);
  if (s.window == nullptr) {
    error = SDL_GetError();
    s.shutDown();
    return false;
  }
  setWindowIcon(s.window);

  s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED);
  // The software renderer is tried only when an accelerated one cannot be created.
  if (s.renderer == nullptr) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  if (s.renderer == nullptr) {
    error = SDL_GetError();
    s.shutDown();
    return false;
  }
  // With the logical size set, the renderer scales canvas units to the window's pixels and reports
  // mouse positions back in canvas units.
  if (SDL_RenderSetLogicalSize(s.renderer, kInstallerCanvasWidth, kInstallerCanvasHeight) != 0) {
    error = SDL_GetError();
    s.shutDown();
    return false;
  }
  // A controller drives the form as the keyboard does.
  s.controllers.open();
  // Drawn once here so the window shows the form before the flow's first call.
  s.draw(true);
  return true;
}

// On failure the unique_ptr destroys the half-opened window, whose destructor finds nothing left
// to release.
std::unique_ptr<InstallerUi> openInstallerWindow(std::string& error) {
  auto window = std::make_unique<InstallerWindow>();
  if (!window->open(error)) return nullptr;
  return window;
}

// ---------------------------------------------------------------------------------------------
// The InstallerUi operations

bool InstallerWindow::chooseInstall(const PathPicker& pickDiscImage, const PathPicker& pickFolder,
                                    std::string& discImage, std::string& installFolder) {
  Impl& s = *impl_;
  // The paths stay in Impl between calls, so returning here after askBackToSetup shows the form
  // again with the earlier choices filled in.
  s.busy = false;
  s.percent = 0;
  s.status = "Choose your disc image and where to install";
  s.draw(true);

  for (;;) {
    SDL_Event event;
    // Waits at most one frame, so the loop still reaches the redraw below when no events come.
    const bool got = SDL_WaitEventTimeout(&event, static_cast<int>(kFrameMilliseconds)) != 0;
    if (got) {
      s.trackMouse(event);
      if (event.type == SDL_QUIT ||
          (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        // Closing the window cancels the form: the flow gets false and stops.
        return false;
      }
      s.controllers.follow(event);
      // A click presses the button under the pointer; the keyboard and a controller press the
      // focused one, and move the focus.
      int pressed = -1;
      // The release of the left button is what presses; positions are already in canvas units.
      if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) {
        const int x = event.button.x;
        const int y = event.button.y;
        if (inside(kDiscBrowse, x, y)) pressed = kFocusDiscBrowse;
        else if (inside(kFolderBrowse, x, y)) pressed = kFocusFolderBrowse;
        else if (inside(kInstallButton, x, y)) pressed = kFocusInstall;
      }
      const FocusInput input = focusInputOf(event);
      // Wraps around: from the first button, a step of -1 gives (0 - 1 + 3) % 3 = 2, the Install
      // button.
      if (input.moves) s.focus = (s.focus + input.step + kFocusCount) % kFocusCount;
      if (input.presses) pressed = s.focus;
      // A click also moves the focus to the button that was clicked.
      if (pressed >= 0) s.focus = pressed;
      if (pressed == kFocusDiscBrowse) {
        // A missing picker, or a cancelled one (empty text), keeps the earlier disc image.
        const std::string picked = pickDiscImage ? pickDiscImage() : std::string();
        if (!picked.empty()) {
          s.discImage = picked;
          // Focus goes on to whichever button is still needed next.
          s.focus = s.installFolder.empty() ? kFocusFolderBrowse : kFocusInstall;
        }
      } else if (pressed == kFocusFolderBrowse) {
        const std::string picked = pickFolder ? pickFolder() : std::string();
        if (!picked.empty()) {
          std::filesystem::path folder;
          std::string refusal;
          std::string folderText;
          // The picked folder is kept only when both checks pass; otherwise the refusal replaces
          // the status and the earlier folder stays.
          if (resolveInstallFolder(pathFromText(picked), folder, refusal) &&
              exactPathText(folder, folderText, refusal)) {
            s.installFolder = folderText;
            if (!s.discImage.empty()) s.focus = kFocusInstall;
          } else {
            s.status = refusal;
          }
        }
      } else if (pressed == kFocusInstall) {
        if (!s.discImage.empty() && !s.installFolder.empty()) {
          // The form is drawn as busy with "Preparing..." before returning, so the window shows
          // the change before the install work starts.
          s.busy = true;
          s.status = "Preparing...";
          discImage = s.discImage;
          installFolder = s.installFolder;
          s.draw(true);
          return true;
        }
        s.status = "Choose a disc image and a folder first";
      }
      // A focus move is drawn at once; other changes wait for the frame redraw below.
      if (input.moves) s.draw(true);
    }
    // Redrawn at least once a frame, which also updates the hover highlight.
    if (!s.drawnWithin(kFrameMilliseconds)) s.draw(true);
  }
}

// Called by the install flow from inside its work; events are polled without waiting so progress
// never blocks.
void InstallerWindow::progress(int percent, const std::string& detail, const std::string& stage) {
  Impl& s = *impl_;
  s.busy = true;
  s.percent = percent;
  s.status = installerProgressStatus(percent, detail, stage);
  // The window must keep answering the system while the install runs. Nothing in it can be used
  // now except its close, which asks the work to stop (it cleans up and the flow reports it).
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    s.trackMouse(event);
    if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
      // The window stays open; the interrupt is only a request, which the running work picks up.
      requestInterrupt();
    }
  }
  // Drawing at most once a frame keeps frequent progress calls from slowing the install.
  if (!s.drawnWithin(kFrameMilliseconds)) s.draw(true);
}

void InstallerWindow::showError(const std::string& message) { impl_->reportFailure(message, false); }

bool InstallerWindow::askBackToSetup(const std::string& message) { return impl_->reportFailure(message, true); }

// busy is left as progress set it, so after an install the track is drawn full at 100 percent.
void InstallerWindow::showComplete(const std::string& installFolder, bool launcherOpensNext) {
  Impl& s = *impl_;
  s.percent = 100;
  s.status = "Installation complete";
  s.draw(true);
  const std::string message = installerCompletionMessage(installFolder, note, launcherOpensNext);
  // No tick boxes in a simple message box: no shortcuts are made from this window.
  shortcutsAccepted = false;
  s.messageBox(SDL_MESSAGEBOX_INFORMATION, "Installation complete", message);
}

void InstallerWindow::setNote(const std::string& text) { note = text; }

// ---------------------------------------------------------------------------------------------
// Test access

const std::string& InstallerWindow::statusText() const { return impl_->status; }

SDL_Window* InstallerWindow::sdlWindow() const { return impl_->window; }

// Fails when the renderer is missing, which covers a window that was never opened or failed to
// open.
bool InstallerWindow::capture(DecodedImage& image, std::string& error) {
  Impl& s = *impl_;
  if (s.renderer == nullptr) return fail(error, "The installer window is not open.");
  // Drawn without presenting, so the read-back sees this frame's drawing.
  s.draw(false);
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(s.renderer, &width, &height) != 0) {
    error = SDL_GetError();
    return false;
  }
  // Read the whole output: the logical size's viewport would otherwise clip the rectangle.
  SDL_RenderSetLogicalSize(s.renderer, 0, 0);
  image.width = width;
  image.height = height;
  // Four bytes per RGBA pixel, with a pitch of width * 4 bytes.
  image.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  const int result =
      SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(), width * 4);
  // The logical size is restored before the result is checked, so a failed read leaves the canvas
  // mapping as it was.
  SDL_RenderSetLogicalSize(s.renderer, kInstallerCanvasWidth, kInstallerCanvasHeight);
  if (result != 0) {
    error = SDL_GetError();
    return false;
  }
  // Presented only after reading, once the pixels are copied.
  SDL_RenderPresent(s.renderer);
  return true;
}

}  // namespace tovrik::launcher
