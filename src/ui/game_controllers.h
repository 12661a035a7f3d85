// The game controllers a window listens to: SDL sends controller events only for controllers that
// are open, so every one present is opened, those plugged in later too, and removed ones are
// closed. Private to src/ui.
#pragma once

#include <SDL.h>

#include <vector>

namespace tovrik::launcher {

class GameControllers {
 public:
  GameControllers() = default;
  GameControllers(const GameControllers&) = delete;
  GameControllers& operator=(const GameControllers&) = delete;
  ~GameControllers() { close(); }

  // Starts SDL's game-controller subsystem (when it can) and opens the controllers present.
  void open();
  // Closes the controllers and the subsystem.
  void close();

  // Opens or closes a controller as a device event says; true when the event was one of those.
  bool follow(const SDL_Event& event);

 private:
  void openDevice(int deviceIndex);
  void closeInstance(SDL_JoystickID instance);

  bool started_ = false;
  std::vector<SDL_GameController*> open_;
};

}  // namespace tovrik::launcher
