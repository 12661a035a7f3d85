/*
 * Starts the program with fork or forkpty and execve, with exactly the merged environment, and
 * waits through awaitChild, which polls and kills the child at the deadline. A plain run feeds
 * standard input and collects output through files in a scratch folder. A terminal run types the
 * input into the pseudo-terminal's master and drains it while waiting.
 */
#include "support/run_program_system.h"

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

namespace tovrik::testing {

namespace {

// Waits for the child, killing it at the deadline; fills the exit code and the time-out flag.
void awaitChild(pid_t pid, const RunRequest& request, RunResult& result,
                const std::function<void()>& whileWaiting) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.timeoutSeconds);
  int status = 0;
  while (true) {
    // WNOHANG lets the loop check the deadline between polls; whileWaiting paces it with a sleep
    // or a drain of the terminal.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // On time-out the child is killed and then reaped with a blocking wait, so status records the
    // kill and exitCode becomes 128 + 9 = 137.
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

RunResult runProgramWithEnvironment(const RunRequest& request, const std::map<std::string, std::string>& environment) {
  TempFolder scratch;
  const auto inPath = scratch / "stdin";
  const auto outPath = scratch / "stdout";
  const auto errPath = scratch / "stderr";
  writeFile(inPath, request.input);

  // envp only points into environmentTexts, which must outlive the execve call; execve needs the
  // list to end with a null pointer.
  std::vector<std::string> environmentTexts;
  for (const auto& [name, value] : environment) environmentTexts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& text : environmentTexts) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::string program = request.program.string();
  // Without argv0 the child sees the program's path as its name.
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
      // In the child, 126 means the working folder could not be entered and 127 means execve
      // returned, as a shell reports them.
      if (!request.workingFolder.empty() && ::chdir(request.workingFolder.c_str()) != 0) ::_exit(126);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    RunResult result;
    // Typed input waits in the terminal's queue until the program reads it.
    if (!request.input.empty() && ::write(master, request.input.data(), request.input.size()) < 0) {
      result.err = "could not type into the terminal";
    }
    // After the first block the wait drops to 0, so a drain returns as soon as the master has
    // nothing ready.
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
    // A last drain after the child has ended collects output written just before it exited.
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
  // The files are read only after the child has ended, so they hold everything it wrote.
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

}  // namespace tovrik::testing
