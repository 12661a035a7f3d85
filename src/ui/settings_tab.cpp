#include "ui/hub_tabs.h"

#include "ui/hub_state.h"

namespace tovrik::launcher {

void drawSettingsTab(HubState& hub, ImVec2 display, float top) {
  // This version has no settings tab yet; it says so rather than show controls that do nothing.
  drawTabNotice(hub, display, top, "This tab comes in a later version.");
}

}  // namespace tovrik::launcher
