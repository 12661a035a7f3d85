#include "ui/focus_ring.h"

#include "imgui_internal.h"
#include "ui/style.h"

namespace tovrik::launcher {

ImU32 focusRingColour() { return palette::withAlpha(palette::cream, 1); }

bool lastItemShowsFocus() {
  const ImGuiContext& g = *GImGui;
  const ImGuiID id = g.LastItemData.ID;
  return id != 0 && g.NavId == id && !g.NavDisableHighlight && g.NavWindow == g.CurrentWindow;
}

void drawFocusRing(ImDrawList* list, ImVec2 min, ImVec2 max, float rounding) {
  constexpr float kGap = 3, kRing = 3;
  // The ring lies outside the item, so it may pass the window's own clipping of its padding.
  list->PushClipRectFullScreen();
  list->AddRect(ImVec2(min.x - kGap, min.y - kGap), ImVec2(max.x + kGap, max.y + kGap), IM_COL32(2, 12, 4, 230),
                rounding + kGap, 0, kGap);
  const float out = kGap + kRing / 2 + 1;
  list->AddRect(ImVec2(min.x - out, min.y - out), ImVec2(max.x + out, max.y + out), focusRingColour(), rounding + out,
                0, kRing);
  list->PopClipRect();
}

void enterRegionReachedByMove() {
  ImGuiContext& g = *GImGui;
  const ImGuiID id = g.NavJustMovedToId;
  if (id == 0 || g.NavWindow != g.CurrentWindow) return;
  for (ImGuiWindow* window : g.Windows) {
    if (window->ChildId != id || window->ParentWindow != g.CurrentWindow || !window->WasActive) continue;
    if ((window->Flags & ImGuiWindowFlags_ChildWindow) == 0) continue;
    ImGui::FocusWindow(window);
    ImGui::NavInitWindow(window, false);
    return;
  }
}

void focusLastItem(bool show) {
  ImGuiContext& g = *GImGui;
  if (g.LastItemData.ID == 0) return;
  ImGui::SetFocusID(g.LastItemData.ID, g.CurrentWindow);
  if (show) g.NavDisableHighlight = false;
}

}  // namespace tovrik::launcher
