// Runs a program as a user would from a shell, without a shell: arguments as given, a chosen
// environment, standard input from a text, and standard output and error collected apart.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrik::testing {

struct RunRequest {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  // Variables to set (a value) or remove (no value) on top of the test's own environment.
  std::map<std::string, std::optional<std::string>> environment;
  std::filesystem::path workingFolder;  // empty: the test's current folder
  std::string input;                    // standard input
  int timeoutSeconds = 120;             // the child is killed after this and timedOut is set
  std::optional<std::string> argv0;     // what the child sees as its program name
  // Run on a pseudo-terminal, as from an interactive shell: `input` is typed into it, and
  // standard output and error both arrive in `out`.
  bool terminal = false;
};

struct RunResult {
  int exitCode = -1;  // 128 + signal for a child ended by a signal
  std::string out;
  std::string err;
  bool timedOut = false;
};

RunResult runProgram(const RunRequest& request);

// The package folder that holds corvel-launcher.exe and the stand-in game (end-to-end tests).
std::filesystem::path packageFolder();

// A folder of the build's tool programs (end-to-end tests).
std::filesystem::path toolsFolder();

// A run of a program that opens the launcher's window on the test's own display (or none, without
// `withDisplay`): the isolated home of isolatedEnvironment, Mesa's software renderer, no asking
// the real site, and every window test hook cleared before `hooks` are applied.
RunResult runWindowProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& home, const std::filesystem::path& workingFolder,
                           const std::map<std::string, std::optional<std::string>>& hooks, bool withDisplay = true);

// The request runWindowProgram runs, for a caller that starts the program another way.
RunRequest windowRunRequest(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& home, const std::filesystem::path& workingFolder,
                            const std::map<std::string, std::optional<std::string>>& hooks, bool withDisplay = true);

// An environment that keeps runs away from the real home folder, desktop and Steam: HOME and the
// XDG folders under `home` (and Windows' LOCALAPPDATA, as XDG_DATA_HOME), no display, and the test
// mode that suppresses message boxes.
std::map<std::string, std::optional<std::string>> isolatedEnvironment(const std::filesystem::path& home);

}  // namespace tovrik::testing
