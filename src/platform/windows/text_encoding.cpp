#include "platform/text_encoding.h"

#include <windows.h>

#include <climits>
#include <optional>
#include <utility>

#include "platform/windows/wide.h"

namespace tovrik::launcher {

bool shiftJisToUtf8(std::string_view bytes, std::string& utf8) {
  utf8.clear();
  if (bytes.empty()) return true;
  if (bytes.size() > INT_MAX) return false;
  // Code page 932 is Windows' Shift-JIS; with MB_ERR_INVALID_CHARS any invalid or cut-off
  // sequence fails the call instead of becoming a replacement character.
  constexpr UINT kShiftJis = 932;
  const int length = static_cast<int>(bytes.size());
  const int needed = ::MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return false;
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  if (::MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), needed) != needed)
    return false;
  // The names of the disc's files: the code page gives whole surrogate pairs, and anything else
  // would change a name.
  std::optional<std::string> text = windows::narrowRefusing(wide);
  if (!text) return false;
  utf8 = std::move(*text);
  return true;
}

}  // namespace tovrik::launcher
