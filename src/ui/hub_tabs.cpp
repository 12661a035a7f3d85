/*
 * Draws the single centred orange line, 80 units below the tab row's top, that a hub tab shows in
 * place of its own content.
 */
#include "ui/hub_tabs.h"

#include "ui/hub_state.h"
#include "ui/hub_widgets.h"
#include "ui/style.h"

namespace tovrik::launcher {

void drawTabNotice(HubState& hub, ImVec2 display, float top, const char* text) {
  centredText(ImGui::GetWindowDrawList(), hub.fonts.body, hub.fonts.size(21), ImVec2(display.x / 2, top + 80),
              palette::withAlpha(palette::orange, 1), text);
}

}  // namespace tovrik::launcher
