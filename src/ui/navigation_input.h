// Keyboard and game-controller input of the launcher's window, beside what ImGui's SDL2 backend
// already does with them: it opens every game controller (and those plugged in later), feeds the
// buttons of all of them to ImGui's navigation (the backend itself reads only the first one),
// makes Enter press the focused item as A and Space do, Tab and Shift+Tab move as Down and Up, and
// turns Escape or B into "back" and the
// shoulder buttons or Ctrl+Tab into tab steps for the hub. It also starts SDL's text input (the
// on-screen keyboard where the system has one) only while a text field is being edited.
//
// Private to src/ui; the window shell owns one.
#pragma once

#include <SDL.h>

#include <array>

#include "ui/game_controllers.h"
#include "ui/scripted_presses.h"

namespace tovrik::launcher {

// What the hub is asked to do this frame besides ImGui's own navigation.
struct NavigationCommands {
  bool back = false;  // Escape or B: close the box or panel that is open
  int tabStep = 0;    // -1 or +1: the previous or next tab (shoulder buttons, Ctrl+Tab)
};

class NavigationInput {
 public:
  NavigationInput() = default;
  NavigationInput(const NavigationInput&) = delete;
  NavigationInput& operator=(const NavigationInput&) = delete;
  ~NavigationInput() = default;

  // Starts SDL's game-controller subsystem (when it can) and opens the controllers present.
  void open();
  // Closes the controllers and the subsystem.
  void close();

  // Looks at one event before ImGui does. False when ImGui must not see it (Ctrl+Tab, which
  // ImGui would take for switching between its own windows).
  bool handleEvent(const SDL_Event& event, bool editingText);

  // After the backend's NewFrame and before ImGui's: adds the buttons of every controller and
  // Enter to ImGui's navigation inputs.
  void feedImGui();

  // The frame's back and tab-step requests; taking them clears them.
  NavigationCommands takeCommands();

  // Whether the latest button, key or mouse press came from a game controller.
  bool controllerInUse() const { return controllerInUse_; }

  // After the frame: starts or stops SDL's text input as ImGui wants it.
  void followTextInput();

  // Pushes the events of one scripted input into SDL's queue, addressed to `window`.
  static void pushScripted(const ScriptedInput& input, SDL_Window* window);

 private:
  void button(Uint8 button, bool down);

  GameControllers controllers_;
  // Buttons held (from events) and pressed since the last frame, so that a press and its release
  // between two frames still count once.
  std::array<bool, SDL_CONTROLLER_BUTTON_MAX> held_{};
  std::array<bool, SDL_CONTROLLER_BUTTON_MAX> pressed_{};
  bool editingText_ = false;  // a text field has the keyboard: Escape and B are its own
  bool enterHeld_ = false;
  bool enterPressed_ = false;
  int tabMove_ = 0;
  bool controllerInUse_ = false;  // +1 Tab, -1 Shift+Tab since the last frame
  NavigationCommands commands_;
  bool textInputOn_ = true;  // SDL starts it with the video subsystem on desktops
};

}  // namespace tovrik::launcher
