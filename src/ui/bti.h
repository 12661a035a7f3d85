// The game's .bti pictures (GameCube textures), decoded to RGBA.
//
// Header fields used (big-endian):
//   offset 0, 1 byte   texture format (table below)
//   offset 2, 2 bytes  width in pixels
//   offset 4, 2 bytes  height in pixels
//   offset 28, 4 bytes offset of the image data from the start of the file
//
// The image data is a grid of blocks, left to right, then top to bottom; inside a block the pixels
// run row by row, and pixels of partial blocks that fall outside the image are skipped.
//
//   format  name     block (w x h, bytes)
//   0       I4       8 x 8, 32   4-bit intensity, high nibble first
//   1       I8       8 x 4, 32   8-bit intensity
//   2       IA4      8 x 4, 32   alpha in the high nibble, intensity in the low one
//   3       IA8      4 x 4, 32   alpha byte, intensity byte
//   4       RGB565   4 x 4, 32   16 bits
//   5       RGB5A3   4 x 4, 32   16 bits: top bit set RGB555, else A3 RGB444
//   6       RGBA8    4 x 4, 64   32 bytes of alpha/red pairs, then 32 of green/blue pairs
//   14      CMPR     8 x 8, 32   four 4 x 4 sub-blocks of 8 bytes (two RGB565 colours, 2-bit indices)
// The palette formats (C4, C8, C14X2) and all others are refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "ui/texture.h"

namespace tovrik::launcher {

// Decodes a whole .bti file. Fails (with a sentence saying why) for a file shorter than its header,
// a width or height of 0, a data offset outside the file, a refused format, or image data shorter
// than the blocks the size needs. `image` is only written on success.
bool decodeBti(std::span<const std::uint8_t> bytes, DecodedImage& image, std::string& error);

// The largest .bti file read: far beyond the largest picture the hub shows (1024 x 1024 in 32 bits
// with every smaller size).
inline constexpr std::uintmax_t kLargestBtiFile = 16u << 20;

// Reads and decodes a .bti file; it is opened as an outside file (see platform/file_io.h), so a
// folder, a pipe, a device or a link in its place is refused at once. False with `problem` empty
// when the file is not there, else with `problem` naming it ("PATH can't be read (REASON)" or
// "PATH can't be shown: SENTENCE").
bool readBtiFile(const std::filesystem::path& file, DecodedImage& image, std::string& problem);

}  // namespace tovrik::launcher
