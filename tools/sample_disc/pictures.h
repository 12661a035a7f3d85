// The sample disc's pictures: small procedural images encoded as GameCube .bti textures.
//
// .bti header (32 bytes, big-endian): format (byte 0), alpha flag (1), width (2-3), height (4-5),
// wrap modes (6, 7), palette fields (8-15, unused here), filters (0x14, 0x15), image count (0x18),
// image data offset (0x1C-0x1F, here 32). The image follows in blocks, left to right and top to
// bottom, pixels row by row inside each block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrik::tools {

enum class TextureFormat : std::uint8_t {
  I4 = 0,
  I8 = 1,
  IA4 = 2,
  IA8 = 3,
  Rgb565 = 4,
  Rgb5A3 = 5,
  Rgba8 = 6,
  Cmpr = 14,
};

struct Picture {
  std::string name;  // file name without ".bti"
  TextureFormat format;
  int width;
  int height;
};

// The pictures of dataDir/eng_tex/screen, one per texture format.
const std::vector<Picture>& screenPictures();

// The .bti file of a picture. Only integer arithmetic is used, so the bytes are the same on
// every machine.
std::vector<std::uint8_t> makeBti(const Picture& picture);

// The 96 x 32 banner image of opening.bnr, in RGB5A3 blocks.
std::vector<std::uint8_t> bannerPixels();

}  // namespace tovrik::tools
