#include "platform/posix/child_guard.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace tovrik::launcher::posix {
namespace {

// The guard keeps its table in the memory it was forked with, since it may not allocate; beyond
// this many children at once the launcher hands out no guard (those children keep the
// parent-death signal alone).
constexpr int kMostGuardedGroups = 1024;

// One message on the stream: a group announced (its number) or taken back (its number negated).
using Message = std::int32_t;

// Closes every descriptor but `keep`: the guard must hold nothing of the launcher's, neither a lock
// file (whose lock would outlive the launcher) nor a pipe end a reader waits to see closed.
void closeAllBut(int keep) {
  if (keep > 0 && ::close_range(0, static_cast<unsigned>(keep) - 1, 0) != 0) {
    for (int fd = 0; fd < keep; ++fd) ::close(fd);
  }
  if (::close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) == 0) return;
  rlimit limit{};
  int highest = 65536;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 65536u)
    highest = static_cast<int>(limit.rlim_cur);
  for (int fd = keep + 1; fd < highest; ++fd) ::close(fd);
}

// The guard's whole life. It is a fork of a process with threads, so only async-signal-safe calls
// run here, and every signal stays blocked as the fork left it: neither the launcher's handlers
// nor a Ctrl-C meant for the launcher may end it while the launcher lives.
[[noreturn]] void runGuard(int stream) {
  // Out of the launcher's process group, so that a terminal's signals to that group pass it by.
  ::setpgid(0, 0);
  ::prctl(PR_SET_NAME, "vantrel-guard", 0, 0, 0);
  closeAllBut(stream);
  pid_t groups[kMostGuardedGroups];
  int count = 0;
  for (;;) {
    Message message = 0;
    const ssize_t received = ::recv(stream, &message, sizeof message, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) break;  // the launcher's end is closed: the launcher has ended
    if (received != static_cast<ssize_t>(sizeof message)) continue;
    if (message > 0 && count < kMostGuardedGroups) {
      groups[count++] = message;
    } else if (message < 0) {
      for (int i = 0; i < count; ++i) {
        if (groups[i] != -message) continue;
        groups[i] = groups[--count];
        break;
      }
    }
  }
  for (int i = 0; i < count; ++i) ::kill(-groups[i], SIGKILL);
  ::_exit(0);
}

// The launcher's side of the guard, under its lock.
struct Guard {
  std::mutex lock;
  pid_t owner = 0;     // the process these fields belong to
  int stream = -1;     // the launcher's end of the stream
  pid_t process = -1;  // the guard
  int children = 0;    // guards handed out and not yet taken back
};

Guard theGuard;

bool startGuard(Guard& guard) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  sigset_t everything;
  sigset_t previous;
  ::sigfillset(&everything);
  ::pthread_sigmask(SIG_SETMASK, &everything, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    runGuard(ends[1]);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    return false;
  }
  guard.stream = ends[0];
  guard.process = pid;
  return true;
}

void stopGuard(Guard& guard) {
  ::close(guard.stream);
  guard.stream = -1;
  // Every group was taken back, so the guard ends as soon as it reads the end of the stream.
  while (::waitpid(guard.process, nullptr, 0) < 0 && errno == EINTR) {
  }
  guard.process = -1;
}

}  // namespace

int guardForNewChild() {
  std::lock_guard<std::mutex> hold(theGuard.lock);
  if (theGuard.owner != ::getpid()) {
    // A copy of the launcher made by forking it whole (a test's stand-in launcher): the guard and
    // the stream belong to the process that made them.
    if (theGuard.stream >= 0) ::close(theGuard.stream);
    theGuard.owner = ::getpid();
    theGuard.stream = -1;
    theGuard.process = -1;
    theGuard.children = 0;
  }
  if (theGuard.children >= kMostGuardedGroups) return -1;
  if (theGuard.stream < 0 && !startGuard(theGuard)) return -1;
  ++theGuard.children;
  return theGuard.stream;
}

bool announceOwnGroup(int guard) {
  const Message message = ::getpid();
  ssize_t sent;
  do {
    sent = ::send(guard, &message, sizeof message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(sizeof message);
}

void takeBackGroup(pid_t group) {
  std::lock_guard<std::mutex> hold(theGuard.lock);
  if (theGuard.owner != ::getpid() || theGuard.stream < 0) return;
  if (group > 0) {
    const Message message = -group;
    // A guard that is gone has nothing to forget.
    while (::send(theGuard.stream, &message, sizeof message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
  }
  if (--theGuard.children == 0) stopGuard(theGuard);
}

}  // namespace tovrik::launcher::posix
