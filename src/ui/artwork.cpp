// Index: slideshow clock · game pictures · banner · background · card decorations

#include "ui/artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>

#include "common/text.h"
#include "ui/bti.h"
#include "ui/embedded_resources.h"
#include "ui/pill_look.h"
#include "ui/style.h"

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

// One slide over the whole display, panned and zoomed for progress p (0..1) of its motion.
// Draws one slide over the whole display; its alpha runs from `alphaTop` at the top edge to
// `alphaBottom` at the bottom.
void drawSlide(ImDrawList* list, const Texture& picture, const PanZoom& motion, float p, ImVec2 display,
               int alphaTop, int alphaBottom) {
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
  const ImVec2 uvMin(centre.x - part.x / 2, centre.y - part.y / 2), uvMax(centre.x + part.x / 2, centre.y + part.y / 2);
  const ImU32 top = IM_COL32(255, 255, 255, alphaTop), bottom = IM_COL32(255, 255, 255, alphaBottom);
  list->PushTextureID(textureId(picture));
  list->PrimReserve(6, 4);
  const auto first = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
  for (const int corner : {0, 1, 2, 0, 2, 3}) list->PrimWriteIdx(static_cast<ImDrawIdx>(first + corner));
  list->PrimWriteVtx(ImVec2(0, 0), uvMin, top);
  list->PrimWriteVtx(ImVec2(display.x, 0), ImVec2(uvMax.x, uvMin.y), top);
  list->PrimWriteVtx(display, uvMax, bottom);
  list->PrimWriteVtx(ImVec2(0, display.y), ImVec2(uvMin.x, uvMax.y), bottom);
  list->PopTextureID();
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

// A filled ring between two radii, from quads that share their edges.
void addRingFilled(ImDrawList* list, ImVec2 centre, float inner, float outer, ImU32 colour, int segments) {
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  const auto at = [&](float radius, int i) {
    const float t = 2 * kPi * i / segments;
    return ImVec2(centre.x + radius * std::cos(t), centre.y + radius * std::sin(t));
  };
  list->PrimReserve(6 * segments, 4 * segments);
  for (int i = 0; i < segments; ++i) {
    list->PrimQuadUV(at(outer, i), at(outer, i + 1), at(inner, i + 1), at(inner, i), uv, uv, uv, uv, colour);
  }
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
  if (slideCount <= 0) return;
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
  deleteTexture(cardSprite);
  slides.clear();
  hasArtwork = false;
}

namespace {

bool readBti(const std::filesystem::path& folder, const std::string& name, DecodedImage& image) {
  std::ifstream in(folder / (name + ".bti"), std::ios::binary);
  if (!in) return false;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.size() < 32) return false;
  std::string error;
  return decodeBti(bytes, image, error);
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
  const ImU32 top = rgba(9, 34, 14, 255), bottom = rgba(28, 84, 36, 255);
  const int slideCount = static_cast<int>(artwork.slides.size());
  if (slideCount == 0 || display.x <= 0 || display.y <= 0) {
    list->AddRectFilledMultiColor(ImVec2(0, 0), display, top, top, bottom, bottom);
  } else {
    Slideshow& show = artwork.show;
    advanceSlideshow(show, slideCount, dt);
    const int current = show.index % slideCount;
    const Texture& shown = artwork.slides[current];
    const float motion = std::clamp(show.timer / kSlideMotionTime, 0.0f, 1.0f);
    constexpr int kVeilTopAlpha = 165, kVeilBottomAlpha = 195;
    const ImU32 veilTop = rgba(6, 30, 10, kVeilTopAlpha), veilBottom = rgba(14, 54, 20, kVeilBottomAlpha);
    // Every layer over the whole window costs a software renderer a full fill, so an opaque slide
    // covers the gradient instead of being drawn over it, and outside a cross-fade the veil goes
    // underneath: its colour first, then the slide letting it through by the veil's alpha, which
    // blends to the same picture as the slide under the veil.
    if (shown.opaque && show.timer <= kSlideOverlap) {
      list->AddRectFilledMultiColor(ImVec2(0, 0), display, veilTop | IM_COL32_A_MASK, veilTop | IM_COL32_A_MASK,
                                    veilBottom | IM_COL32_A_MASK, veilBottom | IM_COL32_A_MASK);
      drawSlide(list, shown, show.current, motion, display, 255 - kVeilTopAlpha, 255 - kVeilBottomAlpha);
    } else {
      if (!shown.opaque) list->AddRectFilledMultiColor(ImVec2(0, 0), display, top, top, bottom, bottom);
      drawSlide(list, shown, show.current, motion, display, 255, 255);
      if (show.timer > kSlideOverlap) {
        const float since = show.timer - kSlideOverlap;
        const int fade =
            static_cast<int>(255 * smoothstep(std::clamp(since / (kSlideChange - kSlideOverlap), 0.0f, 1.0f)));
        drawSlide(list, artwork.slides[(current + 1) % slideCount], show.next,
                  std::clamp(since / kSlideMotionTime, 0.0f, 1.0f), display, fade, fade);
      }
      list->AddRectFilledMultiColor(ImVec2(0, 0), display, veilTop, veilTop, veilBottom, veilBottom);
    }
  }

  // The glow: six light-green circles of alpha 0.025, radius 0.09 H x i for i = 6 down to 1,
  // stacked. Drawn as the rings their overlap makes (ring k under k circles, with the alpha of k
  // layers), so that each pixel is blended once: the same picture at a third of the fill work,
  // which matters with a software renderer.
  const ImVec2 centre(display.x / 2, 0.55f * display.y);
  const float layer = static_cast<float>(palette::withAlpha(palette::lightGreen, 0.025f) >> IM_COL32_A_SHIFT) / 255;
  for (int k = 1; k <= 6; ++k) {
    const ImU32 colour = palette::withAlpha(palette::lightGreen, 1 - std::pow(1 - layer, static_cast<float>(k)));
    const float outer = 0.09f * display.y * (7 - k);
    if (k < 6) {
      addRingFilled(list, centre, 0.09f * display.y * (6 - k), outer, colour, 64);
    } else {
      list->AddCircleFilled(centre, outer, colour, 64);
    }
  }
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
