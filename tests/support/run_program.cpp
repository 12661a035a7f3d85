#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include "support/temp_folder.h"

extern char** environ;

namespace tovrik::testing {

namespace {

// Waits for the child, killing it at the deadline; fills the exit code and the time-out flag.
void awaitChild(pid_t pid, const RunRequest& request, RunResult& result,
                const std::function<void()>& whileWaiting) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.timeoutSeconds);
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.timedOut = true;
      break;
    }
    whileWaiting();
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

RunResult runProgram(const RunRequest& request) {
  TempFolder scratch;
  const auto inPath = scratch / "stdin";
  const auto outPath = scratch / "stdout";
  const auto errPath = scratch / "stderr";
  writeFile(inPath, request.input);

  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : request.environment) {
    if (value) environment[name] = *value;
    else environment.erase(name);
  }
  std::vector<std::string> environmentTexts;
  for (const auto& [name, value] : environment) environmentTexts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& text : environmentTexts) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::string program = request.program.string();
  std::string argv0 = request.argv0.value_or(program);
  std::vector<std::string> arguments = request.arguments;
  std::vector<char*> argv;
  argv.push_back(argv0.data());
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  if (request.terminal) {
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
      if (!request.workingFolder.empty() && ::chdir(request.workingFolder.c_str()) != 0) ::_exit(126);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    RunResult result;
    // Typed input waits in the terminal's queue until the program reads it.
    if (!request.input.empty() && ::write(master, request.input.data(), request.input.size()) < 0) {
      result.err = "could not type into the terminal";
    }
    auto drain = [&](int waitMs) {
      pollfd entry{master, POLLIN, 0};
      while (::poll(&entry, 1, waitMs) > 0) {
        char block[4096];
        const ssize_t count = ::read(master, block, sizeof block);
        if (count <= 0) break;
        result.out.append(block, static_cast<size_t>(count));
        waitMs = 0;
      }
    };
    awaitChild(pid, request, result, [&] { drain(5); });
    drain(0);
    ::close(master);
    return result;
  }

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (!request.workingFolder.empty() && ::chdir(request.workingFolder.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }

  RunResult result;
  awaitChild(pid, request, result, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

std::filesystem::path packageFolder() {
#ifdef VANTREL_PACKAGE_DIR
  return VANTREL_PACKAGE_DIR;
#else
  return {};
#endif
}

std::filesystem::path toolsFolder() {
#ifdef VANTREL_TOOLS_DIR
  return VANTREL_TOOLS_DIR;
#else
  return {};
#endif
}

RunResult runWindowProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& home, const std::filesystem::path& workingFolder,
                           const std::map<std::string, std::optional<std::string>>& hooks, bool withDisplay) {
  RunRequest request;
  request.program = program;
  request.arguments = arguments;
  request.environment = isolatedEnvironment(home);
  const char* display = std::getenv("DISPLAY");
  if (withDisplay && display != nullptr) request.environment["DISPLAY"] = display;
  request.environment["LIBGL_ALWAYS_SOFTWARE"] = "1";
  request.environment["SDL_VIDEODRIVER"] = std::nullopt;
  request.environment["CORVEL_OFFLINE"] = "1";
  for (const char* name :
       {"CORVEL_LAUNCHER_UI_SCALE", "CORVEL_LAUNCHER_TEST_DISPLAY", "CORVEL_LAUNCHER_TEST_CLICK",
        "CORVEL_LAUNCHER_TEST_RESCALE", "CORVEL_LAUNCHER_TEST_PRESS", "CORVEL_LAUNCHER_SNAPSHOT",
        "CORVEL_LAUNCHER_SNAPSHOT_SIZE", "CORVEL_LAUNCHER_SNAPSHOT_SCREEN", "CORVEL_LAUNCHER_TEST_ANSWER",
        "CORVEL_LAUNCHER_TEST_BOXES", "CORVEL_LAUNCHER_TEST_UPDATE_URL", "CORVEL_LAUNCHER_TEST_DISC_ROOTS",
        "CORVEL_LAUNCHER_TEST_MOVE_TO"}) {
    request.environment[name] = std::nullopt;
  }
  for (const auto& [name, value] : hooks) request.environment[name] = value;
  request.workingFolder = workingFolder;
  request.timeoutSeconds = 120;
  return runProgram(request);
}

std::map<std::string, std::optional<std::string>> isolatedEnvironment(const std::filesystem::path& home) {
  return {
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_DATA_HOME", (home / ".local/share").string()},
      {"XDG_CACHE_HOME", (home / ".cache").string()},
      {"XDG_DESKTOP_DIR", std::nullopt},
      {"XDG_DOCUMENTS_DIR", std::nullopt},
      {"XDG_DOWNLOAD_DIR", std::nullopt},
      {"DISPLAY", std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"TOVRIK_TEST_HIDDEN", "1"},
      {"CORVEL_EXECUTABLE_PATH", std::nullopt},
      {"TOVRIK_EXECUTABLE_PATH", std::nullopt},
      {"CORVEL_GAME_DIR", std::nullopt},
      {"LOCALAPPDATA", std::nullopt},
  };
}

}  // namespace tovrik::testing
