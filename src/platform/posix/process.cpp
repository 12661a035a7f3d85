#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/text.h"
#include "platform/self.h"

extern char** environ;

namespace tovrik::launcher {
namespace {

// An owned file descriptor.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// posix_spawn's file actions and attributes, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  SpawnSetup() { posix_spawn_file_actions_init(&actions); }
  ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// argv for the child: the program path first, then the arguments, then a null pointer.
std::vector<char*> argumentVector(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int spawnChild(const ChildOptions& options, const Descriptor& outputPipe, pid_t& pid) {
  SpawnSetup setup;
  auto* actions = &setup.actions;
  if (options.input == StreamMode::Discard) posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.output == StreamMode::Discard) {
    posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0);
  } else if (options.output == StreamMode::Capture && outputPipe.valid()) {
    posix_spawn_file_actions_adddup2(actions, outputPipe.get(), 1);
  }
  if (options.errors == StreamMode::Discard) posix_spawn_file_actions_addopen(actions, 2, "/dev/null", O_WRONLY, 0);
  // Streams the launcher opened without close-on-exec must not leak into the child.
  posix_spawn_file_actions_addclosefrom_np(actions, 3);
  const std::string workingFolder = pathText(options.workingFolder);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(actions, workingFolder.c_str());

  const std::string program = pathText(options.program);
  std::vector<char*> argv = argumentVector(program, options.arguments);
  return posix_spawn(&pid, program.c_str(), actions, nullptr, argv.data(), environ);
}

}  // namespace

int exitCodeFromStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

struct ChildProcess::State {
  pid_t pid = -1;
  bool ended = false;
  int exitCode = 1;
  Descriptor output;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

ChildProcess::~ChildProcess() {
  if (state_ && state_->pid > 0 && !state_->ended) poll();
}

bool ChildProcess::start(const ChildOptions& options, std::string& error, int* systemCode) {
  *state_ = State{};
  Descriptor readEnd;
  Descriptor writeEnd;
  if (options.output == StreamMode::Capture) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      if (systemCode) *systemCode = errno;
      error = "CreatePipe failed";
      return false;
    }
    readEnd = Descriptor(ends[0]);
    writeEnd = Descriptor(ends[1]);
  }
  pid_t pid = -1;
  const int result = spawnChild(options, writeEnd, pid);
  writeEnd.reset();  // only the child keeps the write end, so end of output means the child closed it
  if (result != 0) {
    if (systemCode) *systemCode = result;
    error = "could not start " + pathText(options.program);
    return false;
  }
  state_->pid = pid;
  state_->output = std::move(readEnd);
  return true;
}

bool ChildProcess::running() const { return state_->pid > 0 && !state_->ended; }

bool ChildProcess::readOutput(std::string& output, std::chrono::milliseconds timeout) {
  if (!state_->output.valid()) return false;
  pollfd entry{state_->output.get(), POLLIN, 0};
  const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char block[4096];
  const ssize_t count = ::read(state_->output.get(), block, sizeof block);
  if (count < 0 && errno == EINTR) return true;
  if (count <= 0) {
    state_->output.reset();
    return false;
  }
  output.append(block, static_cast<size_t>(count));
  return true;
}

std::optional<int> ChildProcess::poll() {
  if (state_->pid <= 0) return std::nullopt;
  if (state_->ended) return state_->exitCode;
  int status = 0;
  const pid_t result = ::waitpid(state_->pid, &status, WNOHANG);
  if (result == state_->pid) {
    state_->ended = true;
    state_->exitCode = exitCodeFromStatus(status);
    return state_->exitCode;
  }
  if (result < 0 && errno != EINTR) {
    state_->ended = true;  // not our child any more; nothing left to wait for
    state_->exitCode = 1;
    return state_->exitCode;
  }
  return std::nullopt;
}

int ChildProcess::wait() {
  if (state_->pid <= 0) return 1;
  while (!state_->ended) {
    int status = 0;
    const pid_t result = ::waitpid(state_->pid, &status, 0);
    if (result == state_->pid) {
      state_->ended = true;
      state_->exitCode = exitCodeFromStatus(status);
    } else if (result < 0 && errno != EINTR) {
      state_->ended = true;
      state_->exitCode = 1;
    }
  }
  return state_->exitCode;
}

void ChildProcess::kill() {
  if (running()) ::kill(state_->pid, SIGKILL);
}

bool runCaptured(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& workingFolder, std::string& output, std::string& error) {
  ChildOptions options;
  options.program = program;
  options.arguments = arguments;
  options.workingFolder = workingFolder;
  options.output = StreamMode::Capture;
  ChildProcess child;
  if (!child.start(options, error)) return false;
  output.clear();
  while (child.readOutput(output, std::chrono::milliseconds(-1))) {
  }
  const int code = child.wait();
  if (code != 0) {
    error = "exit status " + std::to_string(static_cast<unsigned>(code));
    return false;
  }
  return true;
}

std::filesystem::path findProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  const std::string searchPath = environmentValue("PATH");
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    const std::string folder = searchPath.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;  // an empty entry would mean the current folder: never searched
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    struct stat facts {};
    if (::stat(candidate.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

std::filesystem::path systemTarProgram() {
  // bsdtar reads zip archives; GNU tar does not, so only bsdtar will do.
  return findProgram("bsdtar");
}

bool extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                std::string& error) {
  const std::filesystem::path tar = systemTarProgram();
  if (tar.empty()) {
    error = "this Linux has no bsdtar (Debian/Ubuntu: sudo apt install libarchive-tools)";
    return false;
  }
  std::string discarded;
  return runCaptured(tar, {"-xf", pathText(archive), "-C", pathText(destination)}, destination, discarded,
                     error);
}

void startAndExit(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  ChildOptions options;
  options.program = program;
  options.arguments = arguments;
  options.workingFolder = program.parent_path();
  ChildProcess child;
  std::string error;
  if (!child.start(options, error)) return;
  exitProcess(0);
}

}  // namespace tovrik::launcher
