/*
 * Turns sRGB pixels into relative luminance and contrast ratios, and measures a label against its
 * button fill inside a rectangle of a picture. Both public measurements share measure: it samples
 * every pixel of the rectangle, takes the median pixel by luminance as the fill, then keeps the
 * pixel whose contrast with that fill is highest as the label. measureTextContrast only adds a
 * colour filter on which pixels may count as the label.
 */
#include "support/contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tovrik::testing {
namespace {

// Undoes the sRGB curve: a linear segment near black, a 2.4 power above it; a channel of 0.5 gives
// ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(double red, double green, double blue) {
  // The weights add up to 1, so white (1, 1, 1) gives 1 and black gives 0.
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

double relativeLuminance255(int red, int green, int blue) {
  return relativeLuminance(red / 255.0, green / 255.0, blue / 255.0);
}

double contrastRatio(double luminanceA, double luminanceB) {
  const double lighter = std::max(luminanceA, luminanceB);
  const double darker = std::min(luminanceA, luminanceB);
  // White on black gives (1 + 0.05) / (0 + 0.05) = 21; equal luminances give 1.
  return (lighter + 0.05) / (darker + 0.05);
}

namespace {

// With text null every pixel may be the label; otherwise text holds the red, green and blue to
// match.
LabelContrast measure(const Picture& picture, int x0, int y0, int x1, int y1, const int* text) {
  struct Sample {
    double luminance;
    int red, green, blue;
  };
  std::vector<Sample> samples;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const int r = picture.at(x, y, 0), g = picture.at(x, y, 1), b = picture.at(x, y, 2);
      samples.push_back({relativeLuminance255(r, g, b), r, g, b});
    }
  }
  LabelContrast result;
  // An empty rectangle (x1 <= x0 or y1 <= y0) returns the defaults: ratio 1, both luminances 0,
  // fill black.
  if (samples.empty()) return result;
  std::vector<Sample> sorted = samples;
  // nth_element on a copy puts the median at size / 2 without a full sort; with an even count it
  // is the upper middle one, index 2 of 4.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end(),
                   [](const Sample& a, const Sample& b) { return a.luminance < b.luminance; });
  const Sample fill = sorted[sorted.size() / 2];
  result.fillLuminance = fill.luminance;
  result.fillRed = fill.red, result.fillGreen = fill.green, result.fillBlue = fill.blue;
  // The label starts as the fill, so when no pixel beats ratio 1 the label reads as the fill
  // itself.
  result.labelLuminance = fill.luminance;
  for (const Sample& sample : samples) {
    // A pixel more than 48 away in any one channel is skipped: against text (255, 255, 255), (200,
    // 255, 255) is 55 away.
    if (text != nullptr && (std::abs(sample.red - text[0]) > 48 || std::abs(sample.green - text[1]) > 48 ||
                            std::abs(sample.blue - text[2]) > 48)) {
      continue;
    }
    const double ratio = contrastRatio(sample.luminance, fill.luminance);
    // Strict comparison keeps the first pixel, in row order, among equal ratios.
    if (ratio > result.ratio) {
      result.ratio = ratio;
      result.labelLuminance = sample.luminance;
    }
  }
  return result;
}

}  // namespace

LabelContrast measureLabelContrast(const Picture& picture, int x0, int y0, int x1, int y1) {
  return measure(picture, x0, y0, x1, y1, nullptr);
}

LabelContrast measureTextContrast(const Picture& picture, int x0, int y0, int x1, int y1, int red, int green, int blue) {
  const int text[] = {red, green, blue};
  return measure(picture, x0, y0, x1, y1, text);
}

}  // namespace tovrik::testing
