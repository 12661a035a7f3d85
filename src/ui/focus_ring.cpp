#include "ui/focus_ring.h"

#include <algorithm>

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

namespace {

// A region to enter at the start of the next frame. ImGui looks for a region's first item while
// the region's items are drawn, and forgets an unanswered search as the next frame starts: a
// region already drawn this frame would never answer, and the focus would be lost.
ImGuiID pendingRegion = 0;

}  // namespace

void enterPendingRegion() {
  ImGuiContext& g = *GImGui;
  const ImGuiID id = pendingRegion;
  pendingRegion = 0;
  if (id == 0) return;
  ImGuiWindow* window = ImGui::FindWindowByID(id);
  if (window == nullptr || !window->WasActive) return;
  ImGui::FocusWindow(window);
  ImGui::NavInitWindow(window, false);
  g.NavDisableHighlight = false;
}

void enterRegionReachedByMove() {
  ImGuiContext& g = *GImGui;
  const ImGuiID id = g.NavJustMovedToId;
  if (id == 0 || g.NavWindow != g.CurrentWindow) return;
  for (ImGuiWindow* window : g.Windows) {
    if (window->ChildId != id || window->ParentWindow != g.CurrentWindow || !window->WasActive) continue;
    if ((window->Flags & ImGuiWindowFlags_ChildWindow) == 0) continue;
    pendingRegion = window->ID;
    return;
  }
}

namespace {
// The frame's fallback: the item and the window it was drawn in.
ImGuiID fallbackId = 0;
ImGuiWindow* fallbackWindow = nullptr;
}  // namespace

void offerFocusFallback() {
  const ImGuiContext& g = *GImGui;
  if (g.LastItemData.ID == 0 || (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0) return;
  fallbackId = g.LastItemData.ID;
  fallbackWindow = g.CurrentWindow;
}

ImGuiWindow* currentRegion() { return GImGui->CurrentWindow; }

void scrollFocusedRegion(ImGuiWindow* region, float step) {
  ImGuiContext& g = *GImGui;
  if (region == nullptr || !g.NavMoveSubmitted || g.NavId != region->ChildId) return;
  const float scroll = region->Scroll.y;
  if (g.NavMoveDir == ImGuiDir_Down && scroll < region->ScrollMax.y) {
    ImGui::SetScrollY(region, std::min(scroll + step, region->ScrollMax.y));
  } else if (g.NavMoveDir == ImGuiDir_Up && scroll > 0) {
    ImGui::SetScrollY(region, std::max(scroll - step, 0.0f));
  } else {
    return;
  }
  ImGui::NavMoveRequestCancel();
}

void leaveRegionWhenNothingFurther() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* region = g.NavWindow;
  if (!g.NavMoveSubmitted || g.NavMoveForwardToNextFrame || region == nullptr) return;
  if ((region->Flags & ImGuiWindowFlags_ChildWindow) == 0 || (region->Flags & ImGuiWindowFlags_Popup) != 0) return;
  if (g.NavMoveResultLocal.ID != 0 || g.NavMoveResultLocalVisible.ID != 0 || g.NavMoveResultOther.ID != 0) return;
  ImGuiWindow* parent = region->ParentWindow;
  if (parent == nullptr || region->ChildId == 0 || !parent->Active) return;
  // The move goes on from the region's place among its window's items.
  const ImGuiDir direction = g.NavMoveDir;
  const ImGuiDir clip = g.NavMoveClipDir;
  const ImGuiNavMoveFlags flags = g.NavMoveFlags;
  const ImGuiScrollFlags scroll = g.NavMoveScrollFlags;
  const bool shown = !g.NavDisableHighlight;
  g.NavWindow = parent;
  ImGui::SetNavID(region->ChildId, ImGuiNavLayer_Main, 0, ImGui::WindowRectAbsToRel(parent, region->Rect()));
  ImGui::NavMoveRequestForward(direction, clip, flags, scroll);
  g.NavDisableHighlight = !shown;
}

void keepFocusAlive() {
  ImGuiContext& g = *GImGui;
  const ImGuiID id = fallbackId;
  ImGuiWindow* window = fallbackWindow;
  fallbackId = 0;
  fallbackWindow = nullptr;
  if (id == 0 || window == nullptr || !window->Active) return;
  if (g.ActiveId != 0 || g.NavInitRequest || g.NavInitResultId != 0 || g.NavMoveSubmitted || g.OpenPopupStack.Size > 0 ||
      pendingRegion != 0) {
    return;
  }
  if (g.NavId != 0 && g.NavIdIsAlive && g.NavWindow != nullptr && g.NavWindow->Active) return;
  // SetFocusID hides the ring unless ImGui's own navigation moved; it stays as the player saw it,
  // and shows while keys or a controller are in use.
  const bool shown = !g.NavDisableHighlight || g.NavDisableMouseHover;
  ImGui::FocusWindow(window);
  ImGui::SetFocusID(id, window);
  g.NavDisableHighlight = !shown;
}

void focusLastItem(bool show) {
  ImGuiContext& g = *GImGui;
  if (g.LastItemData.ID == 0) return;
  ImGui::SetFocusID(g.LastItemData.ID, g.CurrentWindow);
  if (show) g.NavDisableHighlight = false;
}

}  // namespace tovrik::launcher
