// Index: slideshow clock · game pictures · banner · background · card decorations

#include "ui/artwork.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/text.h"
#include "ui/bti.h"
#include "ui/embedded_resources.h"
#include "ui/pill_look.h"
#include "ui/style.h"
#include "ui/veiled_slides.h"

namespace tovrik::launcher {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSlideChange = 10.0f;      // the timer value at which the next slide takes over
constexpr float kSlideOverlap = 7.5f;      // ... and from which it fades in
constexpr float kSlideFirstTimer = 2.5f;   // the first slide's timer starts here
constexpr float kSlideMotionTime = 12.5f;  // seconds a pan-and-zoom takes from start to end

std::uint32_t nextRandom(std::uint32_t state) { return state * 1664525u + 1013904223u; }
float unitRandom(std::uint32_t value) { return static_cast<float>(value >> 8) * (1.0f / 16777216.0f); }

float smoothstep(float x) { return (3 - 2 * x) * x * x; }

ImTextureID textureId(const Texture& texture) {
  return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture.id));
}

ImU32 rgba(int r, int g, int b, int a) { return IM_COL32(r, g, b, a); }

// The part of a slide's picture shown over the whole display, panned and zoomed for progress p
// (0..1) of its motion: its texture coordinates at the display's top-left and bottom-right.
std::pair<ImVec2, ImVec2> slideTextureArea(const Texture& picture, const PanZoom& motion, float p, ImVec2 display) {
  const float e = smoothstep(p);
  const float zoom = motion.zoomFrom + (motion.zoomTo - motion.zoomFrom) * e;
  const ImVec2 pan(motion.panFrom.x + (motion.panTo.x - motion.panFrom.x) * e,
                   motion.panFrom.y + (motion.panTo.y - motion.panFrom.y) * e);
  const float pictureAspect = picture.height == 0 ? 1.0f : static_cast<float>(picture.width) / picture.height;
  const float displayAspect = display.x / display.y;
  ImVec2 part = pictureAspect <= displayAspect ? ImVec2(1.0f, pictureAspect / displayAspect)
                                               : ImVec2(displayAspect / pictureAspect, 1.0f);
  part.x /= zoom;
  part.y /= zoom;
  const ImVec2 centre(0.5f + (0.5f - part.x / 2) * pan.x, 0.5f + (0.5f - part.y / 2) * pan.y);
  return {ImVec2(centre.x - part.x / 2, centre.y - part.y / 2), ImVec2(centre.x + part.x / 2, centre.y + part.y / 2)};
}

// A colour with its alpha, each channel 0..1, as the glow and veil arithmetic needs them.
struct Shade {
  float r = 0, g = 0, b = 0, a = 1;
};

ImU32 packed(const Shade& shade) {
  const auto channel = [](float value) { return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); };
  return IM_COL32(channel(shade.r), channel(shade.g), channel(shade.b), channel(shade.a));
}

// A vertical gradient from `top` at y = 0 to `bottom` at y = height, continued in a straight line
// beyond them (a triangle reaching past the window then interpolates the same colours inside it).
Shade vertical(const Shade& top, const Shade& bottom, float y, float height) {
  const float t = y / height;
  return {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
          top.a + (bottom.a - top.a) * t};
}

Shade shade255(int r, int g, int b, int a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

// The glow: six light-green circles of alpha 0.025, radius 0.09 H x i for i = 1..6, centred at
// (W / 2, 0.55 H), stacked. They split the window into regions under k of them: k = 0 outside every
// circle (reaching past the window's corners) up to 6 in the middle. `cell(a, b, c, k)` is called for
// the triangles of every region, so that whatever a region's pixels need is drawn in one layer.
template <class Cell>
void forEachGlowTriangle(ImVec2 display, Cell&& cell) {
  constexpr int kSegments = 64;
  const ImVec2 centre(display.x / 2, 0.55f * display.y);
  const float step = 0.09f * display.y;
  const float reach =
      std::hypot(std::max(centre.x, display.x - centre.x), std::max(centre.y, display.y - centre.y)) /
          std::cos(kPi / kSegments) + 1;
  const auto at = [&](float radius, int i) {
    const float t = 2 * kPi * static_cast<float>(i % kSegments) / kSegments;
    return ImVec2(centre.x + radius * std::cos(t), centre.y + radius * std::sin(t));
  };
  for (int i = 0; i < kSegments; ++i) {
    for (int k = 0; k < 6; ++k) {
      const float outer = k == 0 ? reach : step * static_cast<float>(7 - k), inner = step * static_cast<float>(6 - k);
      const ImVec2 a = at(outer, i), b = at(outer, i + 1), c = at(inner, i + 1), d = at(inner, i);
      cell(a, b, c, k);
      cell(a, c, d, k);
    }
    cell(centre, at(step, i), at(step, i + 1), 6);
  }
}

// The glow's alpha where k circles overlap, as 8-bit colours hold it.
float glowAlpha(int k) {
  const float layer = static_cast<float>(palette::withAlpha(palette::lightGreen, 0.025f) >> IM_COL32_A_SHIFT) / 255;
  const ImU32 stacked = palette::withAlpha(palette::lightGreen, 1 - std::pow(1 - layer, static_cast<float>(k)));
  return static_cast<float>(stacked >> IM_COL32_A_SHIFT) / 255;
}

// The window's first layer is opaque: drawn without blending, the renderer need not read what is
// under it. The backend's own state comes back after it.
template <class Draw>
void drawUnblended(ImDrawList* list, Draw&& draw) {
  list->AddCallback([](const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }, nullptr);
  draw();
  list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

// Draws the glow's regions over the whole window, each vertex coloured by `colour(point, k)` and
// given the texture coordinate `uv(point)`.
template <class Colour, class Uv>
void addGlowCells(ImDrawList* list, ImVec2 display, Colour&& colour, Uv&& uv) {
  forEachGlowTriangle(display, [&](ImVec2 a, ImVec2 b, ImVec2 c, int k) {
    list->PrimReserve(3, 3);
    const auto first = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    for (int corner = 0; corner < 3; ++corner) list->PrimWriteIdx(static_cast<ImDrawIdx>(first + corner));
    for (const ImVec2& point : {a, b, c}) list->PrimWriteVtx(point, uv(point), colour(point, k));
  });
}

// The same, untextured (the font atlas's white pixel).
template <class Colour>
void addGlowCells(ImDrawList* list, ImVec2 display, Colour&& colour) {
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  addGlowCells(list, display, colour, [&](ImVec2) { return white; });
}

// A filled ellipse rotated by `angle` (ImGui 1.86 has no ellipse of its own).
void addEllipseFilled(ImDrawList* list, ImVec2 centre, ImVec2 radii, float angle, ImU32 colour, int segments) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < segments; ++i) {
    const float t = 2 * kPi * i / segments;
    const float x = radii.x * std::cos(t), y = radii.y * std::sin(t);
    list->PathLineTo(ImVec2(centre.x + x * c - y * s, centre.y + x * s + y * c));
  }
  list->PathFillConvex(colour);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Slideshow clock

PanZoom randomMotion(std::uint32_t& state) {
  const std::uint32_t r1 = nextRandom(state);
  const std::uint32_t r2 = nextRandom(r1);
  const std::uint32_t r3 = nextRandom(r2);
  const std::uint32_t r4 = nextRandom(r3);
  state = r4;
  PanZoom motion;
  if (unitRandom(r1) < 0.5f) {
    motion.zoomFrom = 1.04f + 0.06f * unitRandom(r2);
    motion.zoomTo = 1.16f + 0.08f * unitRandom(r3);
  } else {
    motion.zoomFrom = 1.16f + 0.08f * unitRandom(r2);
    motion.zoomTo = 1.04f + 0.06f * unitRandom(r3);
  }
  const float angle = 2 * kPi * unitRandom(r4);
  motion.panFrom = ImVec2(0.8f * std::cos(angle), 0.8f * std::sin(angle));
  motion.panTo = ImVec2(-motion.panFrom.x, -motion.panFrom.y);
  return motion;
}

void startSlideshow(Slideshow& show) {
  show.current = randomMotion(show.randomState);
  show.next = randomMotion(show.randomState);
  show.timer = kSlideFirstTimer;
}

void advanceSlideshow(Slideshow& show, int slideCount, float dt) {
  if (slideCount <= 0 || show.held) return;
  show.timer += dt;
  if (show.timer >= kSlideChange) {
    show.timer -= kSlideOverlap;
    show.current = show.next;
    show.index = (show.index + 1) % slideCount;
    show.next = randomMotion(show.randomState);
  }
}

// ---------------------------------------------------------------------------------------------
// Game pictures

GameArtwork::~GameArtwork() { release(); }

void GameArtwork::release() {
  deleteTexture(mapPicture);
  for (Texture& snapshot : snapshots) deleteTexture(snapshot);
  snapshots.clear();
  deleteTexture(buttonTexture);
  buttonShade = 1.0f;
  buttonRange = {};
  deleteTexture(cardSprite);
  slides.clear();
  hasArtwork = false;
}

namespace {

// A picture that cannot be read or decoded is left out; it is named once on standard error, since
// a missing picture in the hub says nothing of why. One that is not there at all is no news.
bool readBti(const std::filesystem::path& folder, const std::string& name, DecodedImage& image) {
  std::string problem;
  if (readBtiFile(folder / (name + ".bti"), image, problem)) return true;
  if (!problem.empty()) {
    const char* stop = problem.ends_with('.') ? "" : ".";
    std::fprintf(stderr, "%s%s The hub goes on without it.\n", problem.c_str(), stop);
    std::fflush(stderr);
  }
  return false;
}

}  // namespace

Texture loadBti(const std::filesystem::path& folder, const std::string& name) {
  DecodedImage image;
  if (!readBti(folder, name, image)) return {};
  return makeTexture(image, 0);
}

namespace {

// A slide covers the whole window: a small picture is enlarged smoothly first, so that it does
// not show its pixels as steps.
constexpr int kSlideSmoothHeight = 480;

Texture loadSlide(const std::filesystem::path& folder, const std::string& name) {
  DecodedImage image;
  if (!readBti(folder, name, image)) return {};
  return makeTexture(enlargeSmoothly(std::move(image), kSlideSmoothHeight), 0);
}

}  // namespace

void loadGameArtwork(GameArtwork& artwork, const std::string& dataDirPath) {
  if (dataDirPath.empty()) return;
  const std::filesystem::path dataDir = pathFromText(dataDirPath);
  std::error_code ec;
  std::filesystem::path folder = dataDir / "eng_tex" / "screen";
  if (!std::filesystem::is_directory(folder, ec)) {
    folder = dataDir / "otona_tex" / "screen";
    if (!std::filesystem::is_directory(folder, ec)) return;
  }

  artwork.mapPicture = loadSlide(folder, "w_map");
  for (const char* name : {"fo_snap", "ya_snap", "ga_snap", "pr_snap", "ca_snap"}) {
    Texture snapshot = loadSlide(folder, name);
    if (snapshot.id != 0) artwork.snapshots.push_back(snapshot);
  }
  DecodedImage button;
  if (readBti(folder, "w08_160", button)) {
    artwork.buttonTexture = makeTexture(button, 0);
    artwork.buttonShade = pillPictureShade(button);
    artwork.buttonRange = pillLabelRange(button, artwork.buttonShade);
  }
  artwork.cardSprite = loadBti(folder, "sun_64");
  artwork.hasArtwork = artwork.mapPicture.id != 0 || !artwork.snapshots.empty();

  const auto addSlide = [&](const Texture& picture) {
    if (artwork.slides.empty()) startSlideshow(artwork.show);
    artwork.slides.push_back(picture);
  };
  if (artwork.mapPicture.id != 0) addSlide(artwork.mapPicture);
  for (const Texture& snapshot : artwork.snapshots) addSlide(snapshot);
}

// ---------------------------------------------------------------------------------------------
// Banner

Texture makeBannerTexture(int targetHeight) {
  DecodedImage image;
  std::string error;
  if (!decodePicture(embedded::bannerPng(), image, error)) return {};
  return makeTexture(image, targetHeight);
}

// ---------------------------------------------------------------------------------------------
// Background

void drawBackground(ImDrawList* list, ImVec2 display, GameArtwork& artwork, float dt) {
  if (display.x <= 0 || display.y <= 0) return;
  // The picture, from the back: the gradient, the slideshow with its cross-fade, the veil over
  // the slides, and the glow. A software renderer pays a fill for every layer over the window, so
  // the layers are merged where the arithmetic of blending allows it: the glow is folded into the
  // layer under it (each region of its stacked circles gets the colour and alpha that blend to the
  // same result), an opaque slide hides the gradient, and the window's first layer, being opaque,
  // is drawn without blending.
  const Shade gradientTop = shade255(9, 34, 14, 255), gradientBottom = shade255(28, 84, 36, 255);
  const Shade veilTop = shade255(6, 30, 10, 165), veilBottom = shade255(14, 54, 20, 195);
  const Shade light{palette::lightGreen.x, palette::lightGreen.y, palette::lightGreen.z, 1};

  // The veil and the glow over it as one layer: alpha 1 - (1 - veil)(1 - glow), and the colour
  // that blends to the same result.
  const auto veilAndGlow = [&](ImVec2 point, int k) {
    const Shade veil = vertical(veilTop, veilBottom, point.y, display.y);
    const float glow = glowAlpha(k);
    const float alpha = 1 - (1 - veil.a) * (1 - glow);
    const auto mix = [&](float v, float l) { return (v * veil.a * (1 - glow) + l * glow) / alpha; };
    return Shade{mix(veil.r, light.r), mix(veil.g, light.g), mix(veil.b, light.b), alpha};
  };

  const int slideCount = static_cast<int>(artwork.slides.size());
  if (slideCount == 0) {
    drawUnblended(list, [&] {
      addGlowCells(list, display, [&](ImVec2 point, int k) {
        const Shade under = vertical(gradientTop, gradientBottom, point.y, display.y);
        const float glow = glowAlpha(k);
        return packed({under.r * (1 - glow) + light.r * glow, under.g * (1 - glow) + light.g * glow,
                       under.b * (1 - glow) + light.b * glow, 1});
      });
    });
    return;
  }

  Slideshow& show = artwork.show;
  advanceSlideshow(show, slideCount, dt);
  const int current = show.index % slideCount;
  const Texture& shown = artwork.slides[current];
  const std::pair<ImVec2, ImVec2> area =
      slideTextureArea(shown, show.current, std::clamp(show.timer / kSlideMotionTime, 0.0f, 1.0f), display);
  const bool fading = show.timer > kSlideOverlap;
  const Texture& next = artwork.slides[(current + 1) % slideCount];
  std::pair<ImVec2, ImVec2> nextArea;
  int fade = 0;
  if (fading) {
    const float since = show.timer - kSlideOverlap;
    fade = static_cast<int>(255 * smoothstep(std::clamp(since / (kSlideChange - kSlideOverlap), 0.0f, 1.0f)));
    nextArea = slideTextureArea(next, show.next, std::clamp(since / kSlideMotionTime, 0.0f, 1.0f), display);
  }
  const auto veilColour = [&](ImVec2 point, int k) { return packed(veilAndGlow(point, k)); };

  // Opaque slides and the veil in one pass: the veil's triangles sample the slides themselves.
  if (shown.opaque && (!fading || next.opaque) && !artwork.drawInLayers && veiledSlidesAvailable()) {
    const ImVec2 size(area.second.x - area.first.x, area.second.y - area.first.y);
    VeiledSlides pass;
    pass.shown = textureId(shown);
    if (fading) {
      pass.next = textureId(next);
      pass.fade = static_cast<float>(fade) / 255;
      pass.nextScale = ImVec2((nextArea.second.x - nextArea.first.x) / size.x, (nextArea.second.y - nextArea.first.y) / size.y);
      pass.nextOffset =
          ImVec2(nextArea.first.x - area.first.x * pass.nextScale.x, nextArea.first.y - area.first.y * pass.nextScale.y);
    }
    beginVeiledSlides(list, pass);
    list->PushTextureID(pass.shown);
    addGlowCells(list, display, veilColour, [&](ImVec2 point) {
      return ImVec2(area.first.x + point.x / display.x * size.x, area.first.y + point.y / display.y * size.y);
    });
    list->PopTextureID();
    endVeiledSlides(list);
    return;
  }

  const auto drawShown = [&] { list->AddImage(textureId(shown), ImVec2(0, 0), display, area.first, area.second); };
  if (shown.opaque) {
    drawUnblended(list, drawShown);  // it covers the gradient
  } else {
    const ImU32 top = packed(gradientTop), bottom = packed(gradientBottom);
    list->AddRectFilledMultiColor(ImVec2(0, 0), display, top, top, bottom, bottom);
    drawShown();
  }
  if (fading) {
    list->AddImage(textureId(next), ImVec2(0, 0), display, nextArea.first, nextArea.second, IM_COL32(255, 255, 255, fade));
  }
  addGlowCells(list, display, veilColour);
}

// ---------------------------------------------------------------------------------------------
// Card decorations

void drawCardFlower(ImDrawList* list, ImVec2 centre, float cardScale, float cardWidth, float elapsed) {
  const float f = 0.35f * cardScale * cardWidth / 2;
  for (int i = 0; i < 5; ++i) {
    const float angle = 2 * kPi * i / 5 + 0.2f * elapsed;
    const ImVec2 petal(centre.x + 0.62f * f * std::cos(angle), centre.y + 0.62f * f * std::sin(angle));
    addEllipseFilled(list, petal, ImVec2(0.55f * f, 0.3f * f), angle, rgba(255, 255, 250, 255), 16);
  }
  list->AddCircleFilled(centre, 0.34f * f, rgba(255, 196, 40, 255), 16);
  list->AddCircleFilled(ImVec2(centre.x - 0.08f * f, centre.y - 0.08f * f), 0.14f * f, rgba(255, 236, 150, 255), 12);
}

void drawCardSprite(ImDrawList* list, const Texture& sprite, ImVec2 cardMin, ImVec2 cardMax, float hover,
                    float elapsed) {
  if (sprite.id == 0 || hover <= 0.02f) return;
  const float half = 34 * hover / 2;
  const ImVec2 centres[2] = {ImVec2(cardMin.x + 10, cardMin.y + 10), ImVec2(cardMax.x - 10, cardMax.y - 60)};
  const ImU32 tint = IM_COL32(255, 255, 255, static_cast<int>(255 * std::clamp(hover, 0.0f, 1.0f)));
  for (int k = 0; k < 2; ++k) {
    const float angle = k + 1.5f * elapsed;
    const float c = std::cos(angle), s = std::sin(angle);
    const auto corner = [&](float x, float y) {
      return ImVec2(centres[k].x + x * c - y * s, centres[k].y + x * s + y * c);
    };
    list->AddImageQuad(textureId(sprite), corner(-half, -half), corner(half, -half), corner(half, half),
                       corner(-half, half), ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1), tint);
  }
}

}  // namespace tovrik::launcher
