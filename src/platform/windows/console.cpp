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

// Points one of the C library's standard streams at the null device (and the process's standard
// handle with it), so that nothing is ever written through a handle of a console that is gone.
void leadToNullDevice(FILE* stream, DWORD standard, bool forReading) {
  std::fflush(stream);
  const int fd = ::_fileno(stream);
  const int nul = ::_wopen(L"NUL", (forReading ? _O_RDONLY : _O_WRONLY) | _O_BINARY | _O_NOINHERIT);
  if (nul < 0) {
    ::SetStdHandle(standard, nullptr);
    return;
  }
  if (fd >= 0 && ::_dup2(nul, fd) == 0) {
    ::SetStdHandle(standard, reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
  } else {
    ::SetStdHandle(standard, nullptr);
  }
  ::_close(nul);
  // The stream no longer leads to a console: no reason to hold its lines back.
  if (!forReading) std::setvbuf(stream, nullptr, _IONBF, 0);
}

}  // namespace

void releaseOwnConsole() {
  DWORD processes[2] = {};
  // 0: no console at all; 2 or more: the console of the shell (or program) that started the launcher.
  if (::GetConsoleProcessList(processes, 2) != 1) return;
  // Standard handles the starting program chose are its own (perhaps of its own console) and stay;
  // only those the new console made for the launcher lead nowhere once it is gone.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoW(&startup);
  const bool given = (startup.dwFlags & STARTF_USESTDHANDLES) != 0;
  const bool input = !given && isConsole(::GetStdHandle(STD_INPUT_HANDLE));
  const bool output = !given && isConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
  const bool errors = !given && isConsole(::GetStdHandle(STD_ERROR_HANDLE));
  std::cout.flush();
  std::cerr.flush();
  if (!::FreeConsole()) return;
  if (input) leadToNullDevice(stdin, STD_INPUT_HANDLE, true);
  if (output) leadToNullDevice(stdout, STD_OUTPUT_HANDLE, false);
  if (errors) leadToNullDevice(stderr, STD_ERROR_HANDLE, false);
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
