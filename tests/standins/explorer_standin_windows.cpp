// explorer-standin.exe: starts a program as Explorer, a shell link or Steam does, and says whether
// that program was given a console. It is a program of the windows subsystem itself, so it has no
// console to share: a console program it starts gets a console (and a console window) of its own,
// a windowed program none.
//
//   explorer-standin.exe [--output OUT ERR] REPORT PROGRAM [ARGUMENTS...]
//
// Explorer hands PROGRAM no standard handles at all. With --output, PROGRAM gets the files OUT and
// ERR (made anew) as its standard output and error, and still no standard input nor anything else
// of the stand-in's: a test can read its lines, while PROGRAM finds no console to attach to as
// before. While PROGRAM runs, the stand-in looks every 50 ms whether PROGRAM has a console (by attaching to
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

// A new file for the started program's output, handed down to it.
HANDLE inheritedFile(const wchar_t* path) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr || count < 3) return 2;
  int first = 1;
  HANDLE output[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
  if (std::wstring(arguments[1]) == L"--output") {
    if (count < 6) return 2;
    // The stand-in's own handles (its starter's pipes) stay with it: only the two files go down.
    for (const DWORD standard : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      const HANDLE own = ::GetStdHandle(standard);
      if (own != nullptr && own != INVALID_HANDLE_VALUE) ::SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    }
    output[0] = inheritedFile(arguments[2]);
    output[1] = inheritedFile(arguments[3]);
    if (output[0] == INVALID_HANDLE_VALUE || output[1] == INVALID_HANDLE_VALUE) return 2;
    first = 4;
  }
  const std::wstring report = arguments[first];
  const wchar_t* const program = arguments[first + 1];
  std::wstring commandLine = commandLineFrom(arguments, count, first + 1);
  // Explorer has no console. (Wine hands a windowed program its starter's console; let it go.)
  ::FreeConsole();

  // As Explorer starts a program: no standard handles handed over, nothing inherited (but the
  // output files asked for).
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  const bool withOutput = output[0] != INVALID_HANDLE_VALUE;
  if (withOutput) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output[0];
    startup.hStdError = output[1];
  }
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program, commandLine.data(), nullptr, nullptr, withOutput ? TRUE : FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
    std::ofstream(report.c_str(), std::ios::binary) << "could not start: error " << ::GetLastError();
    return 1;
  }
  for (const HANDLE file : output) {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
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
