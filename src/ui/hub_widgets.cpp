/*
 * Draws the shared pieces of the hub's screens straight into ImGui draw lists: measured and
 * centred text, vertical colour shading, a framed box over a dimmed display, the pill-shaped
 * button and placed tooltips. Most helpers measure with the font's CalcTextSizeA at an explicit
 * size, so callers choose sizes independently of the window's current font. beginDimmedOverlay and
 * modalBox begin an ImGui window that the caller must end. pillButton takes its fonts and button
 * artwork from the HubState it is given. Wrapping and shortening are handed to wrapTextToWidth and
 * fitTextToWidth, with textWidth as the measure.
 */
#include "ui/hub_widgets.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "ui/focus_ring.h"
#include "ui/hub_state.h"
#include "ui/pill_look.h"
#include "ui/style.h"
#include "ui/text_fit.h"

namespace tovrik::launcher {

ImU32 rgba(int r, int g, int b, int a) { return IM_COL32(r, g, b, a); }

// The integer id is widened to intptr_t first, so it is pointer-sized before reinterpret_cast
// turns it into an ImTextureID.
ImTextureID textureId(const Texture& texture) {
  return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture.id));
}

// A wrap width of 0 with FLT_MAX measures one unwrapped run. Only newlines in the text start new
// lines, and x is the widest line.
float textWidth(ImFont* font, float size, const std::string& text) {
  return font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str(), text.c_str() + text.size()).x;
}

void centredText(ImDrawList* list, ImFont* font, float size, ImVec2 centre, ImU32 colour, const std::string& text) {
  // The whole block's height places the first line; e.g. two lines at size 20 give extent.y 40, so
  // drawing starts 20 above the centre.
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str(), text.c_str() + text.size());
  // Each line is centred on its own.
  float y = centre.y - extent.y / 2;
  // The loop runs while start <= size, so the part after the last newline is drawn too. e.g.
  // "ab\ncd" draws "ab" (0 to 2) and then "cd" (3 to 5), and it stops when start becomes 6. An
  // empty text or a trailing newline yields one empty line.
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const char* first = text.c_str() + start;
    const char* last = text.c_str() + end;
    const float width = font->CalcTextSizeA(size, FLT_MAX, 0, first, last).x;
    list->AddText(font, size, ImVec2(centre.x - width / 2, y), colour, first, last);
    // Each line steps down by `size`, the same line height that CalcTextSizeA used for extent.
    y += size;
    start = end + 1;
  }
}

// Nothing new is drawn: vertices already in the list are recoloured, so the caller records
// VtxBuffer.Size before adding the shape. The shape's own colour is replaced.
void shadeVertical(ImDrawList* list, int firstVertex, float top, float bottom, ImU32 colourTop, ImU32 colourBottom) {
  const ImVec4 a = ImGui::ColorConvertU32ToFloat4(colourTop);
  const ImVec4 b = ImGui::ColorConvertU32ToFloat4(colourBottom);
  // The span is at least 1, so a zero or inverted height never divides by zero.
  const float span = std::max(bottom - top, 1.0f);
  for (int i = firstVertex; i < list->VtxBuffer.Size; ++i) {
    ImDrawVert& vertex = list->VtxBuffer[i];
    // t is the vertex's fraction of the way down, clamped to 0..1; e.g. top 100, bottom 300 and a
    // vertex at y 250 give t 0.75, three quarters of the way toward colourBottom.
    const float t = std::clamp((vertex.pos.y - top) / span, 0.0f, 1.0f);
    vertex.col = ImGui::ColorConvertFloat4ToU32(
        ImVec4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t));
  }
}

void drawBoxFrame(ImDrawList* list, ImVec2 min, ImVec2 max, ImU32 fillTop, ImU32 fillBottom) {
  // The shadow is added first so that the fill covers it; it is offset 8 right and 12 down with
  // the fill's rounding of 22.
  list->AddRectFilled(ImVec2(min.x + 8, min.y + 12), ImVec2(max.x + 8, max.y + 12), rgba(0, 0, 0, 110), 22);
  // The count is taken after the shadow, so only the fill's vertices are shaded and the shadow
  // keeps its flat black.
  const int first = list->VtxBuffer.Size;
  list->AddRectFilled(min, max, fillTop, 22);
  shadeVertical(list, first, min.y, max.y, fillTop, fillBottom);
  // The dark ring lies 6 units outside the box, 12 thick. Its rounding of 26 (22 + 6) keeps it
  // concentric with the fill.
  list->AddRect(ImVec2(min.x - 6, min.y - 6), ImVec2(max.x + 6, max.y + 6), rgba(2, 12, 4, 255), 26, 0, 12);
  list->AddRect(min, max, palette::withAlpha(palette::orange, 1), 22, 0, 3);
  // A faint light strip 14 units tall near the top edge, inset 24 on each side.
  list->AddRectFilled(ImVec2(min.x + 24, min.y + 8), ImVec2(max.x - 24, min.y + 22), rgba(255, 255, 255, 22), 8);
}

void dimDisplay(ImDrawList* list, ImVec2 display) {
  // The window's own clip rectangle leaves out its padding; the dimming covers everything.
  list->PushClipRect(ImVec2(0, 0), display, false);
  list->AddRectFilled(ImVec2(0, 0), display, rgba(2, 12, 4, 170));
  // Popping restores the window's clip, so later drawing in the window is clipped as usual.
  list->PopClipRect();
}

ImDrawList* beginDimmedOverlay(const char* name, ImVec2 display) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(display);
  // Begin's return value is ignored; ImGui needs End either way, and the caller supplies it.
  ImGui::Begin(name, nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings);
  ImDrawList* list = ImGui::GetWindowDrawList();
  dimDisplay(list, display);
  return list;
}

ImVec2 modalBox(ImVec2 display, ImVec2 box) {
  ImDrawList* list = beginDimmedOverlay("##modal", display);
  // e.g. display 1280x720 and box 600x400 give min (340,160) and max (940,560); the returned
  // content origin is (374,188) after the 34 and 28 insets.
  const ImVec2 min((display.x - box.x) / 2, (display.y - box.y) / 2);
  const ImVec2 max(min.x + box.x, min.y + box.y);
  drawBoxFrame(list, min, max, rgba(14, 52, 20, 250), rgba(8, 32, 12, 250));
  return ImVec2(min.x + 34, min.y + 28);
}

bool pillButton(const HubState& hub, const char* label, ImVec2 size, bool primary) {
  // The four-argument form is an enabled pill.
  return pillButton(hub, label, size, primary, false);
}

bool pillButton(const HubState& hub, const char* label, ImVec2 size, bool primary, bool disabled) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + size.x, min.y + size.y);
  // Only the button itself is disabled, so ImGui ignores it while the look below is still chosen
  // explicitly.
  if (disabled) ImGui::BeginDisabled();
  // The invisible button gives ImGui's hit-testing, focus and navigation; everything visible is
  // drawn by hand over its rectangle.
  bool clicked = ImGui::InvisibleButton(label, size);
  if (disabled) ImGui::EndDisabled();
  const bool focused = lastItemShowsFocus();
  const bool hovered = !disabled && ImGui::IsItemHovered();
  const bool held = !disabled && ImGui::IsItemActive();
  // The click is forced false, so a disabled pill never reports one whatever ImGui returned.
  if (disabled) clicked = false;
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

  const PillLook& look = pillLook(pillState(primary, hovered, held, disabled));
  const ImVec4 fill = look.fill;

  ImDrawList* list = ImGui::GetWindowDrawList();
  const float rounding = size.y / 2;
  const Texture& texture = hub.artwork.buttonTexture;
  if (texture.id != 0) {
    const ImU32 tint = ImGui::ColorConvertFloat4ToU32(pillTint(fill, hub.artwork.buttonShade));
    // The textured pill is three slices: two end caps cut at kPillEndColumns of the texture's
    // width and a stretched middle. Each cap is at most half the pill, so on a short pill the caps
    // meet without overlapping; e.g. a 40-unit cap on a 60-wide pill becomes 30 with an empty
    // middle.
    const float end = std::min(pillEndWidth(texture, size.y), size.x / 2);
    const float a = kPillEndColumns, b = 1 - kPillEndColumns;
    const ImTextureID id = textureId(texture);
    list->AddImage(id, min, ImVec2(min.x + end, max.y), ImVec2(0, 0), ImVec2(a, 1), tint);
    list->AddImage(id, ImVec2(min.x + end, min.y), ImVec2(max.x - end, max.y), ImVec2(a, 0), ImVec2(b, 1), tint);
    list->AddImage(id, ImVec2(max.x - end, min.y), max, ImVec2(b, 0), ImVec2(1, 1), tint);
  } else {
    // Without the texture the pill is a rounded rectangle, and rounding by half the height makes
    // the ends full semicircles.
    list->AddRectFilled(min, max, palette::withAlpha(fill, 0.9f), rounding);
    // The gloss stays above the label, which it would otherwise wash out.
    list->AddRectFilled(ImVec2(min.x + 0.6f * rounding, min.y + 3), ImVec2(max.x - 0.6f * rounding, min.y + 0.28f * size.y),
                        rgba(255, 255, 255, 40), rounding);
  }
  // The border is drawn over either fill.
  list->AddRect(min, max, palette::withAlpha(look.border, 1), rounding, 0, 2);
  // The label: without the "##id" part, when there is one.
  std::string text = label;
  const size_t hidden = text.find("##");
  // e.g. "Install##form" shows "Install".
  if (hidden != std::string::npos) text.resize(hidden);
  // The label at the text size's size, smaller only where the pill is too narrow for it.
  float labelSize = hub.fonts.size(21);
  const float room = size.x - 0.6f * size.y;
  const float wide = textWidth(hub.fonts.body, labelSize, text);
  // The room excludes 0.3 of the height at each end. e.g. on a 200x50 pill the room is 170; a
  // label 255 wide at 21 would scale to 14 but is held at 17, so a very long label can still be
  // wider than the room.
  if (wide > room && room > 0) labelSize = std::max(labelSize * room / wide, 17.0f);
  // Where the picture under the label is brighter or darker than the label allows, a patch of
  // the plain fill calms it.
  if (texture.id != 0 && !text.empty()) {
    const float patch = pillLabelPatch(look, hub.artwork.buttonRange);
    if (patch > 0) {
      // The patch is measured at the possibly reduced size, is never wider than the room, and
      // reaches 10 past the label on each side and 2 above and below.
      const float half = std::min(textWidth(hub.fonts.body, labelSize, text), room) / 2 + 10;
      const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
      list->AddRectFilled(ImVec2(centre.x - half, centre.y - labelSize / 2 - 2),
                          ImVec2(centre.x + half, centre.y + labelSize / 2 + 2), palette::withAlpha(fill, patch),
                          labelSize / 2);
    }
  }
  // centredText also centres each line of a label that holds newlines.
  centredText(list, hub.fonts.body, labelSize, ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2),
              palette::withAlpha(look.label, 1), text);
  // The focus ring comes last, so it sits over the fill, border and label.
  if (focused) drawFocusRing(list, min, max, rounding);
  return clicked;
}

std::string wrapText(ImFont* font, float size, const std::string& text, float maxWidth) {
  return wrapTextToWidth(text, maxWidth, [font, size](const std::string& candidate) {
    return textWidth(font, size, candidate);
  });
}

float drawWrappedText(ImDrawList* list, ImFont* font, float size, ImVec2 at, ImU32 colour, const std::string& text,
                      float maxWidth) {
  const std::string lines = wrapText(font, size, text, maxWidth);
  list->AddText(font, size, at, colour, lines.c_str(), lines.c_str() + lines.size());
  // The text is already broken into lines, so the height is the line count times `size`.
  return font->CalcTextSizeA(size, FLT_MAX, 0, lines.c_str(), lines.c_str() + lines.size()).y;
}

void textWrappedAtBlanks(const std::string& text) {
  // The width is whatever is left of the current window's content region at the cursor.
  const std::string lines = wrapText(ImGui::GetFont(), ImGui::GetFontSize(), text, ImGui::GetContentRegionAvail().x);
  ImGui::TextUnformatted(lines.c_str(), lines.c_str() + lines.size());
}

namespace {

// A tooltip on its own deep teal, unlike any panel, so that it reads as lying on top.
void showTooltip(const std::string& lines) {
  // The colour is pushed just for SetTooltip, which begins the tooltip window while the colour is
  // in force.
  ImGui::PushStyleColor(ImGuiCol_PopupBg, palette::tooltipFill);
  // Passing the text through "%s" keeps any percent signs in it from being read as format
  // directives.
  ImGui::SetTooltip("%s", lines.c_str());
  ImGui::PopStyleColor();
}

}  // namespace

void itemTooltip(const char* text, TipSide side) {
  // Being hovered is the gate for both cases; the placed branch runs only when lastItemShowsFocus
  // is also true.
  if (!ImGui::IsItemHovered()) return;
  constexpr float kWidest = 520;
  if (!lastItemShowsFocus()) {
    // The pointer case wraps to at most 520 units and lets ImGui place the tip near the pointer.
    showTooltip(wrapText(ImGui::GetFont(), ImGui::GetFontSize(), text, kWidest));
    return;
  }
  // A PointerOnly item shows nothing while it is focused.
  if (side == TipSide::PointerOnly) return;
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const ImVec2 padding = ImGui::GetStyle().WindowPadding;
  constexpr float kGap = 14;     // clear of the focus ring
  constexpr float kMargin = 8;   // from the window's edges
  constexpr float kBottom = 62;  // the bottom row (the install folder, the support link) stays clear
  // Beside the item, on the side asked for or, when that has too little room, the roomier one;
  // the text wraps to the room there.
  const float rightRoom = display.x - max.x - kGap - kMargin;
  const float leftRoom = min.x - kGap - kMargin;
  // The side flips only when it is short of 520 units and the other side is roomier. e.g. display
  // 1280 and item max.x 1000 give rightRoom 258; with min.x 800, leftRoom is 778, so the tip goes
  // left. The second test then cannot flip it back, because left now has the room.
  if (side == TipSide::Right && rightRoom < kWidest && leftRoom > rightRoom) side = TipSide::Left;
  if (side == TipSide::Left && leftRoom < kWidest && rightRoom > leftRoom) side = TipSide::Right;
  const float room = side == TipSide::Right ? rightRoom : leftRoom;
  const std::string lines =
      wrapText(ImGui::GetFont(), ImGui::GetFontSize(), text, std::max(std::min(room, kWidest) - 2 * padding.x, 120.0f));
  const ImVec2 extent = ImGui::CalcTextSize(lines.c_str());
  const ImVec2 tip(extent.x + 2 * padding.x, extent.y + 2 * padding.y);
  // The tip is centred vertically on the item, with its near edge kGap from it.
  ImVec2 at(side == TipSide::Right ? max.x + kGap : min.x - kGap - tip.x, (min.y + max.y - tip.y) / 2);
  // The tip stays at least 8 from the top and above the bottom row. The upper bound is raised to 8
  // when the tip is taller than the space, because std::clamp needs low <= high.
  at.y = std::clamp(at.y, kMargin, std::max(display.y - kBottom - tip.y, kMargin));
  // SetNextWindowPos applies to the tooltip window that SetTooltip begins next.
  ImGui::SetNextWindowPos(at);
  showTooltip(lines);
}

std::string fitText(ImFont* font, float size, const std::string& text, float maxWidth) {
  // The measure is the same as wrapText's, so shortening and wrapping agree on widths.
  return fitTextToWidth(text, maxWidth, [font, size](const std::string& candidate) {
    return textWidth(font, size, candidate);
  });
}

}  // namespace tovrik::launcher
