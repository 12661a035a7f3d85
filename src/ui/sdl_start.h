// Starting SDL's subsystems the launcher's way.
#pragma once

#include <SDL.h>

namespace tovrik::launcher {

// Starts the subsystems without SDL's own Ctrl-C and termination handlers. Those would turn the
// signals into a quit event, which a window that may not close yet (a copy in progress) holds back
// and which work outside the window never sees, so a termination request could leave the launcher
// running. Without them the signals keep their usual effect: the launcher ends, or the long work
// under way cleans up first (InterruptScope) and then ends.
inline bool startSdlSubsystems(Uint32 flags) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(flags) == 0;
}

}  // namespace tovrik::launcher
