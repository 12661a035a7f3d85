// The text size setting: its values in launcher.conf, the default by screen size, and what it
// does to the fonts: at Large a handheld's 1280 x 800 screen shows capitals at least 11 pixels
// high in the smallest text, measured on the glyphs ImGui rasterises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "imgui.h"
#include "support/environment_guard.h"
#include "ui/text_size.h"
#include "ui/window_shell.h"

namespace tovrik::launcher {
namespace {

using testing::EnvironmentGuard;

TEST(TextSizeSetting, ReadsItsValuesAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<TextSize> expected;
  };
  const Case cases[] = {
      {"normal", TextSize::Normal}, {"Large", TextSize::Large},  {" LARGER\r", TextSize::Larger},
      {"", std::nullopt},           {"huge", std::nullopt},      {"large larger", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(readTextSize(c.text), c.expected) << c.text;
  for (const TextSize size : {TextSize::Normal, TextSize::Large, TextSize::Larger}) {
    EXPECT_EQ(readTextSize(textSizeValue(size)), size);
  }
}

TEST(TextSizeSetting, DefaultsToLargeOnAHandheldsScreen) {
  struct Case {
    int width, height;
    TextSize expected;
  };
  const Case cases[] = {
      {1280, 800, TextSize::Large}, {1024, 768, TextSize::Large},   {1280, 720, TextSize::Large},
      {1920, 1080, TextSize::Normal}, {1366, 768, TextSize::Normal}, {0, 0, TextSize::Normal},
  };
  for (const Case& c : cases) EXPECT_EQ(defaultTextSize(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

// The height in pixels of a capital H as the font draws it.
float capitalHeight(const ImFont* font) {
  const ImFontGlyph* glyph = font->FindGlyphNoFallback('H');
  return glyph == nullptr ? 0.0f : glyph->Y1 - glyph->Y0;
}

struct FontHeights {
  float smallest = 0;  // of the three fonts
  float body = 0;
};

FontHeights heightsAt(float scale, TextSize size) {
  ImGuiContext* context = ImGui::CreateContext();
  Fonts fonts;
  loadFonts(fonts, scale, smallestTextSize(size));
  ImGui::GetIO().Fonts->Build();
  FontHeights heights;
  heights.smallest = std::min({capitalHeight(fonts.small), capitalHeight(fonts.body), capitalHeight(fonts.heading)});
  heights.body = capitalHeight(fonts.body);
  ImGui::DestroyContext(context);
  return heights;
}

TEST(TextSizeSetting, LargeMakesTheSmallestCapitalsElevenPixelsOnAHandheld) {
  EnvironmentGuard environment;
  environment.set("CORVEL_LAUNCHER_UI_SCALE", std::nullopt);
  environment.set("CORVEL_LAUNCHER_TEST_DISPLAY", "1280x800");
  ::testing::internal::CaptureStdout();
  const ScaleChoice choice = computeScale(kHubLayoutWidth, kHubLayoutHeight);
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(choice.screenWidth, 1280);
  ASSERT_EQ(defaultTextSize(choice.screenWidth, choice.screenHeight), TextSize::Large);

  const FontHeights normal = heightsAt(choice.scale, TextSize::Normal);
  const FontHeights large = heightsAt(choice.scale, TextSize::Large);
  const FontHeights larger = heightsAt(choice.scale, TextSize::Larger);
  std::printf("smallest capital H at scale %.3f: normal %.1f px, large %.1f px, larger %.1f px\n", choice.scale,
              normal.smallest, large.smallest, larger.smallest);
  EXPECT_LT(normal.smallest, 11) << "the laid-out sizes alone are too small there";
  EXPECT_GE(large.smallest, 11);
  EXPECT_GT(larger.smallest, large.smallest);
  EXPECT_GE(larger.body, large.body);
  // At scale 1 (the whole layout on a larger screen) Large keeps 11 pixels too.
  EXPECT_GE(heightsAt(1.0f, TextSize::Large).smallest, 11);
}

}  // namespace
}  // namespace tovrik::launcher
