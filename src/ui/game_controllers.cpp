/*
 * Keeps the connected game controllers open so that SDL delivers their events: open() starts the
 * game-controller subsystem and opens each device SDL reports as a game controller, follow() opens
 * or closes one as device events arrive, and close() releases them all and quits the subsystem.
 * Open controllers live in open_, matched by joystick instance ID so that no device is opened
 * twice.
 */
#include "ui/game_controllers.h"
#include "ui/sdl_start.h"

#include <algorithm>

namespace tovrik::launcher {
namespace {

// The instance ID names a device for as long as it stays connected, unlike a device index, so it
// is what the open list is matched by.
SDL_JoystickID instanceOf(SDL_GameController* controller) {
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

}  // namespace

void GameControllers::open() {
  // While starting fails, started_ stays false; openDevice then does nothing, and a later open()
  // tries to start again.
  if (!started_) started_ = startSdlSubsystems(SDL_INIT_GAMECONTROLLER);
  if (!started_) return;
  // SDL also reports these as added devices; openDevice skips the ones already open.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) openDevice(i);
}

void GameControllers::close() {
  for (SDL_GameController* controller : open_) SDL_GameControllerClose(controller);
  open_.clear();
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

bool GameControllers::follow(const SDL_Event& event) {
  // An added event carries a device index and a removed one a joystick instance ID, hence the two
  // different lookups.
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    openDevice(event.cdevice.which);
    return true;
  }
  if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
    closeInstance(event.cdevice.which);
    return true;
  }
  return false;
}

void GameControllers::openDevice(int deviceIndex) {
  if (!started_ || !SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (std::any_of(open_.begin(), open_.end(), [instance](SDL_GameController* c) { return instanceOf(c) == instance; }))
    return;
  if (SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex)) open_.push_back(controller);
}

void GameControllers::closeInstance(SDL_JoystickID instance) {
  const auto match =
      std::find_if(open_.begin(), open_.end(), [instance](SDL_GameController* c) { return instanceOf(c) == instance; });
  if (match == open_.end()) return;
  SDL_GameControllerClose(*match);
  open_.erase(match);
}

}  // namespace tovrik::launcher
