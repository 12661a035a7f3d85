/*
 * Chooses a pill button's colours by state and corrects for the pill picture's own shading.
 * pillPictureShade measures the mean grey of the picture's middle slice, and pillTint divides the
 * fill by it so the drawn fill matches the look; pillLabelRange measures how far pixels under the
 * label stray from that mean, and pillLabelPatch finds the least opaque patch of plain fill that
 * keeps the label readable over them. Contrast follows the sRGB relative-luminance and
 * contrast-ratio formulas.
 */
#include "ui/pill_look.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tovrik::launcher {
namespace {

const ImVec4 kOrange{1.00f, 0.63f, 0.16f, 1.0f};
const ImVec4 kBorderOrange{0.94f, 0.53f, 0.08f, 1.0f};
const ImVec4 kCream{1.00f, 0.93f, 0.80f, 1.0f};
const ImVec4 kDeepGreenText{0.03f, 0.13f, 0.05f, 1.0f};

// Indexed by PillState.
const PillLook kLooks[] = {
    {{0.07f, 0.25f, 0.10f, 1.0f}, kOrange, kBorderOrange},        // Normal: deep green, orange label
    {{0.36f, 0.76f, 0.34f, 1.0f}, kDeepGreenText, kOrange},       // Primary: light green
    {{0.13f, 0.38f, 0.16f, 1.0f}, kCream, kOrange},               // Hovered: dark green, cream label
    {{0.52f, 0.87f, 0.46f, 1.0f}, kDeepGreenText, kOrange},       // PrimaryHovered: lighter still
    {{0.04f, 0.17f, 0.07f, 1.0f}, kCream, kOrange},               // Pressed: pushed in, darkest
    {{0.20f, 0.24f, 0.21f, 1.0f}, {0.74f, 0.72f, 0.64f, 1.0f}, {0.45f, 0.42f, 0.33f, 1.0f}},  // Disabled
};

}  // namespace

// Primary only matters when the pill is neither disabled nor held: a pressed pill looks the same
// whether primary or not.
PillState pillState(bool primary, bool hovered, bool held, bool disabled) {
  if (disabled) return PillState::Disabled;
  if (held) return PillState::Pressed;
  if (hovered) return primary ? PillState::PrimaryHovered : PillState::Hovered;
  return primary ? PillState::Primary : PillState::Normal;
}

// The enum's integer is the index, so kLooks must list its looks in PillState's declared order.
const PillLook& pillLook(PillState state) { return kLooks[static_cast<int>(state)]; }

float pillPictureShade(const DecodedImage& picture) {
  // The rounded ends are left out: with width 100, from is 27 and to 73, so columns 27..72 are
  // measured.
  const int from = static_cast<int>(picture.width * kPillEndColumns);
  const int to = picture.width - from;
  double sum = 0, weight = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = from; x < to; ++x) {
      // Pixels are 4 bytes each (red, green, blue, alpha), row after row.
      const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 4;
      // Pixels past the end of the buffer are skipped rather than read.
      if (at + 3 >= picture.pixels.size()) continue;
      const double alpha = picture.pixels[at + 3] / 255.0;
      const double grey = (picture.pixels[at] + picture.pixels[at + 1] + picture.pixels[at + 2]) / (3 * 255.0);
      // Weighting by alpha means transparent pixels add nothing to the mean.
      sum += grey * alpha;
      weight += alpha;
    }
  }
  // An invisible or all-black slice yields 1, which leaves the tint equal to the fill instead of
  // dividing by zero.
  if (weight <= 0 || sum <= 0) return 1.0f;
  return static_cast<float>(sum / weight);
}

namespace {

// Converts an sRGB channel, clamped to 0..1, to linear light for the luminance sum.
double linear(float channel) {
  const double c = std::clamp(channel, 0.0f, 1.0f);
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const ImVec4& colour) {
  return 0.2126 * linear(colour.x) + 0.7152 * linear(colour.y) + 0.0722 * linear(colour.z);
}

double contrast(const ImVec4& a, const ImVec4& b) {
  const double la = luminance(a), lb = luminance(b);
  // The ratio runs from 1 (same luminance) to 21 (black against white).
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The fill as the picture draws it where its brightness is `factor` times its mean, with a patch
// of the plain fill `patch` opaque over it.
ImVec4 drawnFill(const ImVec4& fill, float factor, float patch) {
  const auto channel = [&](float value) {
    // Example: value 0.5, factor 1.4, patch 0.25 gives 0.25 * 0.5 + 0.75 * 0.7 = 0.65.
    return patch * value + (1 - patch) * std::min(value * factor, 1.0f);
  };
  return ImVec4(channel(fill.x), channel(fill.y), channel(fill.z), 1.0f);
}

}  // namespace

PillPictureRange pillLabelRange(const DecodedImage& picture, float shade) {
  PillPictureRange range;
  // A non-positive shade would make the factors meaningless, so the flat range (1, 1) is returned.
  if (shade <= 0) return range;
  const int from = static_cast<int>(picture.width * kPillEndColumns);
  const int to = picture.width - from;
  bool any = false;
  // With height 20 the band is rows 6 to 17.
  for (int y = picture.height * 3 / 10; y < picture.height * 9 / 10; ++y) {
    for (int x = from; x < to; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 4;
      // Only pixels at least half opaque count toward the label's range.
      if (at + 3 >= picture.pixels.size() || picture.pixels[at + 3] < 128) continue;
      const float grey = (picture.pixels[at] + picture.pixels[at + 1] + picture.pixels[at + 2]) / (3 * 255.0f);
      const float factor = grey / shade;
      range.darkest = any ? std::min(range.darkest, factor) : factor;
      range.lightest = any ? std::max(range.lightest, factor) : factor;
      any = true;
    }
  }
  // No counted pixel leaves the flat range rather than whatever the fields held.
  return any ? range : PillPictureRange{};
}

float pillLabelPatch(const PillLook& look, const PillPictureRange& range) {
  // 4.5:1 with room to spare: the picture's colours pass through 5-bit channels and the blending
  // rounds, so the drawn pixels stray a little from this arithmetic.
  constexpr double kReadable = 5.0;
  // Tries patches 0, 0.05, ..., 0.95 in turn and returns the first one under which the label
  // passes against both the lightest and the darkest drawn fill; if none passes, the plain fill
  // (1) is used.
  for (int step = 0; step < 20; ++step) {
    const float patch = step * 0.05f;
    if (contrast(look.label, drawnFill(look.fill, range.lightest, patch)) >= kReadable &&
        contrast(look.label, drawnFill(look.fill, range.darkest, patch)) >= kReadable) {
      return patch;
    }
  }
  return 1.0f;
}

ImVec4 pillTint(const ImVec4& fill, float shade) {
  // The floor of 0.05 keeps the division finite; example: fill channel 0.36 through shade 0.6
  // gives 0.6, while a result above 1 is cut to 1, so a very dark picture cannot be fully made up
  // for.
  const float divisor = std::max(shade, 0.05f);
  const auto channel = [divisor](float value) { return std::min(value / divisor, 1.0f); };
  return ImVec4(channel(fill.x), channel(fill.y), channel(fill.z), 1.0f);
}

float pillEndWidth(const Texture& picture, float height) {
  // A texture with no size gets ends half the pill's height.
  if (picture.width <= 0 || picture.height <= 0) return height / 2;
  // Example: a 200 x 80 picture drawn 40 high gives 0.275 * 200 * 40 / 80 = 27.5.
  return kPillEndColumns * static_cast<float>(picture.width) * height / static_cast<float>(picture.height);
}

}  // namespace tovrik::launcher
