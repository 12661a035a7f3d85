#include "unit/platform/windows/test_child_windows.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "common/text.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/self.h"
#include "platform/steam_host.h"
#include "platform/windows/process_rules.h"
#include "platform/windows/steam_host_rules.h"
#include "platform/windows/wide.h"

namespace tovrik::testing {
namespace {

using namespace tovrik::launcher;

constexpr std::string_view kModeFlag = "--vantrel-child=";

void write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// What the process's standard output now is: "console", "null device", "pipe", "file" or "none".
std::string standardOutputKind() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return "none";
  DWORD mode = 0;
  if (::GetConsoleMode(output, &mode)) return "console";
  switch (::GetFileType(output)) {
    case FILE_TYPE_CHAR: return "null device";
    case FILE_TYPE_PIPE: return "pipe";
    case FILE_TYPE_DISK: return "file";
    default: return "none";
  }
}

int actAsChild(const std::string& mode, const std::vector<std::string>& arguments) {
  const auto argument = [&](size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
  if (mode == "echo") {
    write(hexOfArguments(arguments));
    return 0;
  }
  if (mode == "exit") {
    write(argument(1));
    return static_cast<int>(std::stoul(argument(0)));
  }
  if (mode == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argument(0))));
    return 0;
  }
  if (mode == "flood") {
    write(std::string(std::stoul(argument(0)), 'x'));
    return 0;
  }
  if (mode == "folder") {
    write(pathText(std::filesystem::current_path()));
    return 0;
  }
  if (mode == "environment") {
    write(environmentValue(argument(0).c_str()));
    return 0;
  }
  if (mode == "orphan") {
    const std::filesystem::path grandchild = pathFromText(argument(0));
    ChildOptions options = testChild("sleep", {"60000"}, grandchild);
    options.output = StreamMode::Discard;
    ChildProcess child;
    std::string error;
    if (!child.start(options, error)) {
      write(error);
      return 1;
    }
    if (windows::processRuns(pathText(grandchild.filename()))) write("grandchild runs");
    std::_Exit(0);  // as abruptly as a crash: nothing of the launcher's own clean-up runs
  }
  if (mode == "console") {
    DWORD processes[2] = {};
    const DWORD before = std::min<DWORD>(::GetConsoleProcessList(processes, 2), 2);
    releaseOwnConsole();
    const DWORD after = std::min<DWORD>(::GetConsoleProcessList(processes, 2), 2);
    // Writing after the release must go somewhere harmless, never through a console that is gone.
    std::printf("after the release\n");
    std::fflush(stdout);
    const std::string answer = std::to_string(before) + " -> " + std::to_string(after) + ", output: " +
                               standardOutputKind();
    if (argument(0).empty()) {
      write(answer);
    } else {
      std::ofstream(pathFromText(argument(0)), std::ios::binary) << answer;
    }
    return 0;
  }
  if (mode == "new-console") {
    // As Explorer starts a console program: a new console of its own (its window hidden here),
    // its standard streams that console's, nothing inherited.
    std::wstring commandLine = L"\"" + launcher::runningExecutablePath().wstring() + L"\" \"" +
                               windows::widenReplacing(std::string(kModeFlag)) + L"console\" \"" +
                               windows::widenReplacing(argument(0)) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                          &startup, &started)) {
      write("could not start: " + std::to_string(::GetLastError()));
      return 1;
    }
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hProcess);
    ::CloseHandle(started.hThread);
    return static_cast<int>(code);
  }
  if (mode == "share-console") {
    // Plays the shell: a child started with its streams shared shares this program's console.
    ChildOptions options = testChild("console", {argument(0)});
    options.output = StreamMode::Inherit;
    ChildProcess child;
    std::string error;
    if (!child.start(options, error)) {
      write(error);
      return 1;
    }
    return child.wait();
  }
  if (mode == "startup") {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    const bool hidden = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 && startup.wShowWindow == SW_HIDE;
    write(hidden ? "hidden" : "shown");
    return 0;
  }
  write("unknown child mode " + mode);
  return 3;
}

// Runs before main: a child never reaches the test runner.
[[maybe_unused]] const bool childActed = [] {
  const std::vector<std::string> own = windows::ownCommandLineArguments();
  if (own.size() < 2 || !own[1].starts_with(kModeFlag)) return false;
  std::exit(actAsChild(own[1].substr(kModeFlag.size()), std::vector<std::string>(own.begin() + 2, own.end())));
}();

}  // namespace

launcher::ChildOptions testChild(const std::string& mode, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& program) {
  launcher::ChildOptions options;
  options.program = program.empty() ? launcher::runningExecutablePath() : program;
  options.arguments = {std::string(kModeFlag) + mode};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.output = launcher::StreamMode::Capture;
  return options;
}

std::string hexOfArguments(const std::vector<std::string>& arguments) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::string& argument : arguments) {
    for (const char c : argument) {
      text += digits[static_cast<unsigned char>(c) >> 4];
      text += digits[static_cast<unsigned char>(c) & 0xF];
    }
    text += ' ';
  }
  return text;
}

}  // namespace tovrik::testing
