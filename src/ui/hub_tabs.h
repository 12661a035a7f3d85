// The hub's tabs beyond Games, each drawn from its own file below the tab row at `top`. Private to
// src/ui.
#pragma once

#include "imgui.h"

namespace tovrik::launcher {

struct HubState;

void drawOnlineTab(HubState& hub, ImVec2 display, float top);        // online_tab.cpp
void drawSettingsTab(HubState& hub, ImVec2 display, float top);      // settings_tab.cpp
void drawMoveInstallTab(HubState& hub, ImVec2 display, float top);   // move_install_tab.cpp

// The line a tab shows while it has nothing of its own to draw.
void drawTabNotice(HubState& hub, ImVec2 display, float top, const char* text);  // hub_tabs.cpp

}  // namespace tovrik::launcher
