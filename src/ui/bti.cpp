/*
 * Turns the bytes of a .bti file into an RGBA image. decodeBti checks the header, looks up the
 * block shape of the format with blockShapeOf, and then walks the block grid. It hands each block
 * to decodeBlock, which writes its pixels through a PixelWriter that drops any pixel outside the
 * picture. readBtiFile reads the file through the platform layer and passes its bytes to
 * decodeBti, turning each failure into one sentence that names the file.
 */
#include "ui/bti.h"

#include <array>
#include <system_error>
#include <utility>

#include "common/status.h"
#include "common/text.h"
#include "platform/file_io.h"

namespace tovrik::launcher {
namespace {

// The format, width, height and data offset all lie inside these first 32 bytes, so shorter input
// is refused before any of them is read.
constexpr size_t kHeaderSize = 32;

struct BlockShape {
  int width;
  int height;
  int bytes;
};

// Only the formats listed here are decodable; any other value returns false, and decodeBti then
// refuses the picture before it sizes the data.
bool blockShapeOf(int format, BlockShape& shape) {
  switch (format) {
    case 0: shape = {8, 8, 32}; return true;   // I4
    case 1: shape = {8, 4, 32}; return true;   // I8
    case 2: shape = {8, 4, 32}; return true;   // IA4
    case 3: shape = {4, 4, 32}; return true;   // IA8
    case 4: shape = {4, 4, 32}; return true;   // RGB565
    case 5: shape = {4, 4, 32}; return true;   // RGB5A3
    case 6: shape = {4, 4, 64}; return true;   // RGBA8
    case 14: shape = {8, 8, 32}; return true;  // CMPR
    default: return false;
  }
}

// Reads a big-endian 16-bit value.
unsigned read16(const std::uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }

// These scale an n-bit channel to 0..255 by multiplying by 255/(2^n-1), rounding down: expand5(31)
// = 255 and expand5(16) = 4080/31 = 131; expand4 multiplies by 17, so 15 becomes 255.
std::uint8_t expand3(unsigned v) { return static_cast<std::uint8_t>(v * 255 / 7); }
std::uint8_t expand4(unsigned v) { return static_cast<std::uint8_t>(v * 17); }
std::uint8_t expand5(unsigned v) { return static_cast<std::uint8_t>(v * 255 / 31); }
std::uint8_t expand6(unsigned v) { return static_cast<std::uint8_t>(v * 255 / 63); }

using Rgba = std::array<std::uint8_t, 4>;

Rgba fromRgb565(unsigned v) { return {expand5((v >> 11) & 31), expand6((v >> 5) & 63), expand5(v & 31), 255}; }

// The top bit picks the layout: when set, the value is opaque RGB555; when clear, the alpha is
// bits 12-14 (7 gives 255) over RGB444.
Rgba fromRgb5a3(unsigned v) {
  if (v & 0x8000) return {expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31), 255};
  return {expand4((v >> 8) & 15), expand4((v >> 4) & 15), expand4(v & 15), expand3((v >> 12) & 7)};
}

class PixelWriter {
 public:
  explicit PixelWriter(DecodedImage& image) : image_(image) {}
  // Writes one pixel; pixels of partial blocks outside the picture are dropped here.
  void put(int x, int y, const Rgba& rgba) {
    // Block origins and offsets are never negative, so only the far edges need a check.
    if (x >= image_.width || y >= image_.height) return;
    std::uint8_t* p = &image_.pixels[(static_cast<size_t>(y) * image_.width + x) * 4];
    p[0] = rgba[0];
    p[1] = rgba[1];
    p[2] = rgba[2];
    p[3] = rgba[3];
  }

 private:
  DecodedImage& image_;
};

// With c0 > c1 the four colours are opaque, and the middle two mix the endpoints 2:1 and 1:2 (255
// and 0 give 170 and 85). Otherwise the third colour is their midpoint and the fourth is
// transparent black. Each row byte holds four 2-bit indices, with the leftmost pixel in the top
// two bits.
void decodeCmprSubBlock(const std::uint8_t* data, int left, int top, PixelWriter& out) {
  const unsigned c0 = read16(data);
  const unsigned c1 = read16(data + 2);
  std::array<Rgba, 4> palette{fromRgb565(c0), fromRgb565(c1), Rgba{}, Rgba{}};
  for (int c = 0; c < 3; ++c) {
    const unsigned a = palette[0][c], b = palette[1][c];
    if (c0 > c1) {
      palette[2][c] = static_cast<std::uint8_t>((2 * a + b) / 3);
      palette[3][c] = static_cast<std::uint8_t>((a + 2 * b) / 3);
    } else {
      palette[2][c] = static_cast<std::uint8_t>((a + b) / 2);
      palette[3][c] = 0;
    }
  }
  palette[2][3] = 255;
  palette[3][3] = c0 > c1 ? 255 : 0;
  for (int y = 0; y < 4; ++y) {
    const unsigned row = data[4 + y];
    for (int x = 0; x < 4; ++x) out.put(left + x, top + y, palette[(row >> (6 - 2 * x)) & 3]);
  }
}

// data must hold the full block.bytes of the format; decodeBti's length check ensures this for
// every block of the grid.
void decodeBlock(int format, const std::uint8_t* data, int left, int top, PixelWriter& out) {
  switch (format) {
    case 0:  // I4
      for (int i = 0; i < 64; ++i) {
        // I4 packs two pixels per byte, with the even pixel in the high nibble.
        const unsigned nibble = (i % 2 == 0) ? data[i / 2] >> 4 : data[i / 2] & 15;
        const std::uint8_t v = expand4(nibble);
        out.put(left + i % 8, top + i / 8, {v, v, v, 255});
      }
      break;
    case 1:  // I8
      for (int i = 0; i < 32; ++i) out.put(left + i % 8, top + i / 8, {data[i], data[i], data[i], 255});
      break;
    case 2:  // IA4
      for (int i = 0; i < 32; ++i) {
        const std::uint8_t v = expand4(data[i] & 15);
        out.put(left + i % 8, top + i / 8, {v, v, v, expand4(data[i] >> 4)});
      }
      break;
    case 3:  // IA8
      for (int i = 0; i < 16; ++i) {
        const std::uint8_t v = data[2 * i + 1];
        out.put(left + i % 4, top + i / 4, {v, v, v, data[2 * i]});
      }
      break;
    case 4:  // RGB565
      for (int i = 0; i < 16; ++i) out.put(left + i % 4, top + i / 4, fromRgb565(read16(data + 2 * i)));
      break;
    case 5:  // RGB5A3
      for (int i = 0; i < 16; ++i) out.put(left + i % 4, top + i / 4, fromRgb5a3(read16(data + 2 * i)));
      break;
    case 6:  // RGBA8
      for (int i = 0; i < 16; ++i) {
        // The A,R pair of pixel i sits at byte 2i and its G,B pair 32 bytes later.
        out.put(left + i % 4, top + i / 4, {data[2 * i + 1], data[32 + 2 * i], data[32 + 2 * i + 1], data[2 * i]});
      }
      break;
    case 14:  // CMPR
      // The four sub-blocks run top-left, top-right, bottom-left, bottom-right.
      decodeCmprSubBlock(data, left, top, out);
      decodeCmprSubBlock(data + 8, left + 4, top, out);
      decodeCmprSubBlock(data + 16, left, top + 4, out);
      decodeCmprSubBlock(data + 24, left + 4, top + 4, out);
      break;
    default:
      break;
  }
}

}  // namespace

bool decodeBti(std::span<const std::uint8_t> bytes, DecodedImage& image, std::string& error) {
  if (bytes.size() < kHeaderSize) return fail(error, "The picture is shorter than its 32-byte header.");
  const int format = bytes[0];
  const int width = static_cast<int>(read16(&bytes[2]));
  const int height = static_cast<int>(read16(&bytes[4]));
  // A big-endian 32-bit offset from the start of the file.
  const size_t dataOffset = (size_t(bytes[28]) << 24) | (size_t(bytes[29]) << 16) | (size_t(bytes[30]) << 8) | bytes[31];
  if (width == 0 || height == 0) return fail(error, "The picture has no pixels (its width or height is 0).");
  // Checking this first keeps the subtraction below from wrapping.
  if (dataOffset >= bytes.size()) return fail(error, "The picture's data offset lies outside the file.");
  BlockShape block{};
  if (!blockShapeOf(format, block)) {
    return fail(error, "The picture's format " + std::to_string(format) + " is not supported.");
  }
  // Partial blocks are rounded up: a 10 x 10 I4 picture needs 2 x 2 blocks, that is 128 bytes.
  const size_t blocksAcross = (static_cast<size_t>(width) + block.width - 1) / block.width;
  const size_t blocksDown = (static_cast<size_t>(height) + block.height - 1) / block.height;
  const size_t needed = blocksAcross * blocksDown * block.bytes;
  if (bytes.size() - dataOffset < needed) return fail(error, "The picture's image data is cut short.");

  // No check can fail past this point; `image` is replaced only by the finished image, whose
  // pixels start as zero.
  DecodedImage decoded;
  decoded.width = width;
  decoded.height = height;
  decoded.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  PixelWriter writer(decoded);
  const std::uint8_t* data = bytes.data() + dataOffset;
  for (size_t by = 0; by < blocksDown; ++by) {
    for (size_t bx = 0; bx < blocksAcross; ++bx) {
      decodeBlock(format, data, static_cast<int>(bx) * block.width, static_cast<int>(by) * block.height, writer);
      data += block.bytes;
    }
  }
  image = std::move(decoded);
  return true;
}

bool readBtiFile(const std::filesystem::path& file, DecodedImage& image, std::string& problem) {
  // Cleared first so that a missing file returns false with `problem` empty.
  problem.clear();
  std::string bytes;
  std::error_code error;
  if (!readWholeFile(file, kLargestBtiFile, LinkRule::Refuse, bytes, error)) {
    // A file that is not there gives false without a message; the picture is simply absent.
    if (isMissingFileError(error)) return false;
    return fail(problem, pathText(file) + " can't be read (" + fileProblemText(error, kLargestBtiFile) + ")");
  }
  std::string reason;
  const std::span<const std::uint8_t> picture(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (decodeBti(picture, image, reason)) return true;
  return fail(problem, pathText(file) + " can't be shown: " + reason);
}

}  // namespace tovrik::launcher
