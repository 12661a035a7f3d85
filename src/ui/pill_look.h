// The colours of a pill button in each of its states, and how the pill picture's own shading is
// taken out of its tint. Window-free: the hub's pill drawing and the tests read the same table.
//
// Every label keeps a contrast of at least 4.5:1 against its fill: orange labels sit on deep
// greens, dark green labels on the light greens of primary buttons, cream labels on the hovered
// and pressed greens; hover differs from selection (a secondary pill hovered turns a mid green
// with a cream label, a selected one is light green).
#pragma once

#include "imgui.h"
#include "ui/texture.h"

namespace tovrik::launcher {

enum class PillState { Normal, Primary, Hovered, PrimaryHovered, Pressed, Disabled };

struct PillLook {
  ImVec4 fill;
  ImVec4 label;
  ImVec4 border;
};

// The state a pill is drawn in: disabled wins, then held, then hovered.
PillState pillState(bool primary, bool hovered, bool held, bool disabled);

const PillLook& pillLook(PillState state);

// The mean brightness (0..1) of the pill picture's middle slice, over its visible pixels; 1 for a
// picture without any. The pill's tint is its fill divided by it, so that the drawn fill keeps the
// look's colour whatever the picture's own shade.
float pillPictureShade(const DecodedImage& picture);

// How far the pill picture's brightness strays under a label: its darkest and lightest pixel in
// the band the label covers (the middle slice, from 30 % to 90 % of its height), each relative to
// the picture's shade (1 for a flat picture).
struct PillPictureRange {
  float darkest = 1.0f;
  float lightest = 1.0f;
};
PillPictureRange pillLabelRange(const DecodedImage& picture, float shade);

// How opaque a patch of the look's fill drawn under the label must be for the label to keep 4.5:1
// (5:1 in the arithmetic, for rounding) against the lightest and the darkest the picture draws there: 0 when the picture alone allows
// it, up to 1 (the plain fill, which every look's label reads on).
float pillLabelPatch(const PillLook& look, const PillPictureRange& range);

// The tint that draws `fill` through a picture of that shade (each channel at most 1).
ImVec4 pillTint(const ImVec4& fill, float shade);

// The texture columns where the pill picture's rounded ends meet its middle, and how wide an end
// is drawn at a pill height: as wide as the picture's end is for its height, so the ends keep
// their shape.
inline constexpr float kPillEndColumns = 0.275f;
float pillEndWidth(const Texture& picture, float height);

}  // namespace tovrik::launcher
