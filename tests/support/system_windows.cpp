#include "support/system.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/windows/wide.h"

namespace tovrik::testing {
namespace {

using launcher::windows::narrow;
using launcher::windows::widen;

// 0xC000013A, STATUS_CONTROL_C_EXIT: how a console program ends on Ctrl-C or Ctrl-Break.
constexpr int kControlCExit = static_cast<int>(0xC000013AU);

void startWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

int waitFor(SocketId socket, short events, int milliseconds) {
  WSAPOLLFD entry{static_cast<SOCKET>(socket), events, 0};
  const int ready = ::WSAPoll(&entry, 1, milliseconds);
  if (ready < 0) return -1;
  return ready > 0 ? 1 : 0;
}

}  // namespace

std::optional<std::string> environmentVariable(const std::string& name) {
  // The C run-time's narrow environment is in the ANSI code page; the wide one holds every text.
  const wchar_t* value = ::_wgetenv(widen(name).c_str());
  return value ? std::optional<std::string>(narrow(value)) : std::nullopt;
}

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  // The C run-time's copy (which getenv reads) and the process's block (which children inherit).
  const std::wstring wideName = widen(name);
  if (value) {
    const std::wstring wideValue = widen(*value);
    // The run-time treats an empty value as a removal; the process block keeps it.
    ::_wputenv_s(wideName.c_str(), wideValue.c_str());
    ::SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
  } else {
    ::_wputenv_s(wideName.c_str(), L"");
    ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
  }
}

bool processExists(long id) {
  if (id <= 0) return false;
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

void killProcess(long id) {
  if (id <= 0) return;
  HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (!process) return;
  ::TerminateProcess(process, static_cast<UINT>(killedExitCode()));
  ::WaitForSingleObject(process, 5000);
  ::CloseHandle(process);
}

bool interruptProcess(long id) {
  return id > 0 && ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(id)) != 0;
}

// The code the launcher's abrupt end and killProcess use, the same as a shell shows for SIGKILL.
int killedExitCode() { return 137; }
int interruptedExitCode() { return kControlCExit; }

std::string windowTestVideoDriver() { return "windows"; }

std::string missingWindowDisplay() { return {}; }

SocketId listenOnLoopback(int& port) {
  startWinsock();
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return kNoSocket;
  // No SO_REUSEADDR: on Windows it would let another socket take the same port.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // 127.0.0.1, never any other address
  address.sin_port = 0;                              // the system picks a free port
  int length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::closesocket(listener);
    return kNoSocket;
  }
  ::SetHandleInformation(reinterpret_cast<HANDLE>(listener), HANDLE_FLAG_INHERIT, 0);
  port = ntohs(address.sin_port);
  return static_cast<SocketId>(listener);
}

SocketId acceptConnection(SocketId listener, int milliseconds) {
  if (waitFor(listener, POLLRDNORM, milliseconds) <= 0) return kNoSocket;
  const SOCKET connection = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  if (connection == INVALID_SOCKET) return kNoSocket;
  ::SetHandleInformation(reinterpret_cast<HANDLE>(connection), HANDLE_FLAG_INHERIT, 0);
  return static_cast<SocketId>(connection);
}

int waitReadable(SocketId socket, int milliseconds) { return waitFor(socket, POLLRDNORM, milliseconds); }

int waitWritable(SocketId socket, int milliseconds) { return waitFor(socket, POLLWRNORM, milliseconds); }

long receiveSome(SocketId socket, char* buffer, std::size_t size) {
  return ::recv(static_cast<SOCKET>(socket), buffer, static_cast<int>(size), 0);
}

long sendSome(SocketId socket, const char* bytes, std::size_t size) {
  return ::send(static_cast<SOCKET>(socket), bytes, static_cast<int>(size), 0);
}

void shutdownSending(SocketId socket) { ::shutdown(static_cast<SOCKET>(socket), SD_SEND); }

void closeSocket(SocketId socket) {
  if (socket != kNoSocket) ::closesocket(static_cast<SOCKET>(socket));
}

}  // namespace tovrik::testing
