/*
 * Builds the sample disc's textures procedurally: each named picture is mapped to a motif and a
 * variant, its pixels are computed on demand per coordinate, and they are packed into GameCube
 * texture blocks for the picture's format. screenPictures lists the names, formats and sizes.
 * makeBti wraps one picture's encoded pixels in a 32-byte header. bannerPixels encodes a fixed 96
 * x 32 landscape in RGB5A3. No picture is held in memory as a whole; encode calls paint once per
 * pixel, block by block, so the output depends only on the inputs and is the same on every run.
 */
#include "pictures.h"

#include <algorithm>
#include <cstdlib>

namespace tovrik::tools {
namespace {

// Channels are plain ints in 0..255; alpha defaults to opaque, so motifs that omit it are fully
// opaque.
struct Rgba {
  int r = 0, g = 0, b = 0, a = 255;
};

enum class Motif { Landscape, Map, Button, Sun };

struct Source {
  Motif motif;
  int variant;
  int width;
  int height;
};

// Integer interpolation in which step runs from 0 to steps. For example, lerp(250, 190, 44, 88) =
// 250 - 60 * 44 / 88 = 220. The max with 1 avoids a division by zero when a picture has zero
// height.
int lerp(int from, int to, int step, int steps) { return from + (to - from) * step / std::max(steps, 1); }

// A small landscape: sky, sun, a ridge of hills and fields. `variant` shifts colours and shapes so
// that every snapshot looks different.
Rgba landscape(int x, int y, int w, int h, int variant) {
  // The sky fades from a variant-tinted colour at the top to a pale blue at the bottom.
  Rgba sky{lerp(40 + variant * 25, 205, y, h), lerp(90 + variant * 10, 225, y, h), lerp(200 - variant * 20, 250, y, h)};
  // Variants alternate the sun between 3/5 and 4/5 of the width.
  const int sunX = w * (3 + variant % 2) / 5;
  const int sunY = h / 4;
  const int sunRadius = h / 8 + variant;
  const int dx = x - sunX;
  const int dy = y - sunY;
  if (dx * dx + dy * dy < sunRadius * sunRadius) return {255, 220 - variant * 10, 80};
  const int period = 48 + variant * 8;
  const int phase = (x + variant * 17) % period;
  // A triangle wave: |phase - period/2| peaks at period/2, so the ridge rises from 3/5 of the
  // height by at most h/6. For variant 0 (period 48) that is 24 * h / 144.
  const int ridge = h * 3 / 5 - std::abs(phase - period / 2) * h / (3 * period);
  if (y < ridge) return sky;
  // The river passes through the centre with slope (variant - 2)/3, so it is vertical for variant
  // 2. It widens by one pixel per ten rows below the ridge.
  const int river = w / 2 + (y - h / 2) * (variant - 2) / 3;
  if (std::abs(x - river) < 3 + (y - ridge) / 10) return {60, 110, 200};
  const int checker = ((x / 8) + (y / 8)) % 2;
  return {50 + checker * 25 + variant * 5, lerp(150, 100, y - ridge, h - ridge), 60 + variant * 8};
}

// An island map: water with waves, three round islands with sandy shores, a path between them.
Rgba worldMap(int x, int y, int w, int h) {
  struct Island {
    int cx, cy, radius;
  };
  const Island islands[] = {{w / 4, h / 3, h / 4}, {w * 2 / 3, h / 2, h / 3}, {w / 3, h * 4 / 5, h / 6}};
  // best is the smallest of dx² + dy² - r² over the islands, which is negative inside any of them.
  // The start value 1 << 30 exceeds any real result for these picture sizes.
  int best = 1 << 30;
  for (const Island& island : islands) {
    const int dx = x - island.cx;
    const int dy = y - island.cy;
    best = std::min(best, dx * dx + dy * dy - island.radius * island.radius);
  }
  // Pixels more than 400 squared-units inside an island are land. From -400 up to 0 is the sandy
  // shore.
  if (best < -400) {
    // A cross product of the pixel's offset from the first island's centre with the direction to
    // the second island's centre. Its size is proportional to the pixel's distance from the line
    // through both centres, so the path is only painted where that line crosses land.
    const bool path = std::abs((y - h / 3) * (w * 2 / 3 - w / 4) - (x - w / 4) * (h / 2 - h / 3)) < 2 * w;
    if (path) return {170, 130, 80};
    // The modulo terms give a cheap, repeatable speckle on the land.
    return {80 + (x * y) % 23, 160 - (x + y) % 17, 70};
  }
  if (best < 0) return {225, 205, 140};
  // Diagonal bands along x + 2y, six pixels wide; one band in five is lighter.
  const int wave = ((x + 2 * y) / 6) % 5 == 0 ? 25 : 0;
  return {30 + wave, 80 + wave, 160 + wave};
}

// A pill-shaped button face with soft alpha at its rim.
Rgba button(int x, int y, int w, int h) {
  const int radius = h / 2;
  int dx = 0;
  // dx is the horizontal distance into an end cap; the straight middle has dx 0, so its rows reach
  // the full radius.
  if (x < radius) dx = radius - x;
  else if (x >= w - radius) dx = x - (w - radius - 1);
  const int dy = y - radius;
  const int distance = dx * dx + dy * dy;
  const int limit = radius * radius;
  if (distance > limit) return {0, 0, 0, 0};
  const int shade = lerp(250, 190, y, h);
  // Beyond about 0.87 of the radius (3/4 of its square) the rim is semi-transparent. With RGB5A3
  // the alpha 136 becomes 136 >> 5 = 4.
  const int alpha = distance > limit * 3 / 4 ? 136 : 255;
  return {shade, shade, shade, alpha};
}

// A sun with eight rays on a transparent ground.
Rgba sun(int x, int y, int w, int h) {
  const int dx = x - w / 2;
  const int dy = y - h / 2;
  const int distance = dx * dx + dy * dy;
  const int core = w * 5 / 16;
  // The core's green channel drops with the squared distance. At the edge of a 64-pixel sun (core
  // radius 20) it is 210 - 399/12 = 177.
  if (distance < core * core) return {255, 210 - distance / 12, 60, 255};
  // Four lines through the centre (horizontal, vertical and both diagonals), each about five
  // pixels wide, give the eight rays.
  const bool ray = std::abs(dx) < 3 || std::abs(dy) < 3 || std::abs(dx - dy) < 3 || std::abs(dx + dy) < 3;
  const int reach = w * 15 / 32;
  if (ray && distance < reach * reach) return {255, 150, 40, 160};
  return {0, 0, 0, 0};
}

Rgba paint(const Source& source, int x, int y) {
  switch (source.motif) {
    case Motif::Landscape: return landscape(x, y, source.width, source.height, source.variant);
    case Motif::Map: return worldMap(x, y, source.width, source.height);
    case Motif::Button: return button(x, y, source.width, source.height);
    case Motif::Sun: return sun(x, y, source.width, source.height);
  }
  return {};
}

// The weights sum to 256, so white (255, 255, 255) maps to exactly 255.
int intensity(const Rgba& pixel) { return (pixel.r * 77 + pixel.g * 150 + pixel.b * 29) >> 8; }

std::uint16_t toRgb565(const Rgba& pixel) {
  // For example, (255, 128, 0) gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
  return static_cast<std::uint16_t>(((pixel.r >> 3) << 11) | ((pixel.g >> 2) << 5) | (pixel.b >> 3));
}

std::uint16_t toRgb5A3(const Rgba& pixel) {
  // With the top bit set, an opaque pixel keeps five bits per colour. Otherwise the value holds 3
  // bits of alpha and 4 bits per colour: (250, 250, 250, 136) becomes 0x4FFF.
  if (pixel.a >= 255) {
    return static_cast<std::uint16_t>(0x8000 | ((pixel.r >> 3) << 10) | ((pixel.g >> 3) << 5) | (pixel.b >> 3));
  }
  return static_cast<std::uint16_t>(((pixel.a >> 5) << 12) | ((pixel.r >> 4) << 8) | ((pixel.g >> 4) << 4) |
                                    (pixel.b >> 4));
}

// Texture data is big-endian.
void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

Rgba expand565(std::uint16_t value) {
  // Scales each field back to the full 0..255 range, so 31 and 63 both map to 255.
  return {((value >> 11) & 31) * 255 / 31, ((value >> 5) & 63) * 255 / 63, (value & 31) * 255 / 31};
}

// One 4 x 4 sub-block of CMPR: the brightest and darkest pixels as end points, every pixel the
// nearest of the four palette colours.
void encodeCmprSubBlock(const Source& source, int left, int top, std::vector<std::uint8_t>& out) {
  Rgba pixels[16];
  bool inside[16] = {};
  int brightest = -1, darkest = -1;
  for (int i = 0; i < 16; ++i) {
    const int x = left + i % 4;
    const int y = top + i / 4;
    if (x >= source.width || y >= source.height) continue;
    inside[i] = true;
    pixels[i] = paint(source, x, y);
    if (brightest < 0 || intensity(pixels[i]) > intensity(pixels[brightest])) brightest = i;
    if (darkest < 0 || intensity(pixels[i]) < intensity(pixels[darkest])) darkest = i;
  }
  // A sub-block lying wholly outside the picture has no pixels, so both end points are 0 and every
  // index is 0.
  std::uint16_t c0 = brightest < 0 ? 0 : toRgb565(pixels[brightest]);
  std::uint16_t c1 = darkest < 0 ? 0 : toRgb565(pixels[darkest]);
  // CMPR decodes in four-colour mode only when the first end point is the larger value, hence the
  // swap.
  if (c0 < c1) std::swap(c0, c1);
  put16(out, c0);
  put16(out, c1);
  Rgba palette[4] = {expand565(c0), expand565(c1), {}, {}};
  palette[2] = {(2 * palette[0].r + palette[1].r) / 3, (2 * palette[0].g + palette[1].g) / 3,
                (2 * palette[0].b + palette[1].b) / 3};
  palette[3] = {(palette[0].r + 2 * palette[1].r) / 3, (palette[0].g + 2 * palette[1].g) / 3,
                (palette[0].b + 2 * palette[1].b) / 3};
  const int choices = c0 > c1 ? 4 : 1;  // equal end points: one colour, index 0 everywhere
  for (int row = 0; row < 4; ++row) {
    std::uint8_t bits = 0;
    for (int column = 0; column < 4; ++column) {
      const int i = row * 4 + column;
      int chosen = 0;
      if (inside[i]) {
        int bestDistance = 1 << 30;
        for (int c = 0; c < choices; ++c) {
          const int dr = pixels[i].r - palette[c].r, dg = pixels[i].g - palette[c].g, db = pixels[i].b - palette[c].b;
          const int distance = dr * dr + dg * dg + db * db;
          if (distance < bestDistance) {
            bestDistance = distance;
            chosen = c;
          }
        }
      }
      // Two bits per pixel; the leftmost column takes the top bits of the row byte.
      bits = static_cast<std::uint8_t>(bits | (chosen << (6 - 2 * column)));
    }
    out.push_back(bits);
  }
}

struct BlockShape {
  int width, height;
};

BlockShape blockShape(TextureFormat format) {
  switch (format) {
    case TextureFormat::I4:
    // CMPR's 8 x 8 blocks are written as four 4 x 4 sub-blocks. I4 packs two pixels per byte, so
    // its 8-pixel-wide rows always pair up within a row.
    case TextureFormat::Cmpr: return {8, 8};
    case TextureFormat::I8:
    case TextureFormat::IA4: return {8, 4};
    default: return {4, 4};
  }
}

std::vector<std::uint8_t> encode(const Source& source, TextureFormat format) {
  std::vector<std::uint8_t> out;
  const BlockShape shape = blockShape(format);
  for (int top = 0; top < source.height; top += shape.height) {
    for (int left = 0; left < source.width; left += shape.width) {
      if (format == TextureFormat::Cmpr) {
        // Sub-block order is top-left, top-right, bottom-left, bottom-right; each takes 8 bytes.
        for (int sub = 0; sub < 4; ++sub) encodeCmprSubBlock(source, left + (sub % 2) * 4, top + (sub / 2) * 4, out);
        continue;
      }
      std::vector<Rgba> block;
      for (int y = top; y < top + shape.height; ++y) {
        for (int x = left; x < left + shape.width; ++x) {
          // Blocks that cross the right or bottom edge are filled with transparent black, so every
          // block is complete. A 150 x 110 picture thus encodes as 38 x 28 blocks.
          block.push_back(x < source.width && y < source.height ? paint(source, x, y) : Rgba{0, 0, 0, 0});
        }
      }
      switch (format) {
        case TextureFormat::I4:
          for (std::size_t i = 0; i < block.size(); i += 2) {
            // The first pixel of each pair goes in the high nibble.
            out.push_back(static_cast<std::uint8_t>(((intensity(block[i]) >> 4) << 4) | (intensity(block[i + 1]) >> 4)));
          }
          break;
        case TextureFormat::I8:
          for (const Rgba& pixel : block) out.push_back(static_cast<std::uint8_t>(intensity(pixel)));
          break;
        case TextureFormat::IA4:
          for (const Rgba& pixel : block) {
            out.push_back(static_cast<std::uint8_t>(((pixel.a >> 4) << 4) | (intensity(pixel) >> 4)));
          }
          break;
        case TextureFormat::IA8:
          for (const Rgba& pixel : block) {
            out.push_back(static_cast<std::uint8_t>(pixel.a));
            out.push_back(static_cast<std::uint8_t>(intensity(pixel)));
          }
          break;
        case TextureFormat::Rgb565:
          for (const Rgba& pixel : block) put16(out, toRgb565(pixel));
          break;
        case TextureFormat::Rgb5A3:
          for (const Rgba& pixel : block) put16(out, toRgb5A3(pixel));
          break;
        case TextureFormat::Rgba8:
          // Each 4 x 4 block takes 64 bytes: all sixteen alpha-red pairs first, then all sixteen
          // green-blue pairs.
          for (const Rgba& pixel : block) {
            out.push_back(static_cast<std::uint8_t>(pixel.a));
            out.push_back(static_cast<std::uint8_t>(pixel.r));
          }
          for (const Rgba& pixel : block) {
            out.push_back(static_cast<std::uint8_t>(pixel.g));
            out.push_back(static_cast<std::uint8_t>(pixel.b));
          }
          break;
        case TextureFormat::Cmpr: break;
      }
    }
  }
  return out;
}

Source sourceFor(const Picture& picture) {
  if (picture.name == "w_map") return {Motif::Map, 0, picture.width, picture.height};
  if (picture.name == "w08_160") return {Motif::Button, 0, picture.width, picture.height};
  if (picture.name == "sun_64") return {Motif::Sun, 0, picture.width, picture.height};
  // Any other name, such as one not in this list, falls back to landscape variant 0.
  const char* snapshots[] = {"fo_snap", "ya_snap", "ga_snap", "pr_snap", "ca_snap"};
  int variant = 0;
  for (int i = 0; i < 5; ++i) {
    if (picture.name == snapshots[i]) variant = i;
  }
  return {Motif::Landscape, variant, picture.width, picture.height};
}

}  // namespace

const std::vector<Picture>& screenPictures() {
  // Built once, on the first call, and shared by later calls.
  static const std::vector<Picture> pictures = {
      {"w_map", TextureFormat::Cmpr, 256, 192},    {"fo_snap", TextureFormat::Rgb565, 160, 120},
      {"ya_snap", TextureFormat::Rgba8, 160, 120}, {"ga_snap", TextureFormat::I4, 160, 120},
      {"pr_snap", TextureFormat::I8, 160, 120},    {"ca_snap", TextureFormat::IA8, 150, 110},
      {"w08_160", TextureFormat::IA4, 160, 88},    {"sun_64", TextureFormat::Rgb5A3, 64, 64},
  };
  return pictures;
}

std::vector<std::uint8_t> makeBti(const Picture& picture) {
  // The 32-byte header is zero apart from the fields set below. Width and height are stored
  // big-endian in bytes 2 to 5.
  std::vector<std::uint8_t> file(32, 0);
  file[0] = static_cast<std::uint8_t>(picture.format);
  const bool hasAlpha = picture.format == TextureFormat::IA4 || picture.format == TextureFormat::IA8 ||
                        picture.format == TextureFormat::Rgb5A3 || picture.format == TextureFormat::Rgba8;
  // Set only for the formats that carry an alpha channel.
  file[1] = hasAlpha ? 1 : 0;
  file[2] = static_cast<std::uint8_t>(picture.width >> 8);
  file[3] = static_cast<std::uint8_t>(picture.width);
  file[4] = static_cast<std::uint8_t>(picture.height >> 8);
  file[5] = static_cast<std::uint8_t>(picture.height);
  file[0x14] = 1;  // linear filters
  file[0x15] = 1;
  file[0x18] = 1;  // one image, no mipmaps
  file[0x1F] = 32;  // the image data starts right after the header
  const std::vector<std::uint8_t> pixels = encode(sourceFor(picture), picture.format);
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

std::vector<std::uint8_t> bannerPixels() {
  // Every landscape pixel is opaque, so each RGB5A3 value takes the five-bit opaque form. The
  // result is 96 * 32 * 2 = 6144 bytes.
  return encode({Motif::Landscape, 3, 96, 32}, TextureFormat::Rgb5A3);
}

}  // namespace tovrik::tools
