// The launcher's text size setting: Normal draws every text at the size its screen was laid out
// with; Large and Larger raise the smaller texts (hints, explanations, labels) to a floor so that
// they stay readable at arm's length on a handheld's small screen, and leave headings as they are.
// Kept in launcher.conf as "text_size". No SDL or ImGui here.
#pragma once

#include <optional>
#include <string_view>

namespace tovrik::launcher {

enum class TextSize { Normal, Large, Larger };

inline constexpr const char* kTextSizeKey = "text_size";

// "normal", "large" or "larger" in any letter case, blanks around it ignored; anything else is no
// value (the default then applies).
std::optional<TextSize> readTextSize(std::string_view text);

// The value launcher.conf stores ("normal", "large", "larger").
const char* textSizeValue(TextSize size);

// The name the Launcher page shows ("Normal", "Large", "Larger").
const char* textSizeLabel(TextSize size);

// Large on a screen of 1280 x 800 pixels or smaller (a handheld), Normal elsewhere and when the
// screen's size is unknown (0).
TextSize defaultTextSize(int screenWidth, int screenHeight);

// The smallest text size, in layout units, the setting allows: 0 (no floor), 22 or 25. At 22 units
// a capital letter of the interface font is 11 pixels high at the scale a 1280 x 800 screen gets.
float smallestTextSize(TextSize size);

}  // namespace tovrik::launcher
