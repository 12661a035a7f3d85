// The hub's view state, shared by the files that draw the hub's parts. Private to src/ui.
#pragma once

#include "ui/artwork.h"
#include "ui/hub_window.h"
#include "ui/texture.h"
#include "ui/window_shell.h"

namespace tovrik::launcher {

struct HubState {
  HubState() = default;
  ~HubState() { deleteTexture(banner); }  // the artwork deletes its own textures
  HubState(const HubState&) = delete;
  HubState& operator=(const HubState&) = delete;

  // links
  const HubConfig* config = nullptr;
  HubResult* result = nullptr;
  bool resultReady = false;

  // look
  Fonts fonts;
  Texture banner;
  GameArtwork artwork;
  float scale = 1.0f;
};

}  // namespace tovrik::launcher
