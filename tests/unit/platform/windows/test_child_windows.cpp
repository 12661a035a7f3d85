/*
 * Turns the unit test program into a child process with scripted behaviour. A namespace-scope
 * initializer reads the program's own command line. When the first argument begins with the mode
 * flag, it runs actAsChild on the rest and exits with its result, so such a process never runs
 * tests. testChild builds the options that start such a child, and hexOfArguments gives the text
 * an echo child writes, so tests can compare the two.
 */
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

// Each write is flushed at once, because the orphan mode ends with std::_Exit, which does not
// write out unflushed stdio buffers.
void write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int actAsChild(const std::string& mode, const std::vector<std::string>& arguments) {
  // A missing argument reads as an empty string instead of indexing past the end.
  const auto argument = [&](size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
  if (mode == "echo") {
    write(hexOfArguments(arguments));
    return 0;
  }
  if (mode == "exit") {
    write(argument(1));
    // The code is parsed as unsigned and then cast, so "4294967295" becomes -1, which Windows
    // reports as exit code 0xFFFFFFFF.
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
    // Wrapped: the child is this program as a wrapper, and the sleeper is the wrapper's own child.
    ChildOptions options = argument(1) == "wrapped" ? testChild("wrapper", {argument(0)})
                                                    : testChild("sleep", {"60000"}, grandchild);
    options.output = StreamMode::Discard;
    ChildProcess child;
    std::string error;
    if (!child.start(options, error)) {
      write(error);
      return 1;
    }
    // Polls every 50 ms, for up to 20 seconds, until a process with the grandchild's file name
    // shows up. After a timeout nothing is written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!windows::processRuns(pathText(grandchild.filename())) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (windows::processRuns(pathText(grandchild.filename()))) write("grandchild runs");
    std::_Exit(0);  // as abruptly as a crash: nothing of the launcher's own clean-up runs
  }
  if (mode == "wrapper") {
    // Started the way a script or another program starts one, knowing nothing of any job.
    std::wstring commandLine = L"\"" + pathFromText(argument(0)).wstring() + L"\" --vantrel-child=sleep 60000";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // No job object or handle inheritance is set up here. On failure the wrapper ends with 1 and
    // writes nothing.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &started)) {
      return 1;
    }
    ::WaitForSingleObject(started.hProcess, INFINITE);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return 0;
  }
  if (mode == "startup") {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    // Hidden only when STARTF_USESHOWWINDOW is set and the show value is SW_HIDE; without the flag
    // the show value is ignored.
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
  // Without the flag in the first argument this is an ordinary test run, and the variable just
  // holds false.
  if (own.size() < 2 || !own[1].starts_with(kModeFlag)) return false;
  std::exit(actAsChild(own[1].substr(kModeFlag.size()), std::vector<std::string>(own.begin() + 2, own.end())));
}();

}  // namespace

launcher::ChildOptions testChild(const std::string& mode, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& program) {
  launcher::ChildOptions options;
  // An empty path means the running test program. A copy of it under another name can be given
  // instead.
  options.program = program.empty() ? launcher::runningExecutablePath() : program;
  // The flag and mode go first, where the child's own check looks for them, and the caller's
  // arguments follow.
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
      // The byte is made unsigned first, so 0xC3 gives "c3" rather than a negative index, and "A"
      // gives "41".
      text += digits[static_cast<unsigned char>(c) >> 4];
      text += digits[static_cast<unsigned char>(c) & 0xF];
    }
    // A blank follows every argument, empty ones too, so {"", "A"} gives " 41 ".
    text += ' ';
  }
  return text;
}

}  // namespace tovrik::testing
