// Keyboard and controller input beside ImGui's backend: what the hub is asked to do, which
// events ImGui must not see, and the controllers opened as they come and go (SDL's virtual
// joysticks stand in for real ones).

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "imgui.h"
#include "support/environment_guard.h"
#include "ui/game_controllers.h"
#include "ui/navigation_input.h"

namespace tovrik::launcher {
namespace {

// Builds a bare key press or release. Every other field stays zeroed, so only the type, key and
// modifiers reach handleEvent.
SDL_Event keyEvent(SDL_Keycode key, bool down, Uint16 modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.keysym.sym = key;
  event.key.keysym.mod = modifiers;
  return event;
}

// Builds a bare controller button event the same way, leaving which as 0.
SDL_Event padEvent(SDL_GameControllerButton button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  event.cbutton.button = static_cast<Uint8>(button);
  return event;
}

TEST(NavigationInput, TurnsKeysAndButtonsIntoTheHubsCommands) {
  struct Case {
    const char* name;
    SDL_Event event;
    bool editingText;
    bool back;
    int tabStep;
    bool forImGui;  // whether ImGui may see the event
  };
  // Each case runs on a fresh NavigationInput. Escape and B ask for back, and the shoulders or
  // Ctrl+Tab step between tabs, but only on a press. While a text field is being edited, Escape, B
  // and Tab belong to the field. A Tab press outside a field and any Ctrl+Tab press return false,
  // so ImGui never sees them, while releases pass through.
  const Case cases[] = {
      {"Escape", keyEvent(SDLK_ESCAPE, true), false, true, 0, true},
      {"Escape in a text field is the field's", keyEvent(SDLK_ESCAPE, true), true, false, 0, true},
      {"B", padEvent(SDL_CONTROLLER_BUTTON_B, true), false, true, 0, true},
      {"B in a text field", padEvent(SDL_CONTROLLER_BUTTON_B, true), true, false, 0, true},
      {"B released", padEvent(SDL_CONTROLLER_BUTTON_B, false), false, false, 0, true},
      {"right shoulder", padEvent(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true), false, false, 1, true},
      {"left shoulder", padEvent(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true), false, false, -1, true},
      {"Ctrl+Tab, kept from ImGui's window switcher", keyEvent(SDLK_TAB, true, KMOD_LCTRL), false, false, 1, false},
      {"Ctrl+Shift+Tab", keyEvent(SDLK_TAB, true, KMOD_RCTRL | KMOD_LSHIFT), false, false, -1, false},
      {"Ctrl+Tab released", keyEvent(SDLK_TAB, false, KMOD_LCTRL), false, false, 0, true},
      {"Tab, kept from ImGui's jump between text fields", keyEvent(SDLK_TAB, true), false, false, 0, false},
      {"Tab in a text field is the field's", keyEvent(SDLK_TAB, true), true, false, 0, true},
      {"Tab released", keyEvent(SDLK_TAB, false), false, false, 0, true},
      {"A", padEvent(SDL_CONTROLLER_BUTTON_A, true), false, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavigationInput input;
    // handleEvent's return says whether to pass the event on to ImGui; commands collect until
    // takeCommands empties them.
    EXPECT_EQ(input.handleEvent(c.event, c.editingText), c.forImGui);
    const NavigationCommands commands = input.takeCommands();
    EXPECT_EQ(commands.back, c.back);
    EXPECT_EQ(commands.tabStep, c.tabStep);
    // Taken once: the next frame starts without them.
    const NavigationCommands again = input.takeCommands();
    EXPECT_FALSE(again.back);
    EXPECT_EQ(again.tabStep, 0);
  }
}

// Tab and Shift+Tab reach ImGui's navigation as Down and Up; the latest press says whether a
// controller is in use (the in-window file chooser follows it).
TEST(NavigationInput, TabMovesLikeDownAndUpAndTheLatestPressNamesTheController) {
  // A real ImGui context is needed because feedImGui writes into io.NavInputs. The one
  // NavigationInput is kept across cases, so the controller flag carries from each case to the
  // next.
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  NavigationInput input;
  struct Case {
    const char* name;
    SDL_Event event;
    ImGuiNavInput moved;  // ImGuiNavInput_COUNT: none
    bool controller;
  };
  const Case cases[] = {
      {"Tab", keyEvent(SDLK_TAB, true), ImGuiNavInput_KeyDown_, false},
      {"Shift+Tab", keyEvent(SDLK_TAB, true, KMOD_LSHIFT), ImGuiNavInput_KeyUp_, false},
      {"A", padEvent(SDL_CONTROLLER_BUTTON_A, true), ImGuiNavInput_COUNT, true},
      {"A released, still the controller", padEvent(SDL_CONTROLLER_BUTTON_A, false), ImGuiNavInput_COUNT, true},
      {"Enter", keyEvent(SDLK_RETURN, true), ImGuiNavInput_COUNT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input.handleEvent(c.event, false);
    // NavInputs is cleared before each feed, so the checks see only what this feed wrote.
    for (float& value : io.NavInputs) value = 0;
    input.feedImGui();
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_KeyDown_], c.moved == ImGuiNavInput_KeyDown_ ? 1.0f : 0.0f);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_KeyUp_], c.moved == ImGuiNavInput_KeyUp_ ? 1.0f : 0.0f);
    // A button release still counts as controller use; only a keyboard press, Enter here, switches
    // back.
    EXPECT_EQ(input.controllerInUse(), c.controller);
  }
  // A move is fed once: the next frame has none.
  input.handleEvent(keyEvent(SDLK_TAB, true), false);
  // The first feed uses up the pending Tab; after clearing, a second feed must write nothing.
  input.feedImGui();
  for (float& value : io.NavInputs) value = 0;
  input.feedImGui();
  EXPECT_EQ(io.NavInputs[ImGuiNavInput_KeyDown_], 0.0f);
  ImGui::DestroyContext(context);
}

TEST(GameControllers, OpensControllersAsTheyArePluggedInAndClosesRemovedOnes) {
  // The dummy video driver lets SDL start without a display. Only the events subsystem is
  // initialised before GameControllers opens.
  testing::EnvironmentGuard environment{{"SDL_VIDEODRIVER", "dummy"}};
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  GameControllers controllers;
  controllers.open();

  // Attaches a virtual game controller with 6 axes, every standard button and no hats. The
  // returned device index, not an instance ID, is what SDL_CONTROLLERDEVICEADDED carries.
  const int present = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(present, 0) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(present)) << "SDL gives no mapping to its virtual controllers here";
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(present);
  // Attaching alone opens nothing: no controller exists for this instance until follow handles the
  // added event.
  EXPECT_EQ(SDL_GameControllerFromInstanceID(instance), nullptr);

  // SDL announces the new controller; following that opens it, once however often it is said.
  SDL_Event added{};
  added.type = SDL_CONTROLLERDEVICEADDED;
  added.cdevice.which = present;
  // Both calls report the device event as handled.
  EXPECT_TRUE(controllers.follow(added));
  EXPECT_TRUE(controllers.follow(added));
  SDL_GameController* opened = SDL_GameControllerFromInstanceID(instance);
  ASSERT_NE(opened, nullptr);

  // Its buttons now arrive as controller events.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Joystick* joystick = SDL_GameControllerGetJoystick(opened);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED), 0) << SDL_GetError();
  SDL_GameControllerUpdate();
  bool pressed = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) pressed = pressed || (event.type == SDL_CONTROLLERBUTTONDOWN && event.cbutton.which == instance);
  EXPECT_TRUE(pressed);

  // Removed: closed.
  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  removed.cdevice.which = instance;
  // The virtual device is detached before the removed event is followed. That event carries the
  // instance ID, unlike the added event's device index.
  SDL_JoystickDetachVirtual(present);
  EXPECT_TRUE(controllers.follow(removed));
  EXPECT_EQ(SDL_GameControllerFromInstanceID(instance), nullptr);

  SDL_Event other{};
  other.type = SDL_KEYDOWN;
  // An event that isn't a controller device event is not handled, and follow returns false.
  EXPECT_FALSE(controllers.follow(other));
  // close comes before SDL_QuitSubSystem, undoing the setup in reverse order.
  controllers.close();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace tovrik::launcher
