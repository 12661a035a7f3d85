// explorer-standin.exe: starts a program as Explorer, a shell link or Steam does, and says whether
// that program was given a console. It is a program of the windows subsystem itself, so it has no
// console to share: a console program it starts gets a console (and a console window) of its own,
// a windowed program none.
//
//   explorer-standin.exe REPORT PROGRAM [ARGUMENTS...]
//
// While PROGRAM runs, the stand-in looks every 50 ms whether PROGRAM has a console (by attaching to
// it, and letting go at once). When PROGRAM ends it writes "console" or "no console", a blank and
// PROGRAM's exit code to the file REPORT, and ends with 0 (1 when PROGRAM could not start).
#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <string>

namespace {

// The command line of the arguments from the given one on, quoted as the system's splitter reads them.
std::wstring commandLineFrom(wchar_t** arguments, int count, int first) {
  std::wstring line;
  for (int i = first; i < count; ++i) {
    if (!line.empty()) line += L' ';
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t* c = arguments[i]; *c != L'\0'; ++c) {
      if (*c == L'\\') {
        ++backslashes;
        continue;
      }
      if (*c == L'"') backslashes = backslashes * 2 + 1;
      line.append(backslashes, L'\\');
      backslashes = 0;
      line += *c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
  }
  return line;
}

bool hasConsole(DWORD processId) {
  if (!::AttachConsole(processId)) return false;
  ::FreeConsole();
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr || count < 3) return 2;
  const std::wstring report = arguments[1];
  std::wstring commandLine = commandLineFrom(arguments, count, 2);
  // Explorer has no console. (Wine hands a windowed program its starter's console; let it go.)
  ::FreeConsole();

  // As Explorer starts a program: no standard handles handed over, nothing inherited.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(arguments[2], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
    std::ofstream(report.c_str(), std::ios::binary) << "could not start: error " << ::GetLastError();
    return 1;
  }
  ::CloseHandle(started.hThread);
  bool sawConsole = false;
  while (::WaitForSingleObject(started.hProcess, 50) == WAIT_TIMEOUT) {
    sawConsole = sawConsole || hasConsole(started.dwProcessId);
  }
  DWORD code = 0;
  ::GetExitCodeProcess(started.hProcess, &code);
  ::CloseHandle(started.hProcess);
  std::ofstream(report.c_str(), std::ios::binary) << (sawConsole ? "console " : "no console ") << code;
  ::LocalFree(arguments);
  return 0;
}
