#include "ui/text_fit.h"

namespace tovrik::launcher {

std::string fitTextToWidth(const std::string& text, float maxWidth, const TextWidth& width) {
  if (width(text) <= maxWidth) return text;
  for (size_t i = 1; i < text.size(); ++i) {
    // Never start inside a UTF-8 sequence: continuation bytes are skipped.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    std::string candidate = "..." + text.substr(i);
    if (width(candidate) <= maxWidth) return candidate;
  }
  return "...";
}

}  // namespace tovrik::launcher
