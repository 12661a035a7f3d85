#include "platform/self.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "platform/windows/owned.h"

namespace tovrik::launcher {
namespace {

// CloseHandle for the owned handles of this file.
void closeHandle(HANDLE handle) { ::CloseHandle(handle); }
using Handle = windows::Owned<HANDLE, closeHandle>;

}  // namespace

std::filesystem::path runningExecutablePath() {
  // A path that fills the buffer may have been cut short, so it counts as none.
  constexpr DWORD kCapacity = 32768;
  std::vector<wchar_t> buffer(kCapacity);
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), kCapacity);
  if (length == 0 || length >= kCapacity - 1) return {};
  return std::filesystem::path(std::wstring(buffer.data(), length));
}

long currentProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

bool processIsRunning(long processId) {
  // long is 32 bits on Windows: every positive value is a possible process id.
  if (processId <= 0) return false;
  Handle process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                     static_cast<DWORD>(processId)));
  // A process of another user may refuse us, and is there all the same.
  if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
  // An ended process whose handles are still held elsewhere can be opened: it is signalled.
  return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

void exitProcess(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

void endProcessAbruptly() {
  // 137 is what a shell reports for a process killed by SIGKILL; tests and scripts read the same
  // code on both systems.
  ::TerminateProcess(::GetCurrentProcess(), 137);
  std::_Exit(137);
}

}  // namespace tovrik::launcher
