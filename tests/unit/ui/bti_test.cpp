/*
 * Tests decodeBti, which turns a .bti texture (a 32-byte header and block-tiled pixel data) into
 * an RGBA DecodedImage. The helper bti builds such files from a format number, a size and raw
 * block bytes. decodeOrFail decodes and records a failure when decoding does not work, and pixel
 * reads one RGBA value. The tests cover block order with partial blocks, one sample pixel per
 * format, the compressed format's sub-blocks, and files that must be refused without the output
 * image being written.
 */
#include "ui/bti.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tovrik::launcher {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<int, 4>;

// A .bti header (32 bytes) followed by `data`; the data offset is 32 unless given.
Bytes bti(int format, int width, int height, const Bytes& data, std::uint32_t dataOffset = 32) {
  // Header fields are big-endian: format in byte 0, width in bytes 2-3, height in 4-5, data offset
  // in 28-31. All other header bytes stay zero, and width 10 is written as 0x00, 0x0A.
  Bytes out;
  out.reserve(32 + data.size());
  out.resize(32, 0);
  out[0] = static_cast<std::uint8_t>(format);
  out[2] = static_cast<std::uint8_t>(width >> 8);
  out[3] = static_cast<std::uint8_t>(width);
  out[4] = static_cast<std::uint8_t>(height >> 8);
  out[5] = static_cast<std::uint8_t>(height);
  out[28] = static_cast<std::uint8_t>(dataOffset >> 24);
  out[29] = static_cast<std::uint8_t>(dataOffset >> 16);
  out[30] = static_cast<std::uint8_t>(dataOffset >> 8);
  out[31] = static_cast<std::uint8_t>(dataOffset);
  // The data follows the header directly, so the default offset of 32 points at its first byte.
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Rgba pixel(const DecodedImage& image, int x, int y) {
  // Pixels are four bytes each, in row order. y is widened to size_t before multiplying, so large
  // pictures do not overflow int.
  const std::uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

DecodedImage decodeOrFail(const Bytes& bytes) {
  DecodedImage image;
  std::string error;
  // EXPECT rather than ASSERT, because a helper returning a value cannot use ASSERT; callers check
  // sizes with ASSERT before reading pixels.
  EXPECT_TRUE(decodeBti(bytes, image, error)) << error;
  return image;
}

TEST(DecodeBti, I8WithPartialBlocksLaysBlocksOutLeftToRightThenDown) {
  // 10 x 6 pixels need 2 x 2 blocks of 8 x 4 (128 bytes). Each byte inside the picture holds
  // x + 16 y; bytes outside it hold 0xEE and must be skipped.
  Bytes data;
  // Bytes are written in the order the decoder must read them: block rows top to bottom, blocks
  // left to right, and inside a block 4 rows of 8 one-byte pixels. 10 x 6 rounds up to 16 x 8,
  // giving two block columns and two block rows.
  for (int by = 0; by < 2; ++by) {
    for (int bx = 0; bx < 2; ++bx) {
      for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 8; ++column) {
          const int x = bx * 8 + column, y = by * 4 + row;
          // Padding gets 0xEE, a value no pixel inside the picture has, since x + 16 y is at most
          // 9 + 80 = 89. A decoder that copied padding would show a wrong pixel.
          data.push_back(x < 10 && y < 6 ? static_cast<std::uint8_t>(x + 16 * y) : 0xEE);
        }
      }
    }
  }
  ASSERT_EQ(data.size(), 128u);
  const DecodedImage image = decodeOrFail(bti(1, 10, 6, data));
  ASSERT_EQ(image.width, 10);
  ASSERT_EQ(image.height, 6);
  ASSERT_EQ(image.pixels.size(), 60u * 4);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 10; ++x) {
      const int v = x + 16 * y;
      // Format 1 gives grey at full alpha: the byte is repeated in R, G and B.
      EXPECT_EQ(pixel(image, x, y), (Rgba{v, v, v, 255})) << x << "," << y;
    }
  }
}

TEST(DecodeBti, EachFormatExpandsItsPixels) {
  struct Case {
    const char* name;
    int format, width, height;
    Bytes data;
    int x, y;
    Rgba expected;
  };
  // I4 packs two 4-bit pixels per byte, high nibble first, in 8 x 8 blocks of 32 bytes. A value v
  // becomes v x 17, so 1 gives 17 and 15 gives 255.
  Bytes i4(32, 0);
  i4[0] = 0x1F;  // pixel 0: 1, pixel 1: 15
  // With 4 bytes per row, byte 31 is the last byte of row 7; its high nibble is the pixel at x 6,
  // and 7 x 17 = 119.
  i4[31] = 0x70;  // pixel 62 (last row, x 6): 7
  Bytes ia4(32, 0);
  // IA4 is one byte per pixel in 8 x 4 blocks, with alpha in the high nibble and intensity in the
  // low one: 5 gives 85 and 10 gives 170. Byte 9 is row 1, x 1.
  ia4[9] = 0x5A;  // row 1, x 1: alpha 5, intensity 10
  Bytes ia8(32, 0);
  // IA8 is two bytes per pixel in 4 x 4 blocks, alpha first; both are used unscaled.
  ia8[2 * 5] = 0x40;  // pixel 5 (row 1, x 1): alpha, then intensity
  ia8[2 * 5 + 1] = 0x80;
  // Writes 16-bit values big-endian, then pads to one 32-byte block of 4 x 4 pixels for the two
  // 16-bit formats.
  const auto words = [](std::initializer_list<unsigned> values) {
    Bytes out;
    for (unsigned v : values) {
      out.push_back(static_cast<std::uint8_t>(v >> 8));
      out.push_back(static_cast<std::uint8_t>(v));
    }
    out.resize(32, 0);
    return out;
  };
  // An RGBA8 4 x 4 block is 64 bytes: 32 bytes of A,R pairs, then 32 of G,B pairs, each indexed by
  // pixel.
  Bytes rgba8(64, 0);
  rgba8[2 * 6] = 0x11;       // pixel 6 (row 1, x 2): A
  rgba8[2 * 6 + 1] = 0x22;   // R
  rgba8[32 + 2 * 6] = 0x33;  // G
  rgba8[32 + 2 * 6 + 1] = 0x44;  // B
  // RGB565 scales each field by 255 over its maximum, rounding down. 0x8410 holds red 16 of 31,
  // green 32 of 63 and blue 16, which gives 131, 129, 131. RGB5A3 with the top bit set is opaque
  // 5-5-5, so 0xFC1F gives 31, 0, 31. With the top bit clear it has 3 bits of alpha and 4 per
  // colour, so 0x3123 gives alpha 3 x 255 / 7 = 109 and colours 17, 34, 51.
  const Case cases[] = {
      {"I4 first nibble", 0, 8, 8, i4, 0, 0, {17, 17, 17, 255}},
      {"I4 second nibble", 0, 8, 8, i4, 1, 0, {255, 255, 255, 255}},
      {"I4 last row", 0, 8, 8, i4, 6, 7, {119, 119, 119, 255}},
      {"IA4", 2, 8, 4, ia4, 1, 1, {170, 170, 170, 85}},
      {"IA8", 3, 4, 4, ia8, 1, 1, {128, 128, 128, 64}},
      {"RGB565 red", 4, 4, 4, words({0xF800}), 0, 0, {255, 0, 0, 255}},
      {"RGB565 green", 4, 4, 4, words({0, 0x07E0}), 1, 0, {0, 255, 0, 255}},
      {"RGB565 mid grey", 4, 4, 4, words({0, 0, 0x8410}), 2, 0, {131, 129, 131, 255}},
      {"RGB5A3 opaque", 5, 4, 4, words({0xFC1F}), 0, 0, {255, 0, 255, 255}},
      {"RGB5A3 alpha 7", 5, 4, 4, words({0, 0x7ABC}), 1, 0, {170, 187, 204, 255}},
      {"RGB5A3 alpha 3", 5, 4, 4, words({0, 0, 0, 0, 0x3123}), 0, 1, {17, 34, 51, 109}},
      {"RGBA8", 6, 4, 4, rgba8, 2, 1, {0x22, 0x33, 0x44, 0x11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedImage image = decodeOrFail(bti(c.format, c.width, c.height, c.data));
    ASSERT_EQ(image.width, c.width);
    EXPECT_EQ(pixel(image, c.x, c.y), c.expected);
  }
}

TEST(DecodeBti, CmprSubBlocksAndTheTransparentIndex) {
  // Four sub-blocks: top left c0 > c1 (red over blue, four opaque steps); top right c0 == c1
  // (index 2 the mean, index 3 transparent black); the bottom two plain white and plain black.
  const Bytes data = {
      0xF8, 0x00, 0x00, 0x1F, 0x1B, 0x00, 0x00, 0x00,  // indices 0,1,2,3 in the first row
      0x07, 0xE0, 0x07, 0xE0, 0x2F, 0x00, 0x00, 0x00,  // indices 0,2,3,3 in the first row
      0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,
  };
  // Each 8-byte sub-block holds two big-endian RGB565 colours, then one index byte per row with
  // the leftmost pixel in the top two bits, so 0x1B reads 0,1,2,3. With c0 above c1, index 2 is
  // two thirds c0 and one third c1 (red 170, blue 85), and index 3 the reverse. The sub-blocks run
  // top left, top right, bottom left, bottom right.
  const DecodedImage image = decodeOrFail(bti(14, 8, 8, data));
  EXPECT_EQ(pixel(image, 0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(image, 1, 0), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(pixel(image, 2, 0), (Rgba{170, 0, 85, 255}));
  EXPECT_EQ(pixel(image, 3, 0), (Rgba{85, 0, 170, 255}));
  EXPECT_EQ(pixel(image, 4, 0), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(image, 5, 0), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(image, 6, 0), (Rgba{0, 0, 0, 0}));
  // Rows 1 to 3 of the top-right sub-block have index bytes of 0, so they take c0, green.
  EXPECT_EQ(pixel(image, 7, 3), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(image, 0, 4), (Rgba{255, 255, 255, 255}));
  // The last sub-block has c0 black, and its indices of 0 give that black at full alpha.
  EXPECT_EQ(pixel(image, 7, 7), (Rgba{0, 0, 0, 255}));
}

TEST(DecodeBti, CmprPartialBlockKeepsOnlyPixelsInsideThePicture) {
  // 4 x 4 pixels still take a whole 8 x 8 block; only the top-left sub-block lands.
  Bytes data(32, 0);
  // c0 is 0xFFFF and c1 is 0, and all index bytes are 0, so the top-left sub-block is entirely
  // white.
  data[0] = 0xFF;
  data[1] = 0xFF;  // c0 white, c1 black, indices 0
  // The other sub-blocks decode to transparent black. If any of their pixels were written into the
  // 4 x 4 image, the all-white check below would fail.
  data[8] = 0x00;  // the other sub-blocks: c0 = c1 = black with index 3 (transparent)
  for (int sub = 1; sub < 4; ++sub) {
    for (int row = 0; row < 4; ++row) data[sub * 8 + 4 + row] = 0xFF;
  }
  const DecodedImage image = decodeOrFail(bti(14, 4, 4, data));
  // The buffer holds only the 16 pixels of the picture, none of the 48 other pixels of the block.
  ASSERT_EQ(image.pixels.size(), 16u * 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(image, x, y), (Rgba{255, 255, 255, 255}));
  }
}

TEST(DecodeBti, RefusesBrokenAndUnsupportedFiles) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // One I8 block of 8 x 4 one-byte pixels is exactly 32 bytes. With an 8 x 4 size, the header or
  // the sizes alone make the cases below fail.
  const Bytes block(32, 0x80);
  Bytes shortFile = bti(1, 8, 4, block);
  // One byte short of a whole header.
  shortFile.resize(31);
  // The data must cover whole blocks. 10 x 6 I8 takes 4 blocks of 32 bytes, so 127 fails, and one
  // 4 x 4 RGBA8 block takes 64. An offset of 64 is the end of this 64-byte file, leaving no data.
  // Formats 7 to 10 are refused.
  const Case cases[] = {
      {"31 bytes", shortFile},
      {"width 0", bti(1, 0, 4, block)},
      {"height 0", bti(1, 8, 0, block)},
      {"format 9 (palette)", bti(9, 8, 4, block)},
      {"format 8 (palette)", bti(8, 8, 4, block)},
      {"format 10 (palette)", bti(10, 8, 4, block)},
      {"format 7", bti(7, 8, 4, block)},
      {"data offset past the end", bti(1, 8, 4, block, 1000)},
      {"data offset at the end", bti(1, 8, 4, block, 64)},
      {"data one byte short", bti(1, 8, 4, Bytes(31, 0x80))},
      {"10 x 6 I8 with 127 bytes", bti(1, 10, 6, Bytes(127, 0x80))},
      {"RGBA8 with half a block", bti(6, 4, 4, Bytes(32, 0x80))},
      {"huge size with little data", bti(6, 65535, 65535, Bytes(4096, 0x80))},
  };
  for (const Case& c : cases) {
    DecodedImage image;
    // Width is preset to 77 to show that a refused file leaves the image as it was.
    image.width = 77;
    std::string error;
    EXPECT_FALSE(decodeBti(c.bytes, image, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(image.width, 77) << c.name << ": the image was written";
  }
}

}  // namespace
}  // namespace tovrik::launcher
