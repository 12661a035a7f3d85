// The focus ring of keyboard and game-controller navigation: which item has the focus, and the
// ring drawn around the launcher's hand-drawn items (pills, the game card, links) so that a
// player without a mouse sees where a press goes. ImGui's own widgets (tick boxes, radio buttons,
// text fields) get ImGui's navigation highlight in the same colour. Private to src/ui.
#pragma once

#include "imgui.h"

struct ImGuiWindow;

namespace tovrik::launcher {

// The ring's colour: the palette's cream, which stands out from the orange borders the items
// carry themselves and from every green fill.
ImU32 focusRingColour();

// Whether the item drawn last has the navigation focus and the focus is shown (it is hidden
// after the mouse is used, until a key or button navigates again).
bool lastItemShowsFocus();

// The ring around a rectangle of units with the given corner rounding: a dark gap, then the ring.
void drawFocusRing(ImDrawList* list, ImVec2 min, ImVec2 max, float rounding);

// A scrolling region of the current window (a tab's child region) that the focus has just moved
// onto is entered, its first item (or the one focused last time) taking the focus: the player
// moves into it as into any other part of the screen. Escape or B leaves it again. The entry
// happens in enterPendingRegion(), which each frame calls before drawing anything.
void enterRegionReachedByMove();
void enterPendingRegion();

// A move out of a region (a tab's child region) that finds nothing further inside it goes on from
// the region's place among the window's items: Down from a page's last row reaches the buttons
// under it, Left from a page its page list. Call at the end of the frame, when every item was
// drawn.
void leaveRegionWhenNothingFurther();

// A text region without items of its own (a long message that scrolls): while it has the focus,
// Up and Down scroll it by `step` units, and only move the focus on once it shows its top or its
// end. Call right after its EndChild, with the region's window (from currentRegion() inside it).
void scrollFocusedRegion(ImGuiWindow* region, float step);

// The window being drawn (inside BeginChild: the child region).
ImGuiWindow* currentRegion();

// The focus never gets lost: each frame the screen names, with offerFocusFallback() after drawing
// it, the item that takes the focus when nothing else has it (the chosen tab, a box's default
// button; the last offer of the frame counts). keepFocusAlive(), at the end of the frame, gives it
// the focus when the focused item was not drawn this frame (its box closed, its label changed, its
// tab went away) or nothing has the focus, with the ring shown while the player uses keys or a
// controller. Nothing changes while a text field is being edited or a list is open.
void offerFocusFallback();
void keepFocusAlive();

// Gives the item drawn last the navigation focus; `show` makes the ring visible at once (as when
// the hub or a box opens: ImGui acts on A, Enter or Space only while the ring is visible),
// otherwise it shows once the player navigates.
void focusLastItem(bool show);

}  // namespace tovrik::launcher
