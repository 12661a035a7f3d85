#include "platform/system_error.h"

#include <windows.h>

#include "common/text.h"
#include "platform/windows/wide.h"

namespace tovrik::launcher {

std::string systemErrorText(int code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // The system's own sentence in the user's language, trailing line ends and blanks removed.
  std::string reason;
  if (length != 0 && text) reason = trimmed(windows::narrow(std::wstring_view(text, length)));
  if (text) ::LocalFree(text);
  return reason.empty() ? "error" : reason;
}

const char* systemName() { return "Windows"; }

int lastSystemError() { return static_cast<int>(::GetLastError()); }

std::string systemErrorText(const std::error_code& error) {
  if (error.category() == std::system_category()) return systemErrorText(error.value());
  const std::string text = trimmed(error.message());
  return text.empty() ? "error" : text;
}

}  // namespace tovrik::launcher
