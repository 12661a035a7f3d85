// Label contrast as the web's accessibility guidelines measure it (WCAG 2: relative luminance of
// sRGB colours, and the ratio (lighter + 0.05) / (darker + 0.05), from 1 to 21), and its
// measurement on a button in a window snapshot.
#pragma once

#include "support/snapshot.h"

namespace tovrik::testing {

// Relative luminance (0..1) of an sRGB colour given as channels from 0 to 1.
double relativeLuminance(double red, double green, double blue);
// ... or as channels from 0 to 255.
double relativeLuminance255(int red, int green, int blue);

// The contrast ratio of two luminances, in either order.
double contrastRatio(double luminanceA, double luminanceB);

// A label measured on its fill inside a rectangle of a picture.
struct LabelContrast {
  double ratio = 1;
  double fillLuminance = 0;
  double labelLuminance = 0;
  int fillRed = 0, fillGreen = 0, fillBlue = 0;  // the fill's median pixel
};

// Measures the label drawn across the rectangle from (x0, y0) up to, not including, (x1, y1):
// the fill is the rectangle's median pixel by luminance (labels are thin, so most pixels are
// fill), the label the pixel that contrasts most with it (the solid core of a glyph). The
// rectangle should cross the label and stay inside the button's fill.
LabelContrast measureLabelContrast(const Picture& picture, int x0, int y0, int x1, int y1);

// The same for a text of a known colour in a region that may hold other things (a border, the
// focus ring, another text): the label is the pixel that contrasts most with the fill among those
// within 48 of the colour in every channel. Ratio 1 when no pixel is that colour.
LabelContrast measureTextContrast(const Picture& picture, int x0, int y0, int x1, int y1, int red, int green, int blue);

}  // namespace tovrik::testing
