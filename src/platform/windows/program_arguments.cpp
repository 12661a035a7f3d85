#include "platform/program_arguments.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/status.h"
#include "platform/windows/wide.h"

namespace tovrik::launcher {
namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// A console is written in whole lines: the C library writes a stream that has no buffer one byte
// at a time, and a console shows each byte of a letter outside ASCII as a replacement character.
// With a buffer, every flush (each line of the launcher's is flushed) hands the console complete
// UTF-8 text, which it shows as it is on its UTF-8 code page.
void bufferConsoleOutput(FILE* stream, DWORD standard) {
  if (isConsole(::GetStdHandle(standard))) std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
}

// Set before main runs, so that everything the launcher prints or reads on the console is UTF-8,
// and its lines end in "\n" as on Linux whether they go to a console, a pipe or a file (a text
// stream would turn each into "\r\n" for the scripts and tests that read them).
// Every program of the project that reads its arguments through here gets the same streams.
// What a program that aborts wrote to a buffered standard error (the C++ library's last words
// before std::terminate aborts) still reaches the console: the C library's abort does not flush.
void flushBeforeAbort(int) { std::fflush(stderr); }

struct ConsoleSetUp {
  ConsoleSetUp() {
    ::SetConsoleCP(CP_UTF8);
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    bufferConsoleOutput(stdout, STD_OUTPUT_HANDLE);
    bufferConsoleOutput(stderr, STD_ERROR_HANDLE);
    std::signal(SIGABRT, flushBeforeAbort);
  }
};
const ConsoleSetUp consoleSetUp;

// LocalFree for the splitter's array.
struct SplitArguments {
  LPWSTR* values = nullptr;
  ~SplitArguments() {
    if (values) ::LocalFree(values);
  }
};

}  // namespace

bool useUtf8Arguments(int& argc, char**& argv, std::string& error) {
  // The texts and the pointer array live as long as the process, as argv itself does.
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  int count = 0;
  SplitArguments split{::CommandLineToArgvW(::GetCommandLineW(), &count)};
  if (!split.values || count < 0) return true;
  std::vector<std::string> converted;
  for (int i = 0; i < count; ++i) {
    std::optional<std::string> text = windows::narrowRefusing(split.values[i]);
    if (!text) {
      return fail(error, "The command line's argument " + windows::narrowReplacing(split.values[i]) +
                             " holds a character that is not valid Unicode (shown as \xEF\xBF\xBD), so the "
                             "launcher can't read it.");
    }
    converted.push_back(std::move(*text));
  }
  texts = std::move(converted);
  pointers.clear();
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
  return true;
}

}  // namespace tovrik::launcher
