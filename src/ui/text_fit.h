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

namespace tovrik::launcher {

// The text with line breaks put in so that no line is wider than `maxWidth`: lines break at
// blanks only, so a host name ("project-vantrel.example") or a path stays whole where it fits on
// a line. A word wider than a whole line breaks after a path separator ('/' or '\'), else where
// the line is full (never inside a UTF-8 sequence). The text's own line breaks are kept; blanks
// where a line breaks are dropped.
std::string wrapTextToWidth(const std::string& text, float maxWidth, const TextWidth& width);

}  // namespace tovrik::launcher
