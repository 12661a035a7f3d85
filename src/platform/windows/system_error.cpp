#include "platform/system_error.h"

#include <windows.h>

#include <cctype>
#include <cerrno>

#include "common/text.h"
#include "platform/windows/system_error_rules.h"
#include "platform/windows/wide.h"

namespace tovrik::launcher {
namespace windows {

std::string fillInserts(std::string_view message, std::string_view subject) {
  const std::string filler = subject.empty() ? std::string("this file") : std::string(subject);
  std::string out;
  for (size_t i = 0; i < message.size();) {
    if (message[i] != '%' || i + 1 >= message.size()) {
      out += message[i++];
      continue;
    }
    const char next = message[i + 1];
    if (next == '%') {
      out += '%';
      i += 2;
      continue;
    }
    if (next < '1' || next > '9') {
      out += message[i++];
      continue;
    }
    size_t end = i + 2;
    if (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
    // "%1!s!": the insert's format, between exclamation marks.
    if (end < message.size() && message[end] == '!') {
      const size_t close = message.find('!', end + 1);
      if (close != std::string_view::npos) end = close + 1;
    }
    // At the start of the text or of a sentence the filler opens the sentence.
    size_t before = out.find_last_not_of(' ');
    const bool opensSentence = before == std::string::npos || out[before] == '.' || out[before] == '\n';
    std::string piece = filler;
    if (opensSentence && subject.empty()) piece[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(piece[0])));
    out += piece;
    i = end;
  }
  return out;
}

unsigned long windowsErrorForErrno(int number) {
  switch (number) {
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOSPC: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EIO: return ERROR_IO_DEVICE;
    default: return 0;
  }
}

}  // namespace windows

std::string systemErrorText(int code, std::string_view subject) {
  wchar_t* text = nullptr;
  // Inserts are left as they stand (a message asks for arguments the launcher does not have) and
  // filled in afterwards.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // The system's own sentence in the user's language, trailing line ends and blanks removed.
  std::string reason;
  if (length != 0 && text) reason = trimmed(windows::narrowReplacing(std::wstring_view(text, length)));
  if (text) ::LocalFree(text);
  return reason.empty() ? "error" : windows::fillInserts(reason, subject);
}

const char* systemName() { return "Windows"; }

int lastSystemError() { return static_cast<int>(::GetLastError()); }

int systemCode(const std::error_code& error) {
  if (error.category() == std::generic_category()) {
    // A C library number is no Windows code: one without a match is a general failure.
    const unsigned long mapped = windows::windowsErrorForErrno(error.value());
    return static_cast<int>(mapped != 0 ? mapped : ERROR_GEN_FAILURE);
  }
  return error.value();
}

std::string systemErrorText(const std::error_code& error) {
  if (error.category() == std::system_category()) return systemErrorText(error.value());
  if (error.category() == std::generic_category()) {
    const unsigned long mapped = windows::windowsErrorForErrno(error.value());
    if (mapped != 0) return systemErrorText(static_cast<int>(mapped));
  }
  const std::string text = trimmed(error.message());
  return text.empty() ? "error" : text;
}

}  // namespace tovrik::launcher
