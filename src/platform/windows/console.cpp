#include "platform/console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "platform/windows/wide.h"

namespace tovrik::launcher {
namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

bool isUsable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Leads one of the C library's standard streams (its descriptor 0, 1 or 2) and the process's
// standard handle to the console the launcher attached to. The console is opened for reading and
// writing, as the system opens a console program's own, so that the console checks (which read
// its mode) know it for what it is.
void leadToConsole(int descriptor, FILE* stream, DWORD standard, bool forReading) {
  const HANDLE console = ::CreateFileW(forReading ? L"CONIN$" : L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  const int opened = ::_open_osfhandle(reinterpret_cast<intptr_t>(console), (forReading ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
  if (opened < 0) {
    ::CloseHandle(console);
    return;
  }
  const bool moved = ::_dup2(opened, descriptor) == 0;
  ::_close(opened);
  if (!moved) return;
  ::SetStdHandle(standard, reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)));
  std::clearerr(stream);
  // Whole lines for the console, as for a console program's own (see the arguments' set-up).
  if (!forReading) std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
}

}  // namespace

void useStartingConsole() {
  const bool missing[3] = {!isUsable(::GetStdHandle(STD_INPUT_HANDLE)), !isUsable(::GetStdHandle(STD_OUTPUT_HANDLE)),
                           !isUsable(::GetStdHandle(STD_ERROR_HANDLE))};
  if (!missing[0] && !missing[1] && !missing[2]) return;
  // Explorer, a shell link, Steam and the headset have no console: nothing is attached and none
  // is made. The console companion, cmd and PowerShell have one, which the launcher then shares.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  ::SetConsoleCP(CP_UTF8);
  ::SetConsoleOutputCP(CP_UTF8);
  if (missing[0]) leadToConsole(0, stdin, STD_INPUT_HANDLE, true);
  if (missing[1]) leadToConsole(1, stdout, STD_OUTPUT_HANDLE, false);
  if (missing[2]) leadToConsole(2, stderr, STD_ERROR_HANDLE, false);
}

bool readInputLine(std::string& line) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!isConsole(input)) return static_cast<bool>(std::getline(std::cin, line));
  // A console on the UTF-8 code page gives letters outside ASCII as nothing through ReadFile; its
  // own UTF-16 call gives them whole.
  std::cout.flush();
  std::fflush(stdout);
  std::wstring typed;
  for (;;) {
    wchar_t block[256];
    DWORD count = 0;
    if (!::ReadConsoleW(input, block, 256, &count, nullptr) || count == 0) {
      if (typed.empty()) return false;
      break;
    }
    typed.append(block, count);
    if (typed.find(L'\n') != std::wstring::npos) break;
  }
  const size_t end = typed.find(L'\n');
  if (end != std::wstring::npos) typed.resize(end);
  if (!typed.empty() && typed.back() == L'\r') typed.pop_back();
  // Ctrl+Z at the start of a line is the console's end of input.
  if (!typed.empty() && typed.front() == L'\x1A') return false;
  line = windows::narrowReplacing(typed);
  return true;
}

}  // namespace tovrik::launcher
