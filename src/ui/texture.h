// Pictures in memory and on the graphics card: the decoded RGBA image every picture source yields,
// the halving rule that keeps large pictures near their on-screen size, and the GL texture record.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tovrik::launcher {

// RGBA, 8 bits per channel, rows from top to bottom.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 4 bytes
};

// A GL texture: id 0 means none. Textures are made and deleted on the main thread only, while the
// window's GL context is current; whoever holds one deletes it with deleteTexture.
struct Texture {
  unsigned id = 0;
  int width = 0;
  int height = 0;
  bool opaque = false;  // every pixel's alpha is 255
};

// The halving rule: while twice the target height is below the image's height and the image is
// more than 2 pixels wide, halve both sides (truncating), each new pixel the rounded mean of the
// 2 x 2 pixels it covers (an odd last row or column is dropped). A target of 0 or less keeps the
// image as it is.
DecodedImage halveForHeight(DecodedImage image, int targetHeight);

// The enlarging rule for small pictures shown large (the background's slides): while the image is
// less than `minimumHeight` high (at most twice), double both sides, each new pixel 3/4
// of its source pixel and 1/4 of the neighbour on its side (edges repeat), across and then down.
// Repeated, this smooths like a quadratic spline: no steps between the source pixels and no
// overshoot, where the card's linear filtering alone leaves a visible grid of them.
DecodedImage enlargeSmoothly(DecodedImage image, int minimumHeight);

// Uploads the image (after halving for targetHeight; 0 for none) as a texture with linear
// filtering and clamped edges. An image without pixels gives an empty Texture.
Texture makeTexture(const DecodedImage& image, int targetHeight);

// Deletes the GL texture (if any) and empties the record.
void deleteTexture(Texture& texture);

// Decodes a PNG (or any picture stb_image reads) to RGBA.
bool decodePicture(std::span<const unsigned char> bytes, DecodedImage& image, std::string& error);

}  // namespace tovrik::launcher
