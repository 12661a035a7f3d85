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

// The text shortened at its start (behind "...") to fit `maxWidth` units in the font at `size`.
std::string fitText(ImFont* font, float size, const std::string& text, float maxWidth);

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
