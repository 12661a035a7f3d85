// The drawing helpers the hub's screens share: the modal box, the pill button, fitting long texts
// into fields, and a few draw-list shorthands. Private to src/ui; call between ImGui's NewFrame
// and Render.
#pragma once

#include <string>

#include "imgui.h"
#include "ui/texture.h"

namespace tovrik::launcher {

struct HubState;

// Begins the full-screen "##modal" window, dims the screen and draws a box of `box` units centred
// in it; returns the top-left of the box's content. The caller draws the content and calls
// ImGui::End().
ImVec2 modalBox(ImVec2 display, ImVec2 box);

// Dims the whole display, over what was drawn before.
void dimDisplay(ImDrawList* list, ImVec2 display);

// Begins a borderless full-screen ImGui window (no title bar, resize, move, scroll bar, collapse,
// background or saved settings) dimmed over the whole display; returns its draw list. The caller
// ends the window.
ImDrawList* beginDimmedOverlay(const char* name, ImVec2 display);

// The box's frame alone (shadow, fill, rings, border, highlight), for boxes of other colours.
void drawBoxFrame(ImDrawList* list, ImVec2 min, ImVec2 max, ImU32 fillTop, ImU32 fillBottom);

// A rounded button at the cursor position; true when clicked. A disabled button is never hovered
// or clicked.
bool pillButton(const HubState& hub, const char* label, ImVec2 size, bool primary);
bool pillButton(const HubState& hub, const char* label, ImVec2 size, bool primary, bool disabled);

// Where a focused item's help goes: beside it, on the side that has no other control next to it.
// PointerOnly: shown to the mouse alone, for an item in a corner where any side would cover a
// neighbour.
enum class TipSide { Right, Left, PointerOnly };

// The help of the item drawn last, while it is hovered or focused: under the pointer for the
// mouse; for an item focused from the keys or a controller beside it on `side` (the opposite side
// when the display has no room there), so that it covers neither the item nor its neighbours.
void itemTooltip(const char* text, TipSide side);

// The text shortened at its start (behind "...") to fit `maxWidth` units in the font at `size`.
std::string fitText(ImFont* font, float size, const std::string& text, float maxWidth);

// The text with line breaks where it must wrap to fit `maxWidth` units: at blanks only, so that no
// host name or path is broken inside (see wrapTextToWidth).
std::string wrapText(ImFont* font, float size, const std::string& text, float maxWidth);

// Draws `text` wrapped over `maxWidth` units at `at`; returns its height.
float drawWrappedText(ImDrawList* list, ImFont* font, float size, ImVec2 at, ImU32 colour, const std::string& text,
                      float maxWidth);

// ImGui::TextWrapped's counterpart in the current window and font, wrapped over the space left on
// the line: at blanks only.
void textWrappedAtBlanks(const std::string& text);

// Width of a text in a font at a size, without wrapping.
float textWidth(ImFont* font, float size, const std::string& text);

// Text centred on a point.
void centredText(ImDrawList* list, ImFont* font, float size, ImVec2 centre, ImU32 colour, const std::string& text);

// Colours the vertices the list got since `firstVertex` from `top` (at y = top) to `bottom` (at
// y = bottom), alpha included.
void shadeVertical(ImDrawList* list, int firstVertex, float top, float bottom, ImU32 colourTop, ImU32 colourBottom);

ImTextureID textureId(const Texture& texture);

ImU32 rgba(int r, int g, int b, int a);

}  // namespace tovrik::launcher
