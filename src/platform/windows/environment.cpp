#include "platform/environment.h"

#include <windows.h>

#include <cwchar>
#include <optional>
#include <utility>

#include "platform/windows/wide.h"

namespace tovrik::launcher {

namespace {

std::optional<std::wstring> wideVariable(const char* name) {
  const std::wstring wideName = windows::widenReplacing(name);
  ::SetLastError(ERROR_SUCCESS);
  const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) {
    // A variable set to the empty text also answers 0, without an error.
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring();
  }
  std::wstring value(size, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  if (length >= size) return std::nullopt;  // changed in between; treat it as unset
  value.resize(length);
  return value;
}

}  // namespace

std::optional<std::string> environmentVariable(const char* name) {
  const std::optional<std::wstring> value = wideVariable(name);
  if (!value) return std::nullopt;
  return windows::narrowReplacing(*value);
}

std::optional<std::filesystem::path> environmentPath(const char* name) {
  std::optional<std::wstring> value = wideVariable(name);
  if (!value) return std::nullopt;
  return std::filesystem::path(std::move(*value));
}

std::vector<std::pair<std::string, std::string>> environmentVariables() {
  std::vector<std::pair<std::string, std::string>> variables;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return variables;
  // NAME=VALUE entries, each ended by a null, the block by an empty entry. Entries whose name
  // starts with "=" are the shell's per-drive current folders, not variables.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    const size_t equals = text.find(L'=', 1);
    if (text.front() == L'=' || equals == std::wstring_view::npos) continue;
    variables.emplace_back(windows::narrowReplacing(text.substr(0, equals)),
                           windows::narrowReplacing(text.substr(equals + 1)));
  }
  ::FreeEnvironmentStringsW(block);
  return variables;
}

}  // namespace tovrik::launcher
