#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "ui/artwork.h"
#include "ui/embedded_resources.h"
#include "ui/texture.h"

namespace tovrik::launcher {
namespace {

DecodedImage solid(int width, int height) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  return image;
}

TEST(HalveForHeight, BannerSizesAtScaleChanges) {
  DecodedImage banner;
  std::string error;
  ASSERT_TRUE(decodePicture(embedded::bannerPng(), banner, error)) << error;
  ASSERT_EQ(banner.width, 1800);
  ASSERT_EQ(banner.height, 400);
  struct Case {
    float scale;
    int width, height;
  };
  // The target height is round(160 x scale); halving stops once twice the target reaches the height.
  for (const Case c : {Case{2.0f, 1800, 400}, Case{1.5f, 1800, 400}, Case{1.0f, 900, 200}, Case{0.75f, 900, 200},
                       Case{0.5f, 450, 100}}) {
    const DecodedImage sized = halveForHeight(banner, static_cast<int>(160 * c.scale + 0.5f));
    EXPECT_EQ(sized.width, c.width) << c.scale;
    EXPECT_EQ(sized.height, c.height) << c.scale;
    EXPECT_EQ(sized.pixels.size(), static_cast<size_t>(c.width) * c.height * 4) << c.scale;
  }
}

TEST(HalveForHeight, RoundedMeanDropsTheOddRowAndColumn) {
  // 3 x 3 to 1 x 1: the mean of the top-left 2 x 2 pixels, rounded; row 2 and column 2 are dropped.
  DecodedImage image = solid(3, 3);
  const std::uint8_t values[4] = {10, 11, 11, 11};  // sum 43: (43 + 2) / 4 = 11
  const int at[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    std::uint8_t* p = &image.pixels[(at[i][1] * 3 + at[i][0]) * 4];
    p[0] = values[i];
    p[1] = static_cast<std::uint8_t>(values[i] * 2);
    p[3] = 255;
  }
  std::uint8_t* dropped = &image.pixels[(2 * 3 + 2) * 4];
  dropped[0] = dropped[1] = dropped[2] = dropped[3] = 255;
  const DecodedImage half = halveForHeight(image, 1);
  ASSERT_EQ(half.width, 1);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.pixels[0], 11);
  EXPECT_EQ(half.pixels[1], 22);  // (20 + 22 + 22 + 22 + 2) / 4
  EXPECT_EQ(half.pixels[2], 0);
  EXPECT_EQ(half.pixels[3], 255);
}

TEST(HalveForHeight, StopsAtNarrowPicturesAndWithoutTarget) {
  EXPECT_EQ(halveForHeight(solid(2, 400), 10).height, 400);   // not wider than 2
  EXPECT_EQ(halveForHeight(solid(4, 400), 10).width, 2);      // one halving, then too narrow
  EXPECT_EQ(halveForHeight(solid(64, 400), 0).height, 400);   // no target
}

// The red channel of a pixel.
int red(const DecodedImage& image, int x, int y) { return image.pixels[(static_cast<size_t>(y) * image.width + x) * 4]; }

TEST(EnlargeSmoothly, DoublesSmallPicturesUpToTheHeight) {
  struct Case {
    int width, height, minimum;
    int expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {256, 192, 480, 1024, 768},  // twice: 384 is still short of 480
      {160, 120, 480, 640, 480},
      {160, 120, 200, 320, 240},   // once
      {640, 480, 480, 640, 480},   // tall enough: as it is
      {10, 6, 480, 40, 24},        // at most twice
      {0, 0, 480, 0, 0},           // nothing to enlarge
  };
  for (const Case& c : cases) {
    const DecodedImage out = enlargeSmoothly(solid(c.width, c.height), c.minimum);
    EXPECT_EQ(out.width, c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(out.height, c.expectedHeight) << c.width << "x" << c.height;
    EXPECT_EQ(out.pixels.size(), static_cast<size_t>(out.width) * out.height * 4);
  }
}

TEST(EnlargeSmoothly, AnEdgeBecomesARampWithoutStepsOrOvershoot) {
  // Two columns, black then white: enlarged four times across, the row climbs through
  // intermediate values in small steps, never leaving 0..255 or turning back.
  DecodedImage edge = solid(2, 2);
  for (int y = 0; y < 2; ++y) {
    for (int c = 0; c < 4; ++c) edge.pixels[(y * 2 + 1) * 4 + c] = 255;
  }
  const DecodedImage out = enlargeSmoothly(edge, 8);
  ASSERT_EQ(out.width, 8);
  int previous = red(out, 0, 0);
  int largestStep = 0;
  for (int x = 1; x < out.width; ++x) {
    const int value = red(out, x, 0);
    EXPECT_GE(value, previous) << x;  // never turns back
    largestStep = std::max(largestStep, value - previous);
    previous = value;
  }
  EXPECT_EQ(red(out, 0, 0), 0);
  EXPECT_EQ(red(out, 7, 0), 255);
  EXPECT_LE(largestStep, 80);  // a nearest or 2-pixel blend would jump by 128 or more
  // Rows stay alike: the picture had no change downwards.
  for (int x = 0; x < out.width; ++x) EXPECT_EQ(red(out, x, 0), red(out, x, out.height - 1)) << x;

  // A flat picture stays flat.
  DecodedImage grey = solid(3, 3);
  for (auto& byte : grey.pixels) byte = 77;
  for (const std::uint8_t byte : enlargeSmoothly(grey, 12).pixels) EXPECT_EQ(byte, 77);
}

TEST(EmbeddedPictures, IconAndBannerAreTransparentRgba) {
  for (const auto& [name, bytes, width, height] :
       {std::tuple{"icon", embedded::windowIconPng(), 64, 64}, std::tuple{"banner", embedded::bannerPng(), 1800, 400}}) {
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(decodePicture(bytes, image, error)) << name << ": " << error;
    EXPECT_EQ(image.width, width) << name;
    EXPECT_EQ(image.height, height) << name;
    EXPECT_EQ(image.pixels[3], 0) << name << ": the top-left corner is transparent";
    const size_t centre = (static_cast<size_t>(height / 2) * width + height / 2) * 4;
    EXPECT_EQ(image.pixels[centre + 3], 255) << name << ": the badge is opaque";
  }
  EXPECT_FALSE(embedded::interfaceFont().empty());
}

TEST(RandomMotion, FirstValuesFromTheInitialState) {
  // From 0x5EED the generator gives 0xA76B3368, 0x7883FFA7, 0xEA4E78DA, 0x33DBF271: u(r1) = 0.654,
  // so this motion zooms out; then 0x2E3C491C ... with u(r1) = 0.181, zooming in.
  std::uint32_t state = 0x5EED;
  const PanZoom first = randomMotion(state);
  EXPECT_EQ(state, 0x33DBF271u);
  EXPECT_NEAR(first.zoomFrom, 1.197661f, 1e-5f);
  EXPECT_NEAR(first.zoomTo, 1.094916f, 1e-5f);
  EXPECT_NEAR(first.panFrom.x, 0.234873f, 1e-5f);
  EXPECT_NEAR(first.panFrom.y, 0.764745f, 1e-5f);
  EXPECT_FLOAT_EQ(first.panTo.x, -first.panFrom.x);
  EXPECT_FLOAT_EQ(first.panTo.y, -first.panFrom.y);

  const PanZoom second = randomMotion(state);
  EXPECT_EQ(state, 0x12BA9C35u);
  EXPECT_NEAR(second.zoomFrom, 1.084615f, 1e-5f);
  EXPECT_NEAR(second.zoomTo, 1.237972f, 1e-5f);
  EXPECT_NEAR(second.panFrom.x, 0.716957f, 1e-5f);
  EXPECT_NEAR(second.panFrom.y, 0.354927f, 1e-5f);
}

TEST(Slideshow, FirstChangeAfterSevenAndAHalfSecondsThenEverySevenAndAHalf) {
  Slideshow show;
  startSlideshow(show);
  EXPECT_FLOAT_EQ(show.timer, 2.5f);
  const PanZoom second = show.next;
  int changedAtStep = -1;
  // Steps of a quarter second add up exactly in binary floating point.
  for (int step = 1; step <= 60; ++step) {
    const int before = show.index;
    advanceSlideshow(show, 3, 0.25f);
    if (show.index != before && changedAtStep < 0) {
      changedAtStep = step;
      EXPECT_FLOAT_EQ(show.current.zoomFrom, second.zoomFrom);
      EXPECT_FLOAT_EQ(show.timer, 2.5f);
    }
  }
  EXPECT_EQ(changedAtStep, 30);  // 7.5 seconds
  EXPECT_EQ(show.index, 2);      // and again at 15 seconds
  for (int step = 0; step < 30; ++step) advanceSlideshow(show, 3, 0.25f);
  EXPECT_EQ(show.index, 0);      // the third change wraps around

  Slideshow empty;
  advanceSlideshow(empty, 0, 5.0f);
  EXPECT_EQ(empty.timer, 0.0f);
}

}  // namespace
}  // namespace tovrik::launcher
