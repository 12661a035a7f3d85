// Text in legacy encodings that disc file tables use.
#pragma once

#include <string>
#include <string_view>

namespace tovrik::launcher {

// Converts text in code page 932 (Japanese Shift-JIS as Windows defines it) to UTF-8. False, with
// `utf8` emptied, when the bytes are not valid in that code page.
bool shiftJisToUtf8(std::string_view bytes, std::string& utf8);

}  // namespace tovrik::launcher
