/*
 * Maps the text-size setting between the enum, its stored value and its shown label, and gives the
 * default for a screen and the smallest text size each choice allows.
 */
#include "ui/text_size.h"

#include <string>

#include "common/text.h"

namespace tovrik::launcher {

std::optional<TextSize> readTextSize(std::string_view text) {
  const std::string value = asciiLower(trimmed(text));
  if (value == "normal") return TextSize::Normal;
  if (value == "large") return TextSize::Large;
  if (value == "larger") return TextSize::Larger;
  return std::nullopt;
}

const char* textSizeValue(TextSize size) {
  switch (size) {
    case TextSize::Large: return "large";
    case TextSize::Larger: return "larger";
    // Normal, or any value outside the enum, falls through to "normal".
    case TextSize::Normal: break;
  }
  return "normal";
}

const char* textSizeLabel(TextSize size) {
  switch (size) {
    case TextSize::Large: return "Large";
    case TextSize::Larger: return "Larger";
    case TextSize::Normal: break;
  }
  return "Normal";
}

TextSize defaultTextSize(int screenWidth, int screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return TextSize::Normal;
  // Both sides must fit: 1280 x 800 gives Large, while 1280 x 1024 and 1920 x 1080 give Normal.
  return screenWidth <= 1280 && screenHeight <= 800 ? TextSize::Large : TextSize::Normal;
}

float smallestTextSize(TextSize size) {
  switch (size) {
    case TextSize::Large: return 22;
    case TextSize::Larger: return 25;
    case TextSize::Normal: break;
  }
  return 0;
}

}  // namespace tovrik::launcher
