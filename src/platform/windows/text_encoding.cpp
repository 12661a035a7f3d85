#include "platform/text_encoding.h"

#include <windows.h>

#include <climits>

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
  utf8 = windows::narrow(wide);
  return true;
}

}  // namespace tovrik::launcher
