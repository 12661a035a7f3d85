// Writes RGBA pictures as GameCube .bti textures (header and blocked image data), for sample
// pictures in previews and tests.
//
// Header (32 bytes, big-endian): 0 format, 2 width, 4 height, 28 offset of the image data (32).
// Image data: blocks left to right, then top to bottom; pixels row by row inside a block.
#pragma once

#include <cstdint>
#include <vector>

namespace tovrik::artwork {

struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 4, rows top to bottom
};

enum class BtiFormat : std::uint8_t { I8 = 1, Rgb565 = 4, Rgb5a3 = 5, Rgba8 = 6, Cmpr = 14 };

std::vector<std::uint8_t> encodeBti(BtiFormat format, const RgbaPicture& picture);

}  // namespace tovrik::artwork
