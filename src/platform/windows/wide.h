// UTF-8 to UTF-16 and back, at the edge where the launcher's texts meet Windows' wide calls, by
// the rules of common/utf.h and with its two policies: Replacing for text that is only shown,
// Refusing for text that names a file. A wchar_t is one UTF-16 unit here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/utf.h"

namespace tovrik::launcher::windows {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

inline std::wstring widenReplacing(std::string_view utf8) {
  const std::u16string units = utf16Replacing(utf8);
  return std::wstring(units.begin(), units.end());
}

inline std::optional<std::wstring> widenRefusing(std::string_view utf8) {
  const std::optional<std::u16string> units = utf16Refusing(utf8);
  if (!units) return std::nullopt;
  return std::wstring(units->begin(), units->end());
}

inline std::string narrowReplacing(std::wstring_view wide) {
  return utf8Replacing(std::u16string(wide.begin(), wide.end()));
}

inline std::optional<std::string> narrowRefusing(std::wstring_view wide) {
  return utf8Refusing(std::u16string(wide.begin(), wide.end()));
}

}  // namespace tovrik::launcher::windows
