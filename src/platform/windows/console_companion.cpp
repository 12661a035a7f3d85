// corvel-launcher.com: the console companion of the windowed corvel-launcher.exe beside it.
//
// The launcher is a program of the windows subsystem, so that no console window ever shows when
// Explorer, a shell link, Steam or the headset starts it. A shell does not wait for such a program
// and gives it no console. cmd and PowerShell run this companion instead when the name is typed
// without its extension (".COM" comes before ".EXE" in PATHEXT): it starts the launcher with the
// same arguments and the shell's own console or redirections, waits for it and ends with its exit
// code, so the shell waits, shows the launcher's lines and gets its exit code.
//
// Standard handles that are redirected (a file, a pipe) are handed to the launcher as they are.
// Those that are this console are not: the launcher attaches to its parent's console (this one)
// and opens them itself, which also gives its typed answers in UTF-16.
#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>

#include "common/utf.h"

namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

bool isUsable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// The launcher's path: this program's own, with ".exe" for ".com".
std::wstring launcherPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t dot = path.find_last_of(L".\\/");
  if (dot == std::wstring::npos || path[dot] != L'.') return path + L".exe";
  return path.substr(0, dot) + L".exe";
}

// What follows the program name in this process's command line, exactly as it was typed, so that
// every argument reaches the launcher as the shell meant it. The program name ends as the system's
// splitter ends it: at the closing quote when it starts with one, else at the first blank.
std::wstring argumentsAsTyped() {
  const wchar_t* line = ::GetCommandLineW();
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  return line;
}

void say(const std::wstring& text) {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (!isUsable(error)) return;
  DWORD written = 0;
  if (isConsole(error)) {
    ::WriteConsoleW(error, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  // Shown text: the launcher's one set of rules, with U+FFFD for what cannot be carried.
  const std::string utf8 =
      tovrik::launcher::utf8Replacing(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
  ::WriteFile(error, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

std::wstring systemWords(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text ? std::wstring(text, length) : L"error " + std::to_wstring(code);
  if (text) ::LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) words.pop_back();
  return words;
}

// Ctrl+C and Ctrl+Break reach the launcher too (it shares this console) and it decides how to end;
// the companion waits for that end and passes its exit code on.
BOOL WINAPI waitForTheLauncher(DWORD) { return TRUE; }

}  // namespace

int wmain() {
  const std::wstring launcher = launcherPath();
  std::wstring commandLine = L"\"" + launcher + L"\"" + argumentsAsTyped();

  // The redirected standard handles, made inheritable copies, and no other handle of this process.
  HANDLE given[3] = {};
  HANDLE inherited[3] = {};
  DWORD inheritedCount = 0;
  const DWORD standard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i) {
    const HANDLE handle = ::GetStdHandle(standard[i]);
    if (!isUsable(handle) || isConsole(handle)) continue;
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
      continue;
    }
    given[i] = copy;
    bool already = false;
    for (DWORD k = 0; k < inheritedCount; ++k) already = already || inherited[k] == copy;
    if (!already) inherited[inheritedCount++] = copy;
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  std::string attributeBytes;
  if (inheritedCount > 0) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = given[0];
    startup.StartupInfo.hStdOutput = given[1];
    startup.StartupInfo.hStdError = given[2];
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributeBytes.resize(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
    if (!::InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size) ||
        !::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                     inheritedCount * sizeof(HANDLE), nullptr, nullptr)) {
      say(L"corvel-launcher.com: could not hand the launcher its standard handles: " + systemWords(::GetLastError()) +
          L"\r\n");
      return 1;
    }
  }

  ::SetConsoleCtrlHandler(waitForTheLauncher, TRUE);
  PROCESS_INFORMATION started{};
  const BOOL made = ::CreateProcessW(launcher.c_str(), commandLine.data(), nullptr, nullptr, inheritedCount > 0,
                                     inheritedCount > 0 ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                                     &startup.StartupInfo, &started);
  const DWORD startError = made ? ERROR_SUCCESS : ::GetLastError();
  if (startup.lpAttributeList) ::DeleteProcThreadAttributeList(startup.lpAttributeList);
  for (DWORD k = 0; k < inheritedCount; ++k) ::CloseHandle(inherited[k]);
  if (!made) {
    say(L"corvel-launcher.com: could not start " + launcher + L": " + systemWords(startError) + L"\r\n");
    return 1;
  }
  ::CloseHandle(started.hThread);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(started.hProcess, &code);
  ::CloseHandle(started.hProcess);
  return static_cast<int>(code);
}
