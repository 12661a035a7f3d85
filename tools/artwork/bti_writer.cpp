/*
 * Encodes an RGBA picture as a 32-byte big-endian header followed by blocked image data in one of
 * five formats. encodeBti writes the header, then walks blocks left to right and top to bottom.
 * Blocks are 8x4 for I8, 8x8 for CMPR (four 4x4 sub-blocks) and 4x4 for the rest. pixelAt clamps
 * coordinates, so blocks that run past the picture repeat edge pixels. Sixteen-bit values go out
 * high byte first.
 */
#include "bti_writer.h"

#include <algorithm>
#include <array>

namespace tovrik::artwork {
namespace {

// Channels are ints, 0..255, so the sums and squares in distance and the palette averaging cannot
// wrap.
struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
};

// Pixels outside the picture (in partial blocks) repeat the nearest edge pixel.
Pixel pixelAt(const RgbaPicture& picture, int x, int y) {
  x = std::clamp(x, 0, picture.width - 1);
  y = std::clamp(y, 0, picture.height - 1);
  // Row-major with 4 bytes per pixel; the size_t cast keeps large pictures from overflowing int.
  const std::uint8_t* p = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// Keeps the top 5, 6 and 5 bits: r 255, g 128, b 0 gives 0xF800 | 0x400 = 0xFC00.
unsigned rgb565(const Pixel& p) { return ((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3); }

// Scales each field back to 0..255 rounding down, so 31 gives 255 and 16 gives 131.
Pixel from565(unsigned v) {
  return {static_cast<int>((v >> 11) & 31) * 255 / 31, static_cast<int>((v >> 5) & 63) * 255 / 63,
          static_cast<int>(v & 31) * 255 / 31, 255};
}

// Alpha of 224 or more sets the top bit and packs opaque 5:5:5 colour. Otherwise the top bit is
// clear and 3 alpha bits precede 4 bits per colour; alpha 128 becomes 4.
unsigned rgb5a3(const Pixel& p) {
  if (p.a >= 224) return 0x8000u | ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3);
  return ((p.a >> 5) << 12) | ((p.r >> 4) << 8) | ((p.g >> 4) << 4) | (p.b >> 4);
}

// Squared RGB distance; alpha is ignored.
int distance(const Pixel& x, const Pixel& y) {
  return (x.r - y.r) * (x.r - y.r) + (x.g - y.g) * (x.g - y.g) + (x.b - y.b) * (x.b - y.b);
}

// One 4 x 4 sub-block of CMPR: the brightest and darkest pixels as end colours, four opaque steps.
void cmprSubBlock(std::vector<std::uint8_t>& out, const RgbaPicture& picture, int left, int top) {
  // The starting ends are black and white with extreme luma, so the first pixel replaces both.
  Pixel bright{0, 0, 0, 255}, dark{255, 255, 255, 255};
  int brightLuma = -1, darkLuma = 1 << 30;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const Pixel p = pixelAt(picture, left + x, top + y);
      const int luma = 2 * p.r + 5 * p.g + p.b;
      if (luma > brightLuma) brightLuma = luma, bright = p;
      if (luma < darkLuma) darkLuma = luma, dark = p;
    }
  }
  unsigned c0 = rgb565(bright), c1 = rgb565(dark);
  // After the swap c0 is never below c1, so the else branch below is taken only when the ends are
  // equal.
  if (c0 < c1) std::swap(c0, c1);
  put16(out, c0);
  put16(out, c1);
  const Pixel p0 = from565(c0), p1 = from565(c1);
  std::array<Pixel, 4> palette{p0, p1, Pixel{}, Pixel{}};
  // The two middle entries sit one third and two thirds of the way from c0 to c1.
  if (c0 > c1) {
    palette[2] = {(2 * p0.r + p1.r) / 3, (2 * p0.g + p1.g) / 3, (2 * p0.b + p1.b) / 3, 255};
    palette[3] = {(p0.r + 2 * p1.r) / 3, (p0.g + 2 * p1.g) / 3, (p0.b + 2 * p1.b) / 3, 255};
  } else {
    palette[2] = palette[3] = p0;  // equal ends: every index but 3 gives the one colour
  }
  // Each row packs four 2-bit indices with the leftmost pixel highest, so a sub-block is 4 colour
  // bytes plus 4 index bytes.
  for (int y = 0; y < 4; ++y) {
    unsigned row = 0;
    for (int x = 0; x < 4; ++x) {
      const Pixel p = pixelAt(picture, left + x, top + y);
      int best = 0;
      for (int i = 1; i < 4; ++i) {
        // A tie keeps the lower index.
        if (distance(p, palette[i]) < distance(p, palette[best])) best = i;
      }
      row = (row << 2) | static_cast<unsigned>(best);
    }
    out.push_back(static_cast<std::uint8_t>(row));
  }
}

}  // namespace

std::vector<std::uint8_t> encodeBti(BtiFormat format, const RgbaPicture& picture) {
  // The header is zero-filled, so every byte not set below stays 0.
  std::vector<std::uint8_t> out(32, 0);
  out[0] = static_cast<std::uint8_t>(format);
  out[2] = static_cast<std::uint8_t>(picture.width >> 8);
  out[3] = static_cast<std::uint8_t>(picture.width);
  out[4] = static_cast<std::uint8_t>(picture.height >> 8);
  out[5] = static_cast<std::uint8_t>(picture.height);
  // Offset 28 is a 4-byte value; only its low byte is needed for 32.
  out[31] = 32;

  int blockWidth = 4, blockHeight = 4;
  if (format == BtiFormat::I8) blockWidth = 8;
  if (format == BtiFormat::Cmpr) blockWidth = blockHeight = 8;
  // Picture sizes that are not multiples of the block size still get whole blocks, padded through
  // pixelAt.
  for (int by = 0; by < picture.height; by += blockHeight) {
    for (int bx = 0; bx < picture.width; bx += blockWidth) {
      switch (format) {
        case BtiFormat::I8:
          for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
              const Pixel p = pixelAt(picture, bx + x, by + y);
              // Grey with weights 3:6:1 over 10; white gives 2550 / 10 = 255, so it fits a byte.
              out.push_back(static_cast<std::uint8_t>((p.r * 3 + p.g * 6 + p.b) / 10));
            }
          }
          break;
        case BtiFormat::Rgb565:
          for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) put16(out, rgb565(pixelAt(picture, bx + x, by + y)));
          }
          break;
        case BtiFormat::Rgb5a3:
          for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) put16(out, rgb5a3(pixelAt(picture, bx + x, by + y)));
          }
          break;
        // One block is 32 bytes of alpha-red pairs followed by 32 bytes of green-blue pairs.
        case BtiFormat::Rgba8: {
          std::vector<std::uint8_t> greenBlue;
          for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
              const Pixel p = pixelAt(picture, bx + x, by + y);
              out.push_back(static_cast<std::uint8_t>(p.a));
              out.push_back(static_cast<std::uint8_t>(p.r));
              greenBlue.push_back(static_cast<std::uint8_t>(p.g));
              greenBlue.push_back(static_cast<std::uint8_t>(p.b));
            }
          }
          out.insert(out.end(), greenBlue.begin(), greenBlue.end());
          break;
        }
        // Sub-blocks go top-left, top-right, bottom-left, then bottom-right.
        case BtiFormat::Cmpr:
          cmprSubBlock(out, picture, bx, by);
          cmprSubBlock(out, picture, bx + 4, by);
          cmprSubBlock(out, picture, bx, by + 4);
          cmprSubBlock(out, picture, bx + 4, by + 4);
          break;
      }
    }
  }
  return out;
}

}  // namespace tovrik::artwork
