#include "platform/interrupt.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "platform/windows/owned.h"

namespace tovrik::launcher {
namespace {

// CloseHandle for the owned handles of this file.
void closeHandle(HANDLE handle) { ::CloseHandle(handle); }
using Handle = windows::Owned<HANDLE, closeHandle>;

// Written by the console's control handler, which runs on a thread of its own.
std::atomic<bool> requested{false};
std::atomic<bool> arrived{false};

// Scopes nest; the handler is installed by the first and removed by the last.
std::mutex scopeLock;
int scopeDepth = 0;

// Set when the outermost scope has ended, so that a console that is closing waits for the work's
// clean-up: the system ends the process as soon as the handler returns from a close event.
Handle& workDone() {
  static Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  return event;
}

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      arrived.store(true);
      requested.store(true);
      return TRUE;
    case CTRL_CLOSE_EVENT:
      arrived.store(true);
      requested.store(true);
      // The system allows a few seconds before it ends the process anyway.
      ::WaitForSingleObject(workDone().get(), 4500);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

InterruptScope::InterruptScope() {
  std::lock_guard<std::mutex> lock(scopeLock);
  if (scopeDepth++ > 0) return;
  ::ResetEvent(workDone().get());
  ::SetConsoleCtrlHandler(onControl, TRUE);
}

InterruptScope::~InterruptScope() {
  bool interrupted = false;
  {
    std::lock_guard<std::mutex> lock(scopeLock);
    if (--scopeDepth > 0) return;
    ::SetConsoleCtrlHandler(onControl, FALSE);
    interrupted = arrived.exchange(false);
  }
  if (!interrupted) return;
  // The work has cleaned up; now the process ends as Ctrl-C ends a console program by default.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::SetEvent(workDone().get());
  ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

bool interruptRequested() { return requested.load(); }

void requestInterrupt() { requested.store(true); }

void clearInterrupt() { requested.store(false); }

}  // namespace tovrik::launcher
