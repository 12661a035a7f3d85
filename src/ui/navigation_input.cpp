#include "ui/navigation_input.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "imgui.h"

namespace tovrik::launcher {
namespace {

// The scripted names as SDL's key codes and controller buttons.
struct ScriptKey {
  const char* name;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  Uint16 modifiers;
};

constexpr ScriptKey kScriptKeys[] = {
    {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE},
    {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE},
    {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE},
    {"tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE},
    {"shift+tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT},
    {"up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE},
    {"down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE},
    {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE},
    {"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE},
    {"ctrl+tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LCTRL},
    {"ctrl+shift+tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LCTRL | KMOD_LSHIFT},
};

struct ScriptButton {
  const char* name;
  SDL_GameControllerButton button;
};

constexpr ScriptButton kScriptButtons[] = {
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"x", SDL_CONTROLLER_BUTTON_X},
    {"y", SDL_CONTROLLER_BUTTON_Y},
    {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"lb", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"rb", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"dpup", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"dpdown", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"dpleft", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"dpright", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

// A scripted controller's instance id: no real device has it.
constexpr SDL_JoystickID kScriptedController = -2;

bool isEnter(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

}  // namespace

void NavigationInput::open() { controllers_.open(); }

void NavigationInput::close() { controllers_.close(); }

void NavigationInput::button(Uint8 which, bool down) {
  if (which >= SDL_CONTROLLER_BUTTON_MAX) return;
  held_[which] = down;
  if (!down) return;
  pressed_[which] = true;
  if (which == SDL_CONTROLLER_BUTTON_B && !editingText_) commands_.back = true;
  if (which == SDL_CONTROLLER_BUTTON_LEFTSHOULDER) commands_.tabStep = -1;
  if (which == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) commands_.tabStep = 1;
}

bool NavigationInput::handleEvent(const SDL_Event& event, bool editingText) {
  editingText_ = editingText;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      controllers_.follow(event);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      controllers_.follow(event);
      // A button held on the removed controller must not stay down.
      held_.fill(false);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (event.type == SDL_CONTROLLERBUTTONDOWN) controllerInUse_ = true;
      button(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_MOUSEBUTTONDOWN:
      controllerInUse_ = false;
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      const SDL_Keycode key = event.key.keysym.sym;
      if (down) controllerInUse_ = false;
      if (key == SDLK_TAB && (event.key.keysym.mod & KMOD_CTRL) != 0) {
        if (down) commands_.tabStep = (event.key.keysym.mod & KMOD_SHIFT) != 0 ? -1 : 1;
        return !down;  // the release clears ImGui's Tab, which never went down
      }
      // Tab and Shift+Tab move the focus as Down and Up do. ImGui's own Tab would only jump
      // between text fields; inside one it still does.
      if (key == SDLK_TAB && !editingText) {
        if (down) tabMove_ = (event.key.keysym.mod & KMOD_SHIFT) != 0 ? -1 : 1;
        return !down;
      }
      if (isEnter(key)) {
        enterHeld_ = down && !editingText;
        if (enterHeld_ && event.key.repeat == 0) enterPressed_ = true;
      }
      if (key == SDLK_ESCAPE && down && event.key.repeat == 0 && !editingText) commands_.back = true;
      return true;
    }
    default:
      return true;
  }
}

void NavigationInput::feedImGui() {
  ImGuiIO& io = ImGui::GetIO();
  const auto down = [this](SDL_GameControllerButton b) { return held_[b] || pressed_[b]; };
  const auto add = [&io](ImGuiNavInput input, bool on) {
    if (on) io.NavInputs[input] = 1.0f;
  };
  bool anyPad = false;
  for (size_t i = 0; i < held_.size(); ++i) anyPad = anyPad || held_[i] || pressed_[i];
  add(ImGuiNavInput_Activate, down(SDL_CONTROLLER_BUTTON_A) || enterHeld_ || enterPressed_);
  // ImGui starts editing a text field on its Input, not on a controller's Activate: A edits the
  // focused field as Enter does.
  add(ImGuiNavInput_Input, down(SDL_CONTROLLER_BUTTON_A));
  add(ImGuiNavInput_Cancel, down(SDL_CONTROLLER_BUTTON_B));
  add(ImGuiNavInput_DpadLeft, down(SDL_CONTROLLER_BUTTON_DPAD_LEFT));
  add(ImGuiNavInput_DpadRight, down(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
  add(ImGuiNavInput_DpadUp, down(SDL_CONTROLLER_BUTTON_DPAD_UP));
  add(ImGuiNavInput_DpadDown, down(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
  add(ImGuiNavInput_KeyDown_, tabMove_ > 0);
  add(ImGuiNavInput_KeyUp_, tabMove_ < 0);
  tabMove_ = 0;
  // X would open ImGui's own window switcher and the shoulders move through it; the launcher's
  // windows are fixed, and the shoulders switch the hub's tabs instead.
  io.NavInputs[ImGuiNavInput_Menu] = 0;
  io.NavInputs[ImGuiNavInput_FocusPrev] = 0;
  io.NavInputs[ImGuiNavInput_FocusNext] = 0;
  // ImGui takes directions from a pad only while the backend says there is one; the first
  // controller is the backend's own, the others (and scripted presses) are added here.
  if (anyPad) io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
  pressed_.fill(false);
  enterPressed_ = false;
}

NavigationCommands NavigationInput::takeCommands() {
  const NavigationCommands taken = commands_;
  commands_ = {};
  return taken;
}

void NavigationInput::followTextInput() {
  const bool wanted = ImGui::GetIO().WantTextInput;
  if (wanted == textInputOn_) return;
  textInputOn_ = wanted;
  if (wanted) SDL_StartTextInput();
  else SDL_StopTextInput();
}

void NavigationInput::pushScripted(const ScriptedInput& input, SDL_Window* window) {
  SDL_Event event{};
  const std::string& name = input.press.name;
  switch (input.press.kind) {
    case ScriptedPress::Kind::Key:
      for (const ScriptKey& key : kScriptKeys) {
        if (name != key.name) continue;
        event.type = input.down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(window);
        event.key.state = input.down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key.scancode;
        event.key.keysym.sym = key.keycode;
        event.key.keysym.mod = key.modifiers;
        // ImGui's backend reads the modifiers from SDL's state, not from the event.
        SDL_SetModState(input.down ? static_cast<SDL_Keymod>(key.modifiers) : KMOD_NONE);
        SDL_PushEvent(&event);
      }
      break;
    case ScriptedPress::Kind::Pad:
      for (const ScriptButton& button : kScriptButtons) {
        if (name != button.name) continue;
        event.type = input.down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        event.cbutton.which = kScriptedController;
        event.cbutton.button = static_cast<Uint8>(button.button);
        event.cbutton.state = input.down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
      }
      break;
    case ScriptedPress::Kind::Close:
      event.type = SDL_WINDOWEVENT;
      event.window.windowID = SDL_GetWindowID(window);
      event.window.event = SDL_WINDOWEVENT_CLOSE;
      SDL_PushEvent(&event);
      break;
    case ScriptedPress::Kind::Wait:
      break;
  }
}

}  // namespace tovrik::launcher
