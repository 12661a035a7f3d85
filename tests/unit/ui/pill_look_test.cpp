#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/contrast.h"
#include "ui/pill_look.h"
#include "ui/style.h"

namespace tovrik::launcher {
namespace {

using testing::contrastRatio;
using testing::relativeLuminance;

double luminance(const ImVec4& colour) { return relativeLuminance(colour.x, colour.y, colour.z); }

ImVec4 scaled(const ImVec4& colour, float factor) {
  return ImVec4(std::min(colour.x * factor, 1.0f), std::min(colour.y * factor, 1.0f), std::min(colour.z * factor, 1.0f),
                1.0f);
}

// A picture of one grey level and alpha.
DecodedImage flatPicture(int width, int height, std::uint8_t grey, std::uint8_t alpha) {
  DecodedImage picture;
  picture.width = width;
  picture.height = height;
  for (int i = 0; i < width * height; ++i) picture.pixels.insert(picture.pixels.end(), {grey, grey, grey, alpha});
  return picture;
}

TEST(ContrastArithmetic, FollowsTheRelativeLuminanceFormula) {
  struct Case {
    double a, b, expected;
  };
  const Case cases[] = {
      {relativeLuminance(1, 1, 1), relativeLuminance(0, 0, 0), 21.0},
      {relativeLuminance(0, 0, 0), relativeLuminance(1, 1, 1), 21.0},  // either order
      {relativeLuminance(0.5, 0.5, 0.5), relativeLuminance(0.5, 0.5, 0.5), 1.0},
      // Mid grey (#777777) on white is the well-known 4.48:1.
      {relativeLuminance(119 / 255.0, 119 / 255.0, 119 / 255.0), relativeLuminance(1, 1, 1), 4.48},
      // Pure red on white, the other well-known one: 4.00:1.
      {relativeLuminance(1, 0, 0), relativeLuminance(1, 1, 1), 4.00},
  };
  for (const Case& c : cases) EXPECT_NEAR(contrastRatio(c.a, c.b), c.expected, 0.01) << c.expected;
  EXPECT_NEAR(testing::relativeLuminance255(255, 0, 0), 0.2126, 1e-4);
}

// The shade under the title lines keeps them readable over any slide: composited over white and
// over black (what any picture lies between), the title's orange and the hint's cream keep 4.5:1.
TEST(ContrastArithmetic, TheTitleShadeKeepsTheTitleLinesReadableOverAnyPicture) {
  const ImVec4& shade = palette::titleShade;
  for (const float picture : {0.0f, 1.0f}) {
    const ImVec4 under(shade.w * shade.x + (1 - shade.w) * picture, shade.w * shade.y + (1 - shade.w) * picture,
                       shade.w * shade.z + (1 - shade.w) * picture, 1.0f);
    EXPECT_GE(contrastRatio(luminance(palette::orange), luminance(under)), 4.5) << "over " << picture;
    EXPECT_GE(contrastRatio(luminance(palette::cream), luminance(under)), 4.5) << "over " << picture;
  }
}

TEST(PillLook, EveryStateKeepsItsLabelReadableThroughThePicturesShading) {
  // The pill picture lights its top and darkens its bottom around its mean: the label must stay
  // readable on the fill from 15 % darker to 15 % lighter.
  for (const PillState state : {PillState::Normal, PillState::Primary, PillState::Hovered, PillState::PrimaryHovered,
                                PillState::Pressed, PillState::Disabled}) {
    const PillLook& look = pillLook(state);
    for (const float shade : {0.85f, 1.0f, 1.15f}) {
      EXPECT_GE(contrastRatio(luminance(look.label), luminance(scaled(look.fill, shade))), 4.5)
          << "state " << static_cast<int>(state) << " at shade " << shade;
    }
  }
}

// A pill picture of mean grey `base` with one bright and one dark stripe through the label's band.
DecodedImage stripedPicture(std::uint8_t base, std::uint8_t bright, std::uint8_t dark) {
  DecodedImage picture = flatPicture(64, 32, base, 255);
  for (int y = 0; y < 32; ++y) {
    for (int x = 30; x < 32; ++x) {
      const std::uint8_t grey = x == 30 ? bright : dark;
      for (int c = 0; c < 3; ++c) picture.pixels[(static_cast<std::size_t>(y) * 64 + x) * 4 + c] = grey;
    }
  }
  return picture;
}

TEST(PillLook, ALabelOverAStrongPictureGetsAPatchOfItsFill) {
  // A flat picture needs no patch; a picture with a white and a black stripe under the label does,
  // and with the patch every state's label reads at 4.5:1 over both stripes.
  const DecodedImage flat = flatPicture(64, 32, 150, 255);
  const DecodedImage striped = stripedPicture(150, 255, 0);
  const float flatShade = pillPictureShade(flat);
  const float stripedShade = pillPictureShade(striped);
  const PillPictureRange flatRange = pillLabelRange(flat, flatShade);
  const PillPictureRange stripedRange = pillLabelRange(striped, stripedShade);
  EXPECT_NEAR(flatRange.lightest, 1.0f, 1e-4f);
  EXPECT_NEAR(flatRange.darkest, 1.0f, 1e-4f);
  EXPECT_GT(stripedRange.lightest, 1.5f);
  EXPECT_NEAR(stripedRange.darkest, 0.0f, 1e-4f);

  bool anyPatch = false;
  for (const PillState state : {PillState::Normal, PillState::Primary, PillState::Hovered, PillState::PrimaryHovered,
                                PillState::Pressed, PillState::Disabled}) {
    SCOPED_TRACE(static_cast<int>(state));
    const PillLook& look = pillLook(state);
    EXPECT_EQ(pillLabelPatch(look, flatRange), 0.0f);
    const float patch = pillLabelPatch(look, stripedRange);
    anyPatch = anyPatch || patch > 0;
    for (const float factor : {stripedRange.lightest, stripedRange.darkest}) {
      const ImVec4 under = scaled(look.fill, factor);
      const ImVec4 drawn(patch * look.fill.x + (1 - patch) * under.x, patch * look.fill.y + (1 - patch) * under.y,
                         patch * look.fill.z + (1 - patch) * under.z, 1.0f);
      EXPECT_GE(contrastRatio(luminance(look.label), luminance(drawn)), 4.5) << "at " << factor;
    }
  }
  EXPECT_TRUE(anyPatch) << "the stripes are strong enough to need one";
}

TEST(PillLook, HoverLooksDifferentFromSelection) {
  struct Case {
    PillState a, b;
  };
  for (const Case& c : {Case{PillState::Hovered, PillState::Primary}, Case{PillState::Hovered, PillState::Normal},
                        Case{PillState::PrimaryHovered, PillState::Primary}, Case{PillState::Pressed, PillState::Hovered},
                        Case{PillState::Disabled, PillState::Normal}}) {
    const PillLook& a = pillLook(c.a);
    const PillLook& b = pillLook(c.b);
    const bool labelDiffers = a.label.x != b.label.x || a.label.y != b.label.y || a.label.z != b.label.z;
    // A fill of clearly other brightness, or another label colour.
    EXPECT_TRUE(contrastRatio(luminance(a.fill), luminance(b.fill)) >= 1.3 || labelDiffers)
        << static_cast<int>(c.a) << " vs " << static_cast<int>(c.b);
  }
  // The selected pill and a hovered one differ in both.
  EXPECT_GE(contrastRatio(luminance(pillLook(PillState::Hovered).fill), luminance(pillLook(PillState::Primary).fill)), 2.0);
}

TEST(PillLook, StateFollowsDisabledThenHeldThenHovered) {
  struct Case {
    bool primary, hovered, held, disabled;
    PillState expected;
  };
  const Case cases[] = {
      {false, false, false, false, PillState::Normal},  {true, false, false, false, PillState::Primary},
      {false, true, false, false, PillState::Hovered},  {true, true, false, false, PillState::PrimaryHovered},
      {false, true, true, false, PillState::Pressed},   {true, true, true, false, PillState::Pressed},
      {true, true, true, true, PillState::Disabled},    {false, false, false, true, PillState::Disabled},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pillState(c.primary, c.hovered, c.held, c.disabled), c.expected)
        << c.primary << c.hovered << c.held << c.disabled;
  }
}

TEST(PillPicture, ShadeIsTheMeanOfTheMiddleSliceOverItsVisiblePixels) {
  EXPECT_NEAR(pillPictureShade(flatPicture(160, 88, 128, 255)), 128 / 255.0, 1e-3);
  // Transparent pixels do not count (the top half here is transparent black); a picture without
  // a visible pixel has shade 1.
  DecodedImage half = flatPicture(160, 88, 200, 255);
  for (int i = 0; i < 160 * 44; ++i) half.pixels[i * 4] = half.pixels[i * 4 + 1] = half.pixels[i * 4 + 2] = half.pixels[i * 4 + 3] = 0;
  EXPECT_NEAR(pillPictureShade(half), 200 / 255.0, 1e-3);
  EXPECT_NEAR(pillPictureShade(flatPicture(160, 88, 0, 0)), 1.0, 1e-6);
  // The ends (the first and last 44 of 160 columns) are left out.
  DecodedImage ends = flatPicture(160, 88, 100, 255);
  for (int y = 0; y < 88; ++y) {
    for (const int x : {0, 10, 43, 116, 150, 159}) {
      for (int c = 0; c < 3; ++c) ends.pixels[(y * 160 + x) * 4 + c] = 255;
    }
  }
  EXPECT_NEAR(pillPictureShade(ends), 100 / 255.0, 1e-3);

  // The tint takes the shade out again, each channel at most 1.
  const ImVec4 tint = pillTint(ImVec4(0.2f, 0.5f, 0.8f, 1.0f), 0.625f);
  EXPECT_NEAR(tint.x, 0.32f, 1e-5);
  EXPECT_NEAR(tint.y, 0.8f, 1e-5);
  EXPECT_NEAR(tint.z, 1.0f, 1e-5);
}

TEST(PillPicture, EndsKeepThePicturesShape) {
  struct Case {
    int width, height;
    float pillHeight, expected;
  };
  const Case cases[] = {
      {160, 88, 44, 22},   // the game's picture: 44 of 88 rows, so half the pill's height
      {160, 88, 50, 25},
      {320, 176, 44, 22},  // the same shape at twice the size
      {160, 40, 44, 48.4f},  // a flatter picture has wider ends
      {0, 0, 44, 22},      // no picture: half the height
  };
  for (const Case& c : cases) {
    Texture picture;
    picture.width = c.width;
    picture.height = c.height;
    EXPECT_NEAR(pillEndWidth(picture, c.pillHeight), c.expected, 1e-3) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace tovrik::launcher
