// Shortening long texts (paths above all) to fit a field: the end stays visible. No SDL or ImGui
// here; the hub measures with its font.
#pragma once

#include <functional>
#include <string>

namespace tovrik::launcher {

// The width of a text in some unit.
using TextWidth = std::function<float(const std::string&)>;

// The text when it fits (width <= maxWidth); else "..." followed by the text without its first
// i bytes for the smallest i that fits; "..." when none does.
std::string fitTextToWidth(const std::string& text, float maxWidth, const TextWidth& width);

}  // namespace tovrik::launcher
