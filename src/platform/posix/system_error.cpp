#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

#include "common/text.h"

namespace tovrik::launcher {

std::string systemErrorText(int code, std::string_view) {
  char buffer[512] = {};
  // The GNU strerror_r returns the text, which may or may not live in the buffer.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  std::string reason = text ? trimmed(text) : std::string();
  return reason.empty() ? "error" : reason;
}

const char* systemName() { return "Linux"; }

int lastSystemError() { return errno; }

int systemCode(const std::error_code& error) { return error.value(); }

std::string systemErrorText(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return systemErrorText(error.value());
  }
  const std::string text = trimmed(error.message());
  return text.empty() ? "error" : text;
}

}  // namespace tovrik::launcher
