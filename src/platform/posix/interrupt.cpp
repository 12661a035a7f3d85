#include "platform/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace tovrik::launcher {
namespace {

// Written by the signal handler, so lock-free atomics only.
std::atomic<bool> requested{false};
std::atomic<int> arrivedSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Scopes nest; the handlers are installed by the first and removed by the last.
std::mutex scopeLock;
int scopeDepth = 0;
struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

extern "C" void onSignal(int signalNumber) {
  arrivedSignal.store(signalNumber);
  requested.store(true);
}

}  // namespace

InterruptScope::InterruptScope() {
  std::lock_guard<std::mutex> lock(scopeLock);
  if (scopeDepth++ > 0) return;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &previousInterrupt);
  ::sigaction(SIGTERM, &action, &previousTerminate);
}

InterruptScope::~InterruptScope() {
  int signalNumber = 0;
  {
    std::lock_guard<std::mutex> lock(scopeLock);
    if (--scopeDepth > 0) return;
    ::sigaction(SIGINT, &previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &previousTerminate, nullptr);
    signalNumber = arrivedSignal.exchange(0);
  }
  // The work has cleaned up; now the process ends as the signal asked (exit status 128 + signal).
  if (signalNumber != 0) ::kill(::getpid(), signalNumber);
}

bool interruptRequested() { return requested.load(); }

void requestInterrupt() { requested.store(true); }

void clearInterrupt() { requested.store(false); }

}  // namespace tovrik::launcher
