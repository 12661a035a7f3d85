/*
 * Turns picture bytes into RGBA images with stb_image, resizes them and uploads them as GL
 * textures. Pictures pass from decodePicture to an optional enlargeSmoothly, then to makeTexture,
 * which halves large ones for its target height. Halving averages 2 x 2 blocks; doubling weights
 * each source pixel 3/4 and its neighbour 1/4. The GL calls need the window's context to be
 * current.
 */
#include "ui/texture.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/status.h"
#include "stb_image.h"

namespace tovrik::launcher {

DecodedImage halveForHeight(DecodedImage image, int targetHeight) {
  if (targetHeight <= 0) return image;
  // A height of 2000 with a target of 400 halves to 1000, then to 500, then stops, because 800 is
  // not below 500. The result always ends up between the target and twice it, unless width stops
  // it. The width test keeps a halved width of at least 1.
  while (2 * targetHeight < image.height && image.width > 2) {
    const int width = image.width / 2;
    const int height = image.height / 2;
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    const size_t sourceRow = static_cast<size_t>(image.width) * 4;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* top = &image.pixels[static_cast<size_t>(2 * y) * sourceRow];
      const std::uint8_t* bottom = top + sourceRow;
      std::uint8_t* out = &pixels[static_cast<size_t>(y) * width * 4];
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
          // Offsets 8 * x and 8 * x + 4 are source pixels 2x and 2x + 1. Adding 2 rounds the mean:
          // 10, 11, 12 and 13 sum to 46, which gives 12.
          const int sum = top[8 * x + c] + top[8 * x + 4 + c] + bottom[8 * x + c] + bottom[8 * x + 4 + c];
          out[4 * x + c] = static_cast<std::uint8_t>((sum + 2) / 4);
        }
      }
    }
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
  }
  return image;
}

namespace {

// One doubling along rows (across) or columns (down): the pixel at 2i takes 3/4 of source pixel i
// and 1/4 of i - 1, the one at 2i + 1 3/4 of i and 1/4 of i + 1.
DecodedImage doubleAlong(const DecodedImage& image, bool across) {
  DecodedImage out;
  out.width = across ? image.width * 2 : image.width;
  out.height = across ? image.height : image.height * 2;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
  const auto source = [&](int x, int y, int c) {
    // Clamping repeats the edge pixels where a neighbour would fall outside the image.
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    return static_cast<int>(image.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + c]);
  };
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int sx = across ? x / 2 : x, sy = across ? y : y / 2;
      // Even outputs lean to the left or upper neighbour. A row of 0 and 100 doubles to 0, 25, 75
      // and 100.
      const int side = ((across ? x : y) % 2 == 0) ? -1 : 1;
      for (int c = 0; c < 4; ++c) {
        const int closest = source(sx, sy, c);
        const int beside = across ? source(sx + side, sy, c) : source(sx, sy + side, c);
        out.pixels[(static_cast<size_t>(y) * out.width + x) * 4 + c] = static_cast<std::uint8_t>((3 * closest + beside + 2) / 4);
      }
    }
  }
  return out;
}

}  // namespace

DecodedImage enlargeSmoothly(DecodedImage image, int minimumHeight) {
  // An image whose buffer is shorter than width x height x 4 is returned unchanged.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) {
    return image;
  }
  // At most two doublings, so at most 4 times per side: with a minimum of 720, a height of 200
  // becomes 400 and then 800, and a height of 100 stops at 400.
  for (int doubling = 0; doubling < 2 && image.height < minimumHeight; ++doubling) {
    image = doubleAlong(doubleAlong(image, true), false);
  }
  return image;
}

Texture makeTexture(const DecodedImage& image, int targetHeight) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) {
    return {};
  }
  const DecodedImage sized = targetHeight > 0 ? halveForHeight(image, targetHeight) : image;
  Texture texture;
  glGenTextures(1, &texture.id);
  // If GL hands out no name, the result is an empty record, as for a bad image.
  if (texture.id == 0) return {};
  glBindTexture(GL_TEXTURE_2D, texture.id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, sized.width, sized.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               sized.pixels.data());
  texture.width = sized.width;
  texture.height = sized.height;
  texture.opaque = true;
  // The scan stops at the first alpha below 255.
  for (size_t alpha = 3; alpha < sized.pixels.size() && texture.opaque; alpha += 4) {
    texture.opaque = sized.pixels[alpha] == 255;
  }
  return texture;
}

void deleteTexture(Texture& texture) {
  if (texture.id != 0) glDeleteTextures(1, &texture.id);
  // Emptying the record sets id to 0, so a second call deletes nothing.
  texture = {};
}

bool decodePicture(std::span<const unsigned char> bytes, DecodedImage& image, std::string& error) {
  if (bytes.empty()) return fail(error, "The picture is empty.");
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels makes stb_image convert any source to RGBA. The pixels are copied into
  // the image, and stb's buffer is then freed.
  unsigned char* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                                &channels, 4);
  if (pixels == nullptr) {
    return fail(error, std::string("The picture cannot be decoded (") + stbi_failure_reason() + ").");
  }
  image.width = width;
  image.height = height;
  image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace tovrik::launcher
