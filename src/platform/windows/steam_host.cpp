#include "platform/steam_host.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>

#include "common/text.h"
#include "platform/windows/owned.h"
#include "platform/windows/steam_host_rules.h"
#include "platform/windows/wide.h"

namespace tovrik::launcher {
namespace windows {
namespace {

void closeHandle(HANDLE handle) { ::CloseHandle(handle); }
using Handle = Owned<HANDLE, closeHandle>;

// The size of the buffer a registry value is read into, a null character included.
constexpr DWORD kRegistryValueBytes = 1040;

}  // namespace

std::vector<RegistryPlace> steamRegistryPlaces() {
  return {
      {RegistryRoot::CurrentUser, "Software\\Valve\\Steam", "SteamPath"},
      {RegistryRoot::LocalMachine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"},
      {RegistryRoot::LocalMachine, "SOFTWARE\\Valve\\Steam", "InstallPath"},
  };
}

std::optional<std::string> readRegistryText(const RegistryPlace& place) {
  wchar_t buffer[kRegistryValueBytes / sizeof(wchar_t)];
  DWORD size = sizeof buffer;
  // RegGetValueW opens and closes the key itself and ends the text with a null character.
  const LSTATUS status =
      ::RegGetValueW(place.root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                     widenReplacing(place.key).c_str(), widenReplacing(place.value).c_str(), RRF_RT_REG_SZ, nullptr,
                     buffer, &size);
  if (status != ERROR_SUCCESS || size < sizeof(wchar_t)) return std::nullopt;
  // A folder's path: one UTF-8 cannot carry would name another folder, so it counts as no value.
  return narrowRefusing(std::wstring_view(buffer, size / sizeof(wchar_t) - 1));
}

std::vector<std::filesystem::path> steamFolderCandidatesFrom(const std::vector<RegistryPlace>& places) {
  std::vector<std::filesystem::path> folders;
  for (const RegistryPlace& place : places) {
    std::optional<std::string> text = readRegistryText(place);
    if (!text || text->empty()) continue;
    std::replace(text->begin(), text->end(), '/', '\\');
    folders.push_back(pathFromText(*text));
  }
  return folders;
}

bool processRuns(std::string_view executableName) {
  const HANDLE taken = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (taken == INVALID_HANDLE_VALUE || taken == nullptr) return true;
  const Handle snapshot(taken);
  const std::string wanted = asciiLower(executableName);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
    if (asciiLower(narrowReplacing(entry.szExeFile)) == wanted) return true;
  }
  return false;
}

}  // namespace windows

std::vector<std::filesystem::path> steamFolderCandidates() {
  return windows::steamFolderCandidatesFrom(windows::steamRegistryPlaces());
}

bool steamClientRuns() { return windows::processRuns("steam.exe"); }

}  // namespace tovrik::launcher
