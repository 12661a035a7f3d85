#include "support/process_ids.h"

#include <windows.h>

#include <string>
#include <vector>

namespace tovrik::testing {
namespace {

// The system's command interpreter, started suspended: a real process with an id that does
// nothing until it is let go or ended.
PROCESS_INFORMATION startSuspended() {
  PROCESS_INFORMATION started{};
  wchar_t folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return started;
  const std::wstring program = std::wstring(folder) + L"\\cmd.exe";
  std::wstring line = L"\"" + program + L"\" /c exit";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &started)) {
    return PROCESS_INFORMATION{};
  }
  return started;
}

void end(PROCESS_INFORMATION& started) {
  if (!started.hProcess) return;
  ::TerminateProcess(started.hProcess, 137);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  started = PROCESS_INFORMATION{};
}

}  // namespace

long endedProcessId() {
  PROCESS_INFORMATION started = startSuspended();
  const long id = static_cast<long>(started.dwProcessId);
  // Ended, and every handle on it closed: the id names no process any more.
  end(started);
  return id;
}

struct SleepingProcess::Child {
  PROCESS_INFORMATION started{};
};

SleepingProcess::SleepingProcess() : child_(std::make_unique<Child>()) {
  child_->started = startSuspended();
  id_ = static_cast<long>(child_->started.dwProcessId);
}

SleepingProcess::~SleepingProcess() { end(child_->started); }

}  // namespace tovrik::testing
