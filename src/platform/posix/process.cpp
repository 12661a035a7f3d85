#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/posix/child_guard.h"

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

// What the forked child does before exec, prepared in the parent: after fork only
// async-signal-safe calls may run, so nothing here allocates.
struct ForkPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* workingFolder = nullptr;  // null: stay in the launcher's folder
  int outputPipe = -1;                  // the capture pipe's write end, or -1
  StreamMode input = StreamMode::Inherit;
  StreamMode output = StreamMode::Inherit;
  StreamMode errors = StreamMode::Inherit;
  pid_t parent = -1;
  int guard = -1;         // the stream to announce the child's group through, or -1
  sigset_t signalMask{};  // the mask to run the program with
};

// Moves a descriptor to 3 or above (close-on-exec), so that setting up 0 to 2 cannot overwrite it.
int keepAboveStandardStreams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

// dup2 that also works when the descriptor already is the target (dup2 would then keep its
// close-on-exec flag and the stream would vanish at exec).
bool placeAs(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

bool openNullAs(int target, int flags) {
  const int fd = ::open("/dev/null", flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool placed = placeAs(fd, target);
  if (fd != target) ::close(fd);
  return placed;
}

// Every descriptor from 3 up is closed at exec; the report pipe is close-on-exec already.
void closeInheritedDescriptors() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  rlimit limit{};
  int highest = 65536;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 65536u)
    highest = static_cast<int>(limit.rlim_cur);
  for (int fd = 3; fd < highest; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void reportAndExit(int report, int code) {
  while (::write(report, &code, sizeof code) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// The forked child: ask to be killed when the launcher's thread that started it ends, make sure
// the launcher did not end before that request, lead a process group of its own and announce it
// to the guard, set up the streams and the folder, and exec. Any failure is sent back through the
// report pipe as the system's error code.
[[noreturn]] void becomeChild(const ForkPlan& plan, int report) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) reportAndExit(report, errno);
  // The launcher may have ended between fork and prctl; then nobody would end this child.
  if (::getppid() != plan.parent) ::_exit(127);
  // What the program starts joins its group, so the group is what ends with the launcher.
  if (::setpgid(0, 0) != 0) reportAndExit(report, errno);
  // Once the guard knows the group, it ends the child with the launcher's process rather than with
  // the thread that started it, which may end first (a worker that hands its child on).
  if (plan.guard >= 0 && posix::announceOwnGroup(plan.guard)) ::prctl(PR_SET_PDEATHSIG, 0);
  report = keepAboveStandardStreams(report);
  const int outputPipe = keepAboveStandardStreams(plan.outputPipe);
  if (report < 0 || (plan.outputPipe >= 0 && outputPipe < 0)) ::_exit(127);
  if (plan.input == StreamMode::Discard && !openNullAs(0, O_RDONLY)) reportAndExit(report, errno);
  if (plan.output == StreamMode::Discard && !openNullAs(1, O_WRONLY)) reportAndExit(report, errno);
  if (plan.output == StreamMode::Capture && outputPipe >= 0 && !placeAs(outputPipe, 1)) reportAndExit(report, errno);
  if (plan.errors == StreamMode::Discard && !openNullAs(2, O_WRONLY)) reportAndExit(report, errno);
  closeInheritedDescriptors();
  if (plan.workingFolder != nullptr && ::chdir(plan.workingFolder) != 0) reportAndExit(report, errno);
  ::sigprocmask(SIG_SETMASK, &plan.signalMask, nullptr);
  ::execve(plan.program, plan.argv, plan.envp);
  reportAndExit(report, errno);
}

// Starts a child that ends with the launcher, leading a process group of its own: posix_spawn
// cannot ask for the parent-death signal, so this forks and execs. `guard` is the guard's stream
// (or -1), taken back here when the start fails. Returns 0 or the system's error code, like
// posix_spawn.
int forkChild(const ChildOptions& options, const Descriptor& outputPipe, int guard, pid_t& pid) {
  const std::string program = pathText(options.program);
  const std::string workingFolder = pathText(options.workingFolder);
  std::vector<char*> argv = argumentVector(program, options.arguments);

  int reportEnds[2];
  if (::pipe2(reportEnds, O_CLOEXEC) != 0) {
    const int pipeError = errno;
    if (guard >= 0) posix::takeBackGroup(0);
    return pipeError;
  }
  Descriptor reportRead(reportEnds[0]);
  Descriptor reportWrite(reportEnds[1]);

  ForkPlan plan;
  plan.program = program.c_str();
  plan.argv = argv.data();
  plan.envp = environ;
  plan.workingFolder = workingFolder.empty() ? nullptr : workingFolder.c_str();
  plan.outputPipe = options.output == StreamMode::Capture ? outputPipe.get() : -1;
  plan.input = options.input;
  plan.output = options.output;
  plan.errors = options.errors;
  plan.parent = ::getpid();
  plan.guard = guard;

  // No signal handler of the launcher may run in the child before exec; the child restores the
  // launcher's mask just before exec, when the handlers are already gone.
  sigset_t everything;
  ::sigfillset(&everything);
  ::pthread_sigmask(SIG_SETMASK, &everything, &plan.signalMask);
  pid = ::fork();
  const int forkError = errno;
  if (pid == 0) becomeChild(plan, reportWrite.get());
  ::pthread_sigmask(SIG_SETMASK, &plan.signalMask, nullptr);
  if (pid < 0) {
    if (guard >= 0) posix::takeBackGroup(0);
    return forkError;
  }

  reportWrite.reset();
  int childError = 0;
  ssize_t count;
  do {
    count = ::read(reportRead.get(), &childError, sizeof childError);
  } while (count < 0 && errno == EINTR);
  if (count == 0) return 0;  // closed by exec: the program runs

  // The child did not reach the program (or the report was cut short): reap it and fail. The
  // guard forgets its group first, while the unreaped child still holds the number.
  if (guard >= 0) posix::takeBackGroup(pid);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
  return count == static_cast<ssize_t>(sizeof childError) && childError != 0 ? childError : ECHILD;
}

}  // namespace

std::optional<std::size_t> longestWorkingFolder() { return std::nullopt; }

int exitCodeFromStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

namespace {

// The exit code of a child whose end waitid reported.
int exitCodeFromEnd(const siginfo_t& end) {
  if (end.si_code == CLD_EXITED) return end.si_status;
  if (end.si_code == CLD_KILLED || end.si_code == CLD_DUMPED) return 128 + end.si_status;
  return 1;
}

}  // namespace

struct ChildProcess::State {
  pid_t pid = -1;
  bool ownGroup = false;  // leads a process group of its own (a child that ends with the launcher)
  bool guarded = false;   // the guard knows that group
  bool ended = false;
  int exitCode = 1;
  Descriptor output;

  // Looks whether the child has ended (waiting for its end when `block`), and reaps it once it
  // has. What it started and left running ends with it: the group is killed while the unreaped
  // child still holds its number, which no other group can then have taken, and the guard forgets
  // the group before the number is free.
  void collect(bool block) {
    if (pid <= 0 || ended) return;
    siginfo_t end{};
    int result;
    do {
      result = ::waitid(P_PID, static_cast<id_t>(pid), &end, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    } while (result < 0 && errno == EINTR && block);
    if (result < 0 && errno == EINTR) return;
    if (result < 0) {
      // Not our child any more (someone else reaped it): nothing to wait for, and its number may
      // be another process's by now, so nothing is killed.
      forgetGroup();
      ended = true;
      exitCode = 1;
      return;
    }
    if (end.si_pid == 0) return;  // still running
    if (ownGroup) ::kill(-pid, SIGKILL);
    forgetGroup();
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    ended = true;
    exitCode = exitCodeFromEnd(end);
  }

  void forgetGroup() {
    if (guarded) posix::takeBackGroup(pid);
    guarded = false;
  }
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
  const int guard = options.endWithLauncher ? posix::guardForNewChild() : -1;
  const int result = options.endWithLauncher ? forkChild(options, writeEnd, guard, pid)
                                             : spawnChild(options, writeEnd, pid);
  writeEnd.reset();  // only the child keeps the write end, so end of output means the child closed it
  if (result != 0) {
    if (systemCode) *systemCode = result;
    error = "could not start " + pathForMessage(options.program);
    return false;
  }
  state_->pid = pid;
  state_->ownGroup = options.endWithLauncher;
  state_->guarded = guard >= 0;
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
  state_->collect(false);
  if (!state_->ended) return std::nullopt;
  return state_->exitCode;
}

int ChildProcess::wait() {
  if (state_->pid <= 0) return 1;
  while (!state_->ended) state_->collect(true);
  return state_->exitCode;
}

void ChildProcess::kill() {
  if (running()) ::kill(state_->ownGroup ? -state_->pid : state_->pid, SIGKILL);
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

std::filesystem::path systemCurlProgram(std::string& error) {
  // The Linux form of "curl.exe from the system folder": curl from the folders of PATH.
  if (trimmed(environmentValue("PATH")).find_first_not_of(':') == std::string::npos) {
    error = "no system folder";
    return {};
  }
  const std::filesystem::path curl = findProgram("curl");
  if (curl.empty()) error = "curl.exe is not available";
  return curl;
}

bool extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                std::string& error, const CaptureLimits& limits) {
  const std::filesystem::path tar = systemTarProgram();
  if (tar.empty()) {
    error = "this Linux has no bsdtar (Debian/Ubuntu: sudo apt install libarchive-tools)";
    return false;
  }
  std::string discarded;
  return runCaptured(tar, {"-xf", pathText(archive), "-C", pathText(destination)}, destination, discarded,
                     error, limits);
}

}  // namespace tovrik::launcher
