// The .bti picture decoder: a decoded picture has exactly width x height RGBA pixels, and a refused
// file leaves the output untouched.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "ui/bti.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodedImage image;
  image.width = -7;
  std::string error;
  if (decodeBti(std::span(data, size), image, error)) {
    require(image.width > 0 && image.height > 0, "a decoded picture without size");
    require(image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4,
            "the pixels do not fill the decoded picture");
  } else {
    require(!error.empty(), "a refused picture came without a reason");
    require(image.width == -7 && image.pixels.empty(), "a refused picture changed the output");
  }
  return 0;
}
