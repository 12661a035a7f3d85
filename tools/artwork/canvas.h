// A small software painter for the launcher's own artwork: an RGBA float canvas (premultiplied
// alpha) that shapes given as signed distances are painted onto with analytic anti-aliasing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tovrik::artwork {

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;  // straight (not premultiplied), 0..1
};

inline Colour rgb(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }

inline Colour mix(const Colour& x, const Colour& y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

struct Vec {
  float x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, float s) { return {a.x * s, a.y * s}; }
inline float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline float length(Vec a) { return std::sqrt(dot(a, a)); }

// Signed distances in pixels: negative inside the shape.
inline float circleDistance(Vec p, Vec centre, float radius) { return length(p - centre) - radius; }

inline float roundedBoxDistance(Vec p, Vec centre, Vec halfSize, float radius) {
  const Vec q{std::fabs(p.x - centre.x) - halfSize.x + radius, std::fabs(p.y - centre.y) - halfSize.y + radius};
  const Vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

inline float capsuleDistance(Vec p, Vec a, Vec b, float radius) {
  const Vec pa = p - a, ba = b - a;
  const float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
  return length(pa - ba * h) - radius;
}

// An ellipse rotated by `angle`; the distance is approximate but exact enough for edge smoothing.
inline float ellipseDistance(Vec p, Vec centre, Vec radii, float angle) {
  const Vec d = p - centre;
  const float c = std::cos(angle), s = std::sin(angle);
  const Vec local{d.x * c + d.y * s, -d.x * s + d.y * c};
  const Vec scaled{local.x / radii.x, local.y / radii.y};
  return (length(scaled) - 1.0f) * std::min(radii.x, radii.y);
}

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0.0f) {}

  int width() const { return width_; }
  int height() const { return height_; }

  // Paints a shape: `distance` gives the signed distance at a pixel centre, `colour` the colour
  // there. Coverage falls from 1 to 0 across one pixel at the edge.
  void paint(const std::function<float(Vec)>& distance, const std::function<Colour(Vec)>& colour,
             float opacity = 1.0f) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const Vec p{x + 0.5f, y + 0.5f};
        const float coverage = std::clamp(0.5f - distance(p), 0.0f, 1.0f);
        if (coverage <= 0.0f) continue;
        blend(x, y, colour(p), coverage * opacity);
      }
    }
  }

  void paint(const std::function<float(Vec)>& distance, const Colour& colour, float opacity = 1.0f) {
    paint(distance, [&](Vec) { return colour; }, opacity);
  }

  // Source-over blending of a straight colour with the given coverage.
  void blend(int x, int y, const Colour& colour, float coverage) {
    float* px = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    const float a = std::clamp(colour.a * coverage, 0.0f, 1.0f);
    px[0] = colour.r * a + px[0] * (1 - a);
    px[1] = colour.g * a + px[1] * (1 - a);
    px[2] = colour.b * a + px[2] * (1 - a);
    px[3] = a + px[3] * (1 - a);
  }

  // 8-bit straight RGBA, rows top to bottom.
  std::vector<std::uint8_t> rgba8() const {
    std::vector<std::uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
    for (size_t i = 0; i < out.size() / 4; ++i) {
      const float a = pixels_[i * 4 + 3];
      for (int c = 0; c < 3; ++c) {
        const float straight = a > 0 ? pixels_[i * 4 + c] / a : 0.0f;
        out[i * 4 + c] = static_cast<std::uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255));
      }
      out[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
    }
    return out;
  }

 private:
  int width_;
  int height_;
  std::vector<float> pixels_;
};

}  // namespace tovrik::artwork
