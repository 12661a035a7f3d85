// The launcher's look: ImGui's style (sizes in layout units) and the palette every screen draws
// with.
#pragma once

#include "imgui.h"

namespace tovrik::launcher::palette {

inline const ImVec4 orange{1.00f, 0.63f, 0.16f, 1.0f};
inline const ImVec4 cream{1.00f, 0.93f, 0.80f, 1.0f};
inline const ImVec4 warmGrey{0.62f, 0.58f, 0.44f, 1.0f};
inline const ImVec4 green{0.24f, 0.60f, 0.26f, 1.0f};
inline const ImVec4 lightGreen{0.36f, 0.76f, 0.34f, 1.0f};
inline const ImVec4 darkGreen{0.13f, 0.38f, 0.16f, 1.0f};
// Secondary texts (explanations, placeholders, dates): dimmer than cream, yet 4.5:1 or more on
// every panel, also where a bright picture shows through one.
inline const ImVec4 quiet{0.80f, 0.76f, 0.64f, 1.0f};
// The shade under texts drawn straight over the slideshow (the title lines): opaque enough that
// orange keeps 4.5:1 over a white picture.
inline const ImVec4 titleShade{0.008f, 0.047f, 0.016f, 0.80f};
// Tooltips' fill.
inline const ImVec4 tooltipFill{0.03f, 0.14f, 0.12f, 1.0f};
// The border orange of fields and idle buttons.
inline const ImVec4 borderOrange{0.94f, 0.53f, 0.08f, 1.0f};

// A palette colour with another alpha, packed for draw lists.
inline ImU32 withAlpha(const ImVec4& colour, float alpha) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(colour.x, colour.y, colour.z, alpha));
}

}  // namespace tovrik::launcher::palette

namespace tovrik::launcher {

// Applies the launcher's style over ImGui's dark defaults in the current ImGui context.
void applyStyle();

}  // namespace tovrik::launcher
