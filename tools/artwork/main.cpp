// Draws the launcher's own artwork: the banner (1800 x 400, transparent background) and the 64 x 64
// window icon, both showing the project's badge (a round dark-green badge with an orange ring, a
// dark VR headset with two light-blue lenses and a sprout with one leaf rising from it), and the
// Windows program's icon file with the same badge drawn at each size the shell asks for. With
// --bti-samples it writes a set of game-style .bti pictures for previews and window tests.
//
//   draw-artwork OUTPUT_FOLDER [--font FILE.ttf]     writes banner.png, window_icon.png and launcher.ico
//   draw-artwork --bti-samples FOLDER                writes w_map.bti, *_snap.bti, w08_160.bti, sun_64.bti

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stb_image_write.h"
#include "stb_truetype.h"

#include "bti_writer.h"
#include "canvas.h"

namespace tovrik::artwork {
namespace {


// ---------------------------------------------------------------------------------------------
// The badge

Colour badgeInterior(Vec p, Vec centre, float radius) {
  // A dark green that lightens towards the upper left, as if lit from there.
  const float t = std::clamp(length(p - (centre + Vec{-0.35f * radius, -0.45f * radius})) / (1.6f * radius), 0.0f, 1.0f);
  return mix(rgb(38, 104, 48), rgb(10, 44, 18), t);
}

void paintBadge(Canvas& canvas, Vec c, float r) {
  const auto at = [&](float x, float y) { return c + Vec{x * r, y * r}; };
  const float innerRadius = 0.80f * r;
  const auto inside = [&](Vec p) { return circleDistance(p, c, innerRadius); };

  // Soft shadow, dark outline, orange ring with a lighter upper edge, then the green face.
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const Vec p{x + 0.5f, y + 0.5f};
      const float d = circleDistance(p, at(0.02f, 0.05f), r);
      if (d > 0.25f * r) continue;
      const float alpha = d <= 0 ? 0.45f : 0.45f * std::exp(-d / (0.06f * r));
      canvas.blend(x, y, rgb(0, 0, 0), alpha);
    }
  }
  canvas.paint([&](Vec p) { return circleDistance(p, c, r); }, rgb(8, 30, 12));
  canvas.paint([&](Vec p) { return circleDistance(p, c, 0.95f * r); },
               [&](Vec p) {
                 const float t = std::clamp((p.y - (c.y - r)) / (2 * r), 0.0f, 1.0f);
                 return mix(rgb(255, 196, 84), rgb(226, 116, 14), t);
               });
  canvas.paint([&](Vec p) { return circleDistance(p, c, 0.84f * r); }, rgb(8, 30, 12));
  canvas.paint(inside, [&](Vec p) { return badgeInterior(p, c, r); });

  // Everything below is clipped to the face: a union's distance is the max with the face's.
  const auto clipped = [&](auto shape) { return [=](Vec p) { return std::max(shape(p), inside(p)); }; };

  // The headset's strap, then its body with a light top edge, the nose notch and the lenses.
  canvas.paint(clipped([&](Vec p) { return capsuleDistance(p, at(-0.9f, 0.10f), at(0.9f, 0.10f), 0.055f * r); }),
               rgb(16, 20, 24));
  const auto body = [&](Vec p) { return roundedBoxDistance(p, at(0, 0.17f), Vec{0.56f * r, 0.25f * r}, 0.17f * r); };
  canvas.paint(body, [&](Vec p) {
    const float t = std::clamp((p.y - (c.y - 0.08f * r)) / (0.5f * r), 0.0f, 1.0f);
    return mix(rgb(70, 78, 88), rgb(22, 25, 31), std::sqrt(t));
  });
  canvas.paint([&](Vec p) { return std::max(body(p) + 0.035f * r, -roundedBoxDistance(p, at(0, 0.145f), Vec{0.56f * r, 0.25f * r}, 0.17f * r)); },
               rgb(118, 128, 140), 0.7f);
  canvas.paint([&](Vec p) { return circleDistance(p, at(0, 0.45f), 0.11f * r); },
               [&](Vec p) { return badgeInterior(p, c, r); });
  for (const float side : {-1.0f, 1.0f}) {
    const Vec lens = at(0.27f * side, 0.17f);
    canvas.paint([&](Vec p) { return circleDistance(p, lens, 0.165f * r); }, rgb(10, 14, 18));
    canvas.paint([&](Vec p) { return circleDistance(p, lens, 0.135f * r); }, [&](Vec p) {
      const float t = std::clamp((p.y - (lens.y - 0.135f * r)) / (0.27f * r), 0.0f, 1.0f);
      return mix(rgb(176, 232, 255), rgb(64, 150, 226), t);
    });
    canvas.paint([&](Vec p) { return circleDistance(p, lens + Vec{-0.045f * r, -0.05f * r}, 0.038f * r); },
                 rgb(255, 255, 255), 0.85f);
  }

  // The sprout: a gently bent stem from the headset's top and one leaf to the right.
  const Colour stem = rgb(74, 168, 66);
  canvas.paint([&](Vec p) { return capsuleDistance(p, at(0, -0.06f), at(0.025f, -0.27f), 0.048f * r); }, stem);
  canvas.paint([&](Vec p) { return capsuleDistance(p, at(0.025f, -0.27f), at(-0.015f, -0.46f), 0.044f * r); }, stem);
  const Vec leafCentre = at(0.2f, -0.5f);
  const float leafAngle = -0.55f;
  canvas.paint([&](Vec p) { return ellipseDistance(p, leafCentre, Vec{0.24f * r, 0.105f * r}, leafAngle); },
               [&](Vec p) {
                 const float t = std::clamp((p.y - (leafCentre.y - 0.2f * r)) / (0.4f * r), 0.0f, 1.0f);
                 return mix(rgb(150, 226, 104), rgb(58, 150, 56), t);
               });
  const Vec ribFrom = leafCentre + Vec{-std::cos(leafAngle) * 0.2f * r, -std::sin(leafAngle) * 0.2f * r};
  const Vec ribTo = leafCentre + Vec{std::cos(leafAngle) * 0.17f * r, std::sin(leafAngle) * 0.17f * r};
  canvas.paint([&](Vec p) { return capsuleDistance(p, ribFrom, ribTo, 0.012f * r); }, rgb(40, 116, 44), 0.8f);
}

// ---------------------------------------------------------------------------------------------
// The banner's lettering: the text's signed distance field, then glow, outline and fill from it.

struct TextField {
  std::vector<float> distance;  // pixels, positive outside the letters
  int width = 0;
  int height = 0;
};

bool layoutText(const std::vector<unsigned char>& fontBytes, const std::string& text, float left, float right,
                float centreY, float maxCapHeight, float padding, TextField& field) {
  stbtt_fontinfo font;
  if (!stbtt_InitFont(&font, fontBytes.data(), stbtt_GetFontOffsetForIndex(fontBytes.data(), 0))) return false;
  int x0, y0, x1, y1;
  if (!stbtt_GetCodepointBox(&font, 'H', &x0, &y0, &x1, &y1)) return false;
  const float capUnits = static_cast<float>(y1 - y0);

  const auto widthAt = [&](float scale) {
    float w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      int advance, bearing;
      stbtt_GetCodepointHMetrics(&font, text[i], &advance, &bearing);
      w += advance * scale;
      if (i + 1 < text.size()) w += stbtt_GetCodepointKernAdvance(&font, text[i], text[i + 1]) * scale;
    }
    return w;
  };
  float scale = maxCapHeight / capUnits;
  const float available = right - left;
  if (widthAt(scale) > available) scale *= available / widthAt(scale);
  const float baseline = centreY + capUnits * scale / 2;

  const float distScale = 127.0f / padding;
  float pen = left + (available - widthAt(scale)) / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = stbtt_GetCodepointSDF(&font, scale, text[i], static_cast<int>(padding), 128, distScale,
                                               &w, &h, &xoff, &yoff);
    const float origin = std::floor(pen);  // glyphs land on whole pixels; the pen keeps the fraction
    if (sdf) {
      for (int gy = 0; gy < h; ++gy) {
        for (int gx = 0; gx < w; ++gx) {
          const int cx = static_cast<int>(origin) + xoff + gx;
          const int cy = static_cast<int>(std::lround(baseline)) + yoff + gy;
          if (cx < 0 || cy < 0 || cx >= field.width || cy >= field.height) continue;
          const float d = (128.0f - sdf[gy * w + gx]) / distScale;
          float& slot = field.distance[static_cast<size_t>(cy) * field.width + cx];
          slot = std::min(slot, d);
        }
      }
      stbtt_FreeSDF(sdf, nullptr);
    }
    int advance, bearing;
    stbtt_GetCodepointHMetrics(&font, text[i], &advance, &bearing);
    pen += advance * scale;
    if (i + 1 < text.size()) pen += stbtt_GetCodepointKernAdvance(&font, text[i], text[i + 1]) * scale;
  }
  return true;
}

// `edges` is a precise field for the fill and the outline; `glow` reaches far enough for the glow
// to fade out completely before the field's range ends (else the glyph boxes would show).
void paintLettering(Canvas& canvas, const TextField& edges, const TextField& glow, float top, float bottom) {
  constexpr float kOutline = 9.0f;
  constexpr float kGlow = 12.0f;
  const auto distanceAt = [&](Vec p) {
    return edges.distance[static_cast<size_t>(p.y) * edges.width + static_cast<size_t>(p.x)];
  };
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const float d = glow.distance[static_cast<size_t>(y) * glow.width + x] - kOutline;
      if (d > 48) continue;
      const float fade = 1 - std::clamp(d / 48, 0.0f, 1.0f);
      canvas.blend(x, y, rgb(255, 150, 30), 0.6f * std::exp(-std::max(d, 0.0f) / kGlow) * fade * fade);
    }
  }
  canvas.paint([&](Vec p) { return distanceAt(p) - kOutline; }, rgb(22, 36, 16));
  canvas.paint(distanceAt, [&](Vec p) {
    const float t = std::clamp((p.y - top) / (bottom - top), 0.0f, 1.0f);
    return t < 0.5f ? mix(rgb(255, 214, 120), rgb(255, 164, 44), t * 2) : mix(rgb(255, 164, 44), rgb(236, 118, 12), (t - 0.5f) * 2);
  });
}

// ---------------------------------------------------------------------------------------------
// Sample game pictures

Colour landscape(float u, float v, Colour skyTop, Colour skyBottom, Colour hills, Colour ground, float phase) {
  const float hill = 0.55f + 0.08f * std::sin(u * 7 + phase) + 0.04f * std::sin(u * 17 + 2 * phase);
  if (v < hill) return mix(skyTop, skyBottom, v / hill);
  const float far = 0.75f + 0.05f * std::sin(u * 5 - phase);
  if (v < far) return mix(hills, ground, (v - hill) / (far - hill) * 0.5f);
  return mix(ground, rgb(20, 60, 24), (v - far) / (1 - far));
}

RgbaPicture samplePicture(int width, int height, const std::function<Colour(float, float)>& colourAt) {
  RgbaPicture picture{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Colour c = colourAt((x + 0.5f) / width, (y + 0.5f) / height);
      std::uint8_t* px = &picture.pixels[(static_cast<size_t>(y) * width + x) * 4];
      px[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255);
      px[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255);
      px[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255);
      px[3] = static_cast<std::uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255);
    }
  }
  return picture;
}

bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The pill buttons' picture: a rounded bar lit from above; `striped`, with white and black stripes
// through it, a picture as harsh under the labels as a disc could give (for the label tests).
RgbaPicture pillPicture(bool striped) {
  return samplePicture(160, 88, [striped](float u, float v) {
    const float d = roundedBoxDistance(Vec{u * 160, v * 88}, Vec{80, 44}, Vec{78, 42}, 42);
    float shade = 0.75f + 0.25f * (1 - v);
    const float column = std::fmod(u * 160, 20.0f);
    if (striped && column < 4) shade = 1.0f;
    if (striped && column >= 10 && column < 14) shade = 0.0f;
    return Colour{shade, shade, shade, std::clamp(0.5f - d, 0.0f, 1.0f)};
  });
}

int writeStripedPill(const std::filesystem::path& path) {
  if (!writeBytes(path, encodeBti(BtiFormat::Rgb5a3, pillPicture(true)))) {
    std::fprintf(stderr, "artwork: cannot write %s\n", path.string().c_str());
    return 1;
  }
  std::printf("artwork: wrote the striped pill picture to %s\n", path.string().c_str());
  return 0;
}

int writeBtiSamples(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  struct Sample {
    const char* name;
    BtiFormat format;
    RgbaPicture picture;
  };
  const int w = 320, h = 240;
  std::vector<Sample> samples;
  samples.push_back({"w_map", BtiFormat::Rgb565, samplePicture(w, h, [](float u, float v) {
    const float river = std::fabs(v - 0.5f - 0.18f * std::sin(u * 9));
    if (river < 0.035f) return rgb(70, 140, 220);
    const float grid = std::fmod(u * 8, 1.0f) < 0.03f || std::fmod(v * 6, 1.0f) < 0.04f ? 0.85f : 1.0f;
    Colour land = mix(rgb(120, 170, 80), rgb(200, 190, 120), 0.5f + 0.5f * std::sin(u * 13 + v * 7));
    land.r *= grid; land.g *= grid; land.b *= grid;
    return land;
  })});
  samples.push_back({"fo_snap", BtiFormat::Cmpr, samplePicture(w, h, [](float u, float v) {
    const Colour base = landscape(u, v, rgb(90, 160, 230), rgb(200, 230, 250), rgb(60, 130, 60), rgb(90, 160, 70), 0.3f);
    const float tree = std::fabs(std::fmod(u * 10, 1.0f) - 0.5f);
    return (v > 0.62f && v < 0.8f && tree < 0.18f) ? rgb(30, 90, 40) : base;
  })});
  samples.push_back({"ya_snap", BtiFormat::Rgb5a3, samplePicture(w, h, [](float u, float v) {
    return landscape(u, v, rgb(120, 60, 120), rgb(250, 160, 80), rgb(110, 80, 60), rgb(150, 120, 60), 1.7f);
  })});
  samples.push_back({"ga_snap", BtiFormat::Rgba8, samplePicture(w, h, [](float u, float v) {
    const Colour base = landscape(u, v, rgb(130, 190, 240), rgb(230, 240, 250), rgb(80, 150, 70), rgb(110, 180, 80), 2.4f);
    const float fu = std::fmod(u * 16, 1.0f) - 0.5f, fv = std::fmod(v * 12, 1.0f) - 0.5f;
    return (v > 0.78f && fu * fu + fv * fv < 0.04f) ? rgb(250, 220, 90) : base;
  })});
  samples.push_back({"pr_snap", BtiFormat::I8, samplePicture(w, h, [](float u, float v) {
    return landscape(u, v, rgb(200, 200, 200), rgb(240, 240, 240), rgb(120, 120, 120), rgb(150, 150, 150), 4.0f);
  })});
  samples.push_back({"w08_160", BtiFormat::Rgb5a3, pillPicture(false)});
  samples.push_back({"sun_64", BtiFormat::Rgb5a3, samplePicture(64, 64, [](float u, float v) {
    const Vec p{u - 0.5f, v - 0.5f};
    const float r = length(p);
    const float angle = std::atan2(p.y, p.x);
    const float rays = 0.36f + 0.1f * std::cos(angle * 8);
    if (r < 0.24f) return rgb(255, 214, 60);
    return Colour{1.0f, 0.7f, 0.2f, r < rays ? 1.0f : 0.0f};
  })});
  for (const auto& sample : samples) {
    const auto path = folder / (std::string(sample.name) + ".bti");
    if (!writeBytes(path, encodeBti(sample.format, sample.picture))) {
      std::fprintf(stderr, "artwork: cannot write %s\n", path.string().c_str());
      return 1;
    }
  }
  std::printf("artwork: wrote %zu .bti pictures to %s\n", samples.size(), folder.string().c_str());
  return 0;
}

// ---------------------------------------------------------------------------------------------

bool writePng(const std::filesystem::path& path, const Canvas& canvas) {
  const auto pixels = canvas.rgba8();
  return stbi_write_png(path.string().c_str(), canvas.width(), canvas.height(), 4, pixels.data(),
                        canvas.width() * 4) != 0;
}

void appendPng(void* context, void* data, int size) {
  auto& bytes = *static_cast<std::vector<unsigned char>*>(context);
  const auto* begin = static_cast<const unsigned char*>(data);
  bytes.insert(bytes.end(), begin, begin + size);
}

void putLittleEndian(std::vector<unsigned char>& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The program's icon: the badge drawn anew at every size (not scaled down from one picture, so that
// the small sizes stay sharp), each entry a PNG, which Windows Vista and later read at any size.
// Explorer, the taskbar, shell links and Steam take their picture from this file's sizes.
bool writeIcon(const std::filesystem::path& path) {
  const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
  std::vector<std::vector<unsigned char>> images;
  for (const int size : sizes) {
    Canvas canvas(size, size);
    // The 64-pixel badge's margin (1.5 pixels) kept in proportion, at least one pixel.
    const float margin = std::max(1.0f, size * 1.5f / 64.0f);
    paintBadge(canvas, Vec{size / 2.0f, size / 2.0f}, size / 2.0f - margin);
    const auto pixels = canvas.rgba8();
    std::vector<unsigned char> png;
    if (stbi_write_png_to_func(appendPng, &png, size, size, 4, pixels.data(), size * 4) == 0) return false;
    images.push_back(std::move(png));
  }
  // ICONDIR, then one 16-byte ICONDIRENTRY per image, then the images.
  std::vector<unsigned char> file;
  const uint32_t count = static_cast<uint32_t>(images.size());
  putLittleEndian(file, 0, 2);
  putLittleEndian(file, 1, 2);
  putLittleEndian(file, count, 2);
  uint32_t offset = 6 + 16 * count;
  for (size_t i = 0; i < images.size(); ++i) {
    const int size = sizes[i];
    file.push_back(static_cast<unsigned char>(size >= 256 ? 0 : size));  // 0 stands for 256
    file.push_back(static_cast<unsigned char>(size >= 256 ? 0 : size));
    file.push_back(0);  // no palette
    file.push_back(0);
    putLittleEndian(file, 1, 2);   // planes
    putLittleEndian(file, 32, 2);  // bits per pixel
    putLittleEndian(file, static_cast<uint32_t>(images[i].size()), 4);
    putLittleEndian(file, offset, 4);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out.flush());
}

int writeArtwork(const std::filesystem::path& folder, const std::filesystem::path& fontPath) {
  std::ifstream in(fontPath, std::ios::binary);
  std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (font.empty()) {
    std::fprintf(stderr, "artwork: cannot read the font %s\n", fontPath.string().c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);

  Canvas banner(1800, 400);
  paintBadge(banner, Vec{200, 200}, 178);
  TextField edges{std::vector<float>(1800 * 400, 1e6f), 1800, 400};
  TextField glow = edges;
  const float capHeight = 150;
  if (!layoutText(font, "PROJECT VANTREL", 430, 1770, 200, capHeight, 14, edges) ||
      !layoutText(font, "PROJECT VANTREL", 430, 1770, 200, capHeight, 64, glow)) {
    std::fprintf(stderr, "artwork: the font %s cannot be used\n", fontPath.string().c_str());
    return 1;
  }
  paintLettering(banner, edges, glow, 200 - capHeight / 2, 200 + capHeight / 2);

  Canvas icon(64, 64);
  paintBadge(icon, Vec{32, 32}, 30.5f);

  if (!writePng(folder / "banner.png", banner) || !writePng(folder / "window_icon.png", icon) ||
      !writeIcon(folder / "launcher.ico")) {
    std::fprintf(stderr, "artwork: cannot write into %s\n", folder.string().c_str());
    return 1;
  }
  std::printf("artwork: wrote banner.png, window_icon.png and launcher.ico to %s\n", folder.string().c_str());
  return 0;
}

}  // namespace
}  // namespace tovrik::artwork

int main(int argc, char** argv) {
  using namespace tovrik::artwork;
  if (argc == 3 && std::string(argv[1]) == "--bti-samples") return writeBtiSamples(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--bti-striped-pill") return writeStripedPill(argv[2]);
  std::filesystem::path font = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
  if (argc == 4 && std::string(argv[2]) == "--font") font = argv[3];
  else if (argc != 2) {
    std::fprintf(stderr,
                 "usage: draw-artwork OUTPUT_FOLDER [--font FILE.ttf]\n"
                 "       draw-artwork --bti-samples FOLDER\n"
                 "       draw-artwork --bti-striped-pill FILE.bti\n");
    return 2;
  }
  return writeArtwork(argv[1], font);
}
