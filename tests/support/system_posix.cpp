/*
 * Implements the portable test-support calls with POSIX and Linux facilities. Processes are
 * handled through kill and signals. Sockets are polled with waitFor before they are accepted or
 * read. makeCommaDecimalLocale and rerunUnprivileged start localedef and setpriv through
 * runProgram. FolderWithoutWriting changes a folder's mode in its constructor and gives the owner
 * full rights again in its destructor; rerunUnprivileged and runningUnprivileged are paired by the
 * VANTREL_TEST_UNPRIVILEGED variable.
 */
#include "support/system.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process.h"
#include "support/run_program.h"

namespace tovrik::testing {
namespace {

int waitFor(SocketId socket, short events, int milliseconds) {
  pollfd entry{static_cast<int>(socket), events, 0};
  const int ready = ::poll(&entry, 1, milliseconds);
  // A poll cut short by a signal reads as "nothing ready yet", like a timeout, rather than as an
  // error.
  if (ready < 0) return errno == EINTR ? 0 : -1;
  return ready > 0 ? 1 : 0;
}

}  // namespace

std::optional<std::string> environmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  if (value) ::setenv(name.c_str(), value->c_str(), 1);
  else ::unsetenv(name.c_str());
}

// Signal 0 only checks the id; EPERM (the process exists but belongs to someone else) still counts
// as existing, and only ESRCH means it is gone.
bool processExists(long id) { return id > 0 && (::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH); }

void killProcess(long id) {
  if (id > 0) ::kill(static_cast<pid_t>(id), SIGKILL);
}

bool interruptProcess(long id) { return id > 0 && ::kill(static_cast<pid_t>(id), SIGINT) == 0; }

// The shell's convention: 128 plus the signal's number.
int killedExitCode() { return 128 + SIGKILL; }
int interruptedExitCode() { return 128 + SIGINT; }

std::string windowTestVideoDriver() { return std::getenv("DISPLAY") != nullptr ? "x11" : "offscreen"; }

std::string missingWindowDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return {};
  return "window tests need an X display: run them under xvfb-run (DISPLAY is not set)";
}

// made_ stays false when mkfifo fails, for example when something already exists at the path; no
// handle is kept here.
UncopyableEntry::UncopyableEntry(const std::filesystem::path& path) : made_(::mkfifo(path.c_str(), 0600) == 0) {}

UncopyableEntry::~UncopyableEntry() = default;

std::errc uncopyableEntryError() { return std::errc::not_supported; }

void setModifiedTime(const std::filesystem::path& path, std::filesystem::file_time_type time) {
  std::filesystem::last_write_time(path, time);
}

// 128 plus SIGABRT's number 6, by the same shell convention.
int abortedExitCode() { return 134; }

bool runningProgramsAreMovedAside() { return false; }

CommaDecimalLocale makeCommaDecimalLocale(const std::filesystem::path& scratch) {
  // A path with a slash: localedef writes the compiled locale there instead of into the system's
  // locale archive.
  const std::filesystem::path compiled = scratch / "de_DE.UTF-8";
  RunRequest request;
  request.program = "/usr/bin/localedef";
  request.arguments = {"-i", "de_DE", "-f", "UTF-8", compiled.string()};
  CommaDecimalLocale locale;
  // The fixed path is checked, not PATH, because runProgram is given that exact path.
  if (!std::filesystem::exists(request.program)) {
    locale.why = "localedef is not installed";
    return locale;
  }
  const RunResult made = runProgram(request);
  // An exit code of 1 is accepted as long as the compiled folder exists; that existence check is
  // what decides.
  if (made.exitCode > 1 || !std::filesystem::exists(compiled)) {
    locale.why = "localedef cannot make a German locale here: " + made.err;
    return locale;
  }
  locale.name = "de_DE.UTF-8";
  // setlocale("de_DE.UTF-8") then looks for scratch/de_DE.UTF-8, the folder localedef was told to
  // write.
  locale.environment["LOCPATH"] = scratch.string();
  return locale;
}

bool messageBoxesNeedADisplay() { return true; }

std::optional<std::string> closeMessageBox(const std::string&, int) { return std::nullopt; }

SocketId listenOnLoopback(int& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return kNoSocket;
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // 127.0.0.1, never any other address
  address.sin_port = 0;                              // the system picks a free port
  socklen_t length = sizeof address;
  // Port 0 was requested, so getsockname reads back the port the system actually chose; any
  // failing step closes the socket.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener);
    return kNoSocket;
  }
  port = ntohs(address.sin_port);
  return listener;
}

SocketId acceptConnection(SocketId listener, int milliseconds) {
  if (waitFor(listener, POLLIN, milliseconds) <= 0) return kNoSocket;
  // SOCK_CLOEXEC keeps programs that tests start from inheriting the connection.
  const int connection = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return connection < 0 ? kNoSocket : connection;
}

int waitReadable(SocketId socket, int milliseconds) { return waitFor(socket, POLLIN, milliseconds); }

int waitWritable(SocketId socket, int milliseconds) { return waitFor(socket, POLLOUT, milliseconds); }

long receiveSome(SocketId socket, char* buffer, std::size_t size) {
  // recv returns 0 when the peer closed in order and -1 on an error.
  return static_cast<long>(::recv(static_cast<int>(socket), buffer, size, 0));
}

long sendSome(SocketId socket, const char* bytes, std::size_t size) {
  // MSG_NOSIGNAL: a client that hangs up early must not end the test process with SIGPIPE.
  return static_cast<long>(::send(static_cast<int>(socket), bytes, size, MSG_NOSIGNAL));
}

// Tells the peer no more data follows while this side can still read its answer.
void shutdownSending(SocketId socket) { ::shutdown(static_cast<int>(socket), SHUT_WR); }

void closeSocket(SocketId socket) {
  if (socket != kNoSocket) ::close(static_cast<int>(socket));
}

bool makeFolderLink(const std::filesystem::path& link, const std::filesystem::path& target, std::string& whyNot) {
  std::error_code error;
  // The target comes first and the link second, in the opposite order to this function's
  // parameters.
  std::filesystem::create_directory_symlink(target, link, error);
  if (error) whyNot = error.message();
  return !error;
}

UnprivilegedRun rerunUnprivileged(const std::string& testName) {
  UnprivilegedRun run;
  const std::filesystem::path setpriv = launcher::findProgram("setpriv");
  // An empty path from findProgram means setpriv was not found.
  if (setpriv.empty()) {
    run.why = "running with privileges and without setpriv to drop them";
    return run;
  }
  RunRequest request;
  request.program = setpriv;
  // The ids are nobody's. /proc/self/exe names this test binary, and the filter runs only the one
  // test again.
  request.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups",
                       std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + testName};
  request.environment = {{"VANTREL_TEST_UNPRIVILEGED", "1"}, {"TMPDIR", "/tmp"}};
  // A sanitizer's report folder may lie where that user cannot write (under root's home): the
  // rerun writes what its sanitizer finds to its own error output, which the failure shows.
  for (const char* options : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(options); value && *value)
      request.environment[options] = std::string(value) + ":log_path=stderr";
  }
  // Starting in "/" keeps the rerun out of a working folder that nobody may not enter.
  request.workingFolder = "/";
  request.timeoutSeconds = 120;
  const RunResult result = runProgram(request);
  // 126 and 127 are the codes for a program that could not be executed or found; any other code
  // means the test binary ran.
  if (result.exitCode == 126 || result.exitCode == 127) {
    run.why = "could not run unprivileged: " + result.err;
    return run;
  }
  run.ran = true;
  run.output = result.out + result.err;
  // Exit code 0 alone is not enough: a filter that matched no test reports "0 tests" and does not
  // count as passed.
  run.passed = result.exitCode == 0 && result.out.find("[  PASSED  ] 1 test") != std::string::npos;
  return run;
}

FolderWithoutWriting::FolderWithoutWriting(const std::filesystem::path& folder) : folder_(folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Replaces the whole mode: owner read and enter only, with nothing for group or others.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, error);
  const fs::path probe = folder / ".write-probe";
  // If the probe can still be made, this user ignores the mode (root); it is removed again below.
  holds_ = !error && !fs::create_directory(probe, error);
  if (!holds_) {
    fs::remove(probe, error);
    why_ = "this user adds entries to folders without write permission (root): see rerunUnprivileged";
  }
}

FolderWithoutWriting::~FolderWithoutWriting() {
  std::error_code error;
  // Runs even when holds_ is false, and errors are ignored; whatever mode the folder had before,
  // it ends with owner rights only.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, error);
}

std::filesystem::path folderOnAMissingDrive() { return {}; }

bool runningUnprivileged() {
  const char* value = std::getenv("VANTREL_TEST_UNPRIVILEGED");
  // Any non-empty value counts, matching the "1" that rerunUnprivileged sets.
  return value != nullptr && *value != '\0';
}

}  // namespace tovrik::testing
