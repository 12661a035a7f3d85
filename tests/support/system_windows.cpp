#include "support/system.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winioctl.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/windows/wide.h"

namespace tovrik::testing {
namespace {

using launcher::windows::narrowReplacing;
using launcher::windows::widenReplacing;

// Test programs print as the launcher does: lines end in "\n" on a pipe or file too (the launcher
// sets this up in its program arguments' file, which test programs do not link), so that a test
// reading another run's output sees the same text on both systems.
struct LineEnds {
  LineEnds() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
  }
};
const LineEnds lineEnds;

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
  const wchar_t* value = ::_wgetenv(widenReplacing(name).c_str());
  return value ? std::optional<std::string>(narrowReplacing(value)) : std::nullopt;
}

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  // The C run-time's copy (which getenv reads) and the process's block (which children inherit).
  const std::wstring wideName = widenReplacing(name);
  if (value) {
    const std::wstring wideValue = widenReplacing(*value);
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
  if (id <= 0) return false;
  // Ctrl-C goes to every process of one console, and a child run hidden has a console of its own:
  // this process joins that console for the moment it takes to send the event, ignoring it itself.
  static std::mutex consoleLock;
  std::lock_guard<std::mutex> lock(consoleLock);
  ::FreeConsole();
  if (!::AttachConsole(static_cast<DWORD>(id))) return false;
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  const bool sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
  // The event arrives on a thread of its own in each process; this one lets it pass before it
  // leaves the console and takes Ctrl-C as before.
  ::Sleep(200);
  ::FreeConsole();
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  return sent;
}

// The code the launcher's abrupt end and killProcess use, the same as a shell shows for SIGKILL.
int killedExitCode() { return 137; }
int interruptedExitCode() { return kControlCExit; }

std::string windowTestVideoDriver() { return "windows"; }

std::string missingWindowDisplay() { return {}; }
UncopyableEntry::UncopyableEntry(const std::filesystem::path& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  made_ = file != INVALID_HANDLE_VALUE;
  if (made_) handle_ = reinterpret_cast<std::intptr_t>(file);
}

UncopyableEntry::~UncopyableEntry() {
  if (made_) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::errc uncopyableEntryError() { return std::errc::device_or_resource_busy; }

void setModifiedTime(const std::filesystem::path& path, std::filesystem::file_time_type time) {
  // FILETIME counts 100 ns steps from 1601; the system clock's epoch is 1970.
  const auto sinceUnixEpoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
  const long long ticks =
      std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(sinceUnixEpoch).count() +
      116444736000000000LL;
  const FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool set = file != INVALID_HANDLE_VALUE && ::SetFileTime(file, nullptr, nullptr, &written);
  const DWORD reason = ::GetLastError();
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (!set)
    throw std::filesystem::filesystem_error("cannot set the modification time", path,
                                            std::error_code(static_cast<int>(reason), std::system_category()));
}

int abortedExitCode() { return 3; }

bool runningProgramsAreMovedAside() { return true; }

// Every Windows knows its German locale; the C runtime takes it by its English name.
CommaDecimalLocale makeCommaDecimalLocale(const std::filesystem::path&) {
  CommaDecimalLocale locale;
  locale.name = "German_Germany.1252";
  return locale;
}

bool messageBoxesNeedADisplay() { return false; }

namespace {

struct BoxSearch {
  std::wstring caption;
  HWND found = nullptr;
};

// A message box is a dialog (class #32770) of this process with the caption as its title.
BOOL CALLBACK findBox(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<BoxSearch*>(data);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner != ::GetCurrentProcessId()) return TRUE;
  wchar_t className[16] = {};
  ::GetClassNameW(window, className, 16);
  wchar_t title[256] = {};
  ::GetWindowTextW(window, title, 256);
  if (std::wstring(className) != L"#32770" || title != search.caption) return TRUE;
  search.found = window;
  return FALSE;
}

}  // namespace

std::optional<std::string> closeMessageBox(const std::string& caption, int milliseconds) {
  BoxSearch search{widenReplacing(caption)};
  const DWORD start = ::GetTickCount();
  for (;;) {
    ::EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
    if (search.found) break;
    if (static_cast<int>(::GetTickCount() - start) > milliseconds) return std::nullopt;
    ::Sleep(20);
  }
  // The box's text is its static control with the id 0xFFFF.
  wchar_t text[4096] = {};
  ::GetDlgItemTextW(search.found, 0xFFFF, text, 4096);
  ::PostMessageW(search.found, WM_CLOSE, 0, 0);
  return narrowReplacing(text);
}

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

namespace {

// A mount-point reparse buffer as FSCTL_SET_REPARSE_POINT takes it (MinGW's headers lack the type).
struct MountPointBuffer {
  DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  WORD dataLength = 0;
  WORD reserved = 0;
  WORD substituteOffset = 0;
  WORD substituteLength = 0;
  WORD printOffset = 0;
  WORD printLength = 0;
  wchar_t paths[2048] = {};
};

bool makeJunction(const std::filesystem::path& link, const std::filesystem::path& target, DWORD& failure) {
  const std::wstring printName = std::filesystem::absolute(target).wstring();
  const std::wstring substitute = L"\\??\\" + printName;
  MountPointBuffer buffer;
  if (substitute.size() + printName.size() + 2 > std::size(buffer.paths)) return failure = ERROR_FILENAME_EXCED_RANGE, false;
  buffer.substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  buffer.printOffset = static_cast<WORD>(buffer.substituteLength + sizeof(wchar_t));
  buffer.printLength = static_cast<WORD>(printName.size() * sizeof(wchar_t));
  std::copy(substitute.begin(), substitute.end(), buffer.paths);
  std::copy(printName.begin(), printName.end(), buffer.paths + substitute.size() + 1);
  buffer.dataLength = static_cast<WORD>(8 + buffer.printOffset + buffer.printLength + sizeof(wchar_t));
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return failure = ::GetLastError(), false;
  HANDLE folder = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD returned = 0;
  const bool made = folder != INVALID_HANDLE_VALUE &&
                    ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, &buffer, 8 + buffer.dataLength, nullptr, 0,
                                      &returned, nullptr);
  failure = ::GetLastError();
  if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
  if (!made) ::RemoveDirectoryW(link.c_str());
  return made;
}

// Wine's own translation of a Unix path into a Windows one; empty outside Wine.
std::wstring windowsPathUnderWine(const char* unixPath) {
  using Translate = wchar_t* (*)(const char*);
  const auto translate = reinterpret_cast<Translate>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (translate == nullptr) return {};
  wchar_t* windowsPath = translate(unixPath);
  if (windowsPath == nullptr) return {};
  std::wstring result = windowsPath;
  ::HeapFree(::GetProcessHeap(), 0, windowsPath);
  return result;
}

// Wine's own translation of a Windows path into the Unix one; empty outside Wine.
std::string unixPathUnderWine(const std::filesystem::path& path) {
  using Translate = char* (*)(const wchar_t*);
  const auto translate = reinterpret_cast<Translate>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (translate == nullptr) return {};
  char* unixPath = translate(std::filesystem::absolute(path).c_str());
  if (unixPath == nullptr) return {};
  std::string result = unixPath;
  ::HeapFree(::GetProcessHeap(), 0, unixPath);
  return result;
}

// Starts a program of Wine's Unix side (given by its Unix path) with the command line's arguments;
// false outside Wine. Wine's handle of a Unix process cannot be waited for: callers look for its
// effect.
bool startUnixProgram(const char* unixProgram, const std::wstring& arguments) {
  const std::wstring program = windowsPathUnderWine(unixProgram);
  if (program.empty()) return false;
  std::wstring commandLine = std::filesystem::path(program).filename().wstring() + L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
    return false;
  ::CloseHandle(started.hProcess);
  ::CloseHandle(started.hThread);
  return true;
}

// Whether a new folder can be made in `folder` now (the probe is removed again).
bool canAddTo(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / L".write-probe";
  if (!::CreateDirectoryW(probe.c_str(), nullptr)) return false;
  ::RemoveDirectoryW(probe.c_str());
  return true;
}

// Waits up to ten seconds for `folder` to refuse new entries (or to take them again).
bool waitUntilRefusing(const std::filesystem::path& folder, bool refusing) {
  for (int waited = 0; waited < 10000; waited += 20) {
    if (canAddTo(folder) != refusing) return true;
    ::Sleep(20);
  }
  return false;
}

}  // namespace

FolderWithoutWriting::FolderWithoutWriting(const std::filesystem::path& folder) : folder_(folder) {
  const std::string unixFolder = unixPathUnderWine(folder);
  if (unixFolder.empty()) {
    why_ = "taking the right to write away needs Wine's Unix side here";
    return;
  }
  const std::wstring arguments = L"+i \"" + launcher::windows::widenReplacing(unixFolder) + L"\"";
  if (!startUnixProgram("/usr/bin/chattr", arguments)) {
    why_ = "/usr/bin/chattr could not be started";
    return;
  }
  holds_ = waitUntilRefusing(folder, true);
  if (!holds_) why_ = "chattr +i did not make the folder refuse new entries (no such file system attribute here?)";
}

FolderWithoutWriting::~FolderWithoutWriting() {
  if (!holds_) return;
  const std::wstring arguments = L"-i \"" + launcher::windows::widenReplacing(unixPathUnderWine(folder_)) + L"\"";
  if (startUnixProgram("/usr/bin/chattr", arguments)) waitUntilRefusing(folder_, false);
}

std::filesystem::path folderOnAMissingDrive() {
  const DWORD present = ::GetLogicalDrives();
  for (wchar_t letter = L'Z'; letter >= L'D'; --letter) {
    if ((present & (1u << (letter - L'A'))) != 0) continue;
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    return std::filesystem::path(root) / L"Games" / L"Project Vantrel";
  }
  return {};
}

bool makeFolderLink(const std::filesystem::path& link, const std::filesystem::path& target, std::string& whyNot) {
  DWORD failure = 0;
  if (makeJunction(link, target, failure)) return true;
  // Wine runs Unix programs that CreateProcess is given by their Unix path.
  const std::string unixLink = unixPathUnderWine(link);
  const std::string unixTarget = unixPathUnderWine(target);
  if (unixLink.empty() || unixTarget.empty() || windowsPathUnderWine("/bin/ln").empty()) {
    whyNot = "no junction could be made (error " + std::to_string(failure) + ")";
    return false;
  }
  if (!startUnixProgram("/bin/ln", L"-s \"" + launcher::windows::widenReplacing(unixTarget) + L"\" \"" +
                                       launcher::windows::widenReplacing(unixLink) + L"\"")) {
    whyNot = "neither a junction (error " + std::to_string(failure) + ") nor a Unix link could be made";
    return false;
  }
  // The link is looked for until it is there.
  for (int waited = 0; waited < 10000; waited += 20) {
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
    ::Sleep(20);
  }
  whyNot = "the link was not made, or Wine does not show it as a reparse point";
  return false;
}

UnprivilegedRun rerunUnprivileged(const std::string&) {
  UnprivilegedRun run;
  run.why = "Windows has no unprivileged rerun here";
  return run;
}

bool runningUnprivileged() { return false; }

}  // namespace tovrik::testing
