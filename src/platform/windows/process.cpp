#include "platform/process.h"

#include <windows.h>
#include <shellapi.h>

#include <mutex>
#include <vector>

#include "common/status.h"
#include "common/text.h"
#include "platform/windows/owned.h"
#include "platform/windows/process_rules.h"
#include "platform/windows/wide.h"

namespace tovrik::launcher {
namespace windows {

namespace fs = std::filesystem;

namespace {

void closeHandle(HANDLE handle) { ::CloseHandle(handle); }
using Handle = Owned<HANDLE, closeHandle>;

// Calls that report failure with INVALID_HANDLE_VALUE give an empty handle instead.
Handle ownedResult(HANDLE handle) { return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

// A child's standard handles must be inheritable for the time of the start. Each start names its
// own in the start's handle list, so no other child can take them; starts are still made one at
// a time, and the handles made inheritable for a start are closed or made private again before
// the next, so that a system that cannot make the list leaks no pipe end into another child (a
// leaked end would keep that pipe open until the other child ends).
std::mutex& startMutex() {
  static std::mutex mutex;
  return mutex;
}

// The job that children which end with the launcher belong to. Its only handle stays open for the
// launcher's life; when the launcher ends, however it ends, the system closes the handle and the
// job's limit ends every process in it. So the handle is deliberately never closed, and it is not
// inheritable: a child holding a copy would keep the job alive.
HANDLE launcherJob() {
  static const HANDLE job = [] {
    HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
    if (made == nullptr) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      ::CloseHandle(made);
      return HANDLE{nullptr};
    }
    return made;
  }();
  return job;
}

// The start's attribute list: exactly the handles the child inherits (its standard handles; the
// C library opens every file inheritable, and without the list a child would hold each one the
// launcher has open for as long as it runs) and, for a child that ends with the launcher, the job
// it joins as it is created (Windows 10 and later). list() is null when there is nothing to put
// in it or the system cannot make the list.
class StartAttributes {
 public:
  StartAttributes(std::vector<HANDLE> inherited, HANDLE job) : inherited_(std::move(inherited)), job_(job) {
    const DWORD count = (inherited_.empty() ? 0 : 1) + (job_ == nullptr ? 0 : 1);
    if (count == 0) return;
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    if (size == 0) return;
    storage_.resize(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list, count, 0, &size)) return;
    initialized_ = true;
    // The attributes point into this object: the list must not outlive it, nor move with it.
    if (!inherited_.empty() &&
        !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited_.data(),
                                     inherited_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return;
    }
    if (job_ != nullptr &&
        !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &job_, sizeof job_, nullptr, nullptr)) {
      return;
    }
    list_ = list;
  }
  ~StartAttributes() {
    if (initialized_) ::DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()));
  }
  StartAttributes(const StartAttributes&) = delete;
  StartAttributes& operator=(const StartAttributes&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<HANDLE> inherited_;
  HANDLE job_;
  std::vector<unsigned char> storage_;  // new[]'s alignment suits the list
  bool initialized_ = false;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// The child's three standard handles, each made inheritable (a handle the launcher holds privately,
// such as a standard handle it was given without inheritance, is passed as an inheritable copy
// that lives until the start is made), and the list of the distinct ones for the start.
struct InheritedStreams {
  HANDLE standard[3] = {};
  std::vector<HANDLE> distinct;
  std::vector<Handle> copies;

  explicit InheritedStreams(const HANDLE (&given)[3]) {
    for (int i = 0; i < 3; ++i) {
      if (!usable(given[i])) continue;
      for (int j = 0; j < i; ++j) {
        if (given[j] == given[i]) standard[i] = standard[j];
      }
      if (standard[i] != nullptr) continue;
      HANDLE handle = given[i];
      DWORD flags = 0;
      if (!::GetHandleInformation(handle, &flags) || (flags & HANDLE_FLAG_INHERIT) == 0) {
        HANDLE copy = nullptr;
        if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                               DUPLICATE_SAME_ACCESS)) {
          continue;  // a handle that cannot be passed leaves that stream unset
        }
        copies.emplace_back(copy);
        handle = copy;
      }
      standard[i] = handle;
      distinct.push_back(handle);
    }
  }
};

// The null device, opened so that a child can inherit it.
Handle openNullDevice(bool forWriting) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ownedResult(::CreateFileW(L"NUL", forWriting ? GENERIC_WRITE : GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
}

// The system folder ("C:\Windows\System32"), or an empty path.
fs::path systemFolder() {
  wchar_t buffer[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return fs::path(std::wstring(buffer, length));
}

bool isRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::vector<std::string> searchPathFolders(std::string_view searchPath) {
  std::vector<std::string> folders;
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(';', start);
    if (end == std::string_view::npos) end = searchPath.size();
    std::string_view folder = searchPath.substr(start, end - start);
    start = end + 1;
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') folder = folder.substr(1, folder.size() - 2);
    if (!folder.empty()) folders.emplace_back(folder);
  }
  return folders;
}

std::vector<std::string> programFileNames(const std::string& name) {
  if (fs::path(name).has_extension()) return {name};
  return {name, name + ".exe"};
}

std::vector<std::string> splitCommandLine(std::u16string_view commandLine) {
  const std::wstring text(commandLine.begin(), commandLine.end());
  int count = 0;
  wchar_t** pieces = ::CommandLineToArgvW(text.c_str(), &count);
  if (pieces == nullptr) return {};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(narrowReplacing(pieces[i]));
  ::LocalFree(pieces);
  return arguments;
}

std::vector<std::string> ownCommandLineArguments() {
  const wchar_t* commandLine = ::GetCommandLineW();
  const std::wstring_view text(commandLine);
  return splitCommandLine(std::u16string(text.begin(), text.end()));
}

bool childRunsHidden(const ChildOptions& options) {
  return options.input != StreamMode::Inherit || options.output != StreamMode::Inherit ||
         options.errors != StreamMode::Inherit;
}

}  // namespace windows

using windows::Handle;

struct ChildProcess::State {
  Handle process;
  Handle output;  // the read end of the capture pipe
  bool ended = false;
  int exitCode = 1;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

bool ChildProcess::start(const ChildOptions& options, std::string& error, int* systemCode) {
  *state_ = State{};
  const auto failed = [&](DWORD code) {
    if (systemCode) *systemCode = static_cast<int>(code);
    return fail(error, "could not start " + pathForMessage(options.program));
  };
  const std::optional<std::u16string> built = buildCommandLine(options.program, options.arguments);
  if (!built) return failed(ERROR_NO_UNICODE_TRANSLATION);
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::wstring commandLine(built->begin(), built->end());

  std::lock_guard startLock(windows::startMutex());
  Handle readEnd;
  Handle writeEnd;
  if (options.output == StreamMode::Capture) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(readEnd.receive(), writeEnd.receive(), &inheritable, 0)) {
      if (systemCode) *systemCode = static_cast<int>(::GetLastError());
      return fail(error, "CreatePipe failed");
    }
    // Only the write end goes to the child; the launcher keeps the read end to itself.
    ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  }
  Handle nullInput = options.input == StreamMode::Discard ? windows::openNullDevice(false) : Handle();
  Handle nullOutput = options.output == StreamMode::Discard ? windows::openNullDevice(true) : Handle();
  Handle nullErrors = options.errors == StreamMode::Discard ? windows::openNullDevice(true) : Handle();
  const auto streamHandle = [](StreamMode mode, DWORD standard, const Handle& discard, const Handle& capture) {
    if (mode == StreamMode::Discard) return discard.get();
    if (mode == StreamMode::Capture) return capture.get();
    return ::GetStdHandle(standard);
  };

  const HANDLE given[3] = {streamHandle(options.input, STD_INPUT_HANDLE, nullInput, Handle()),
                           streamHandle(options.output, STD_OUTPUT_HANDLE, nullOutput, writeEnd),
                           streamHandle(options.errors, STD_ERROR_HANDLE, nullErrors, Handle())};
  const windows::InheritedStreams streams(given);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without a single usable standard handle (a launcher without a console or redirection) the
  // child is given none and makes its own, as a program started from Explorer does.
  if (!streams.distinct.empty()) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = streams.standard[0];
    startup.hStdOutput = streams.standard[1];
    startup.hStdError = streams.standard[2];
  }
  if (options.hideWindow) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }

  // A child whose streams the launcher redirects is a tool working in the background: it gets no
  // console window. A child that shares the launcher's streams (the game, a new launcher) shows
  // itself as it always does.
  DWORD flags = windows::childRunsHidden(options) ? CREATE_NO_WINDOW : 0;
  if (flags == 0 && options.noConsoleOfItsOwn) {
    DWORD processes[1] = {};
    if (::GetConsoleProcessList(processes, 1) == 0) flags = DETACHED_PROCESS;
  }
  // A child that ends with the launcher is made a member of the launcher's job as it is created,
  // so there is no moment in which the launcher could end and leave it behind.
  const HANDLE job = options.endWithLauncher ? windows::launcherJob() : nullptr;
  const std::wstring program = options.program.wstring();
  const std::wstring workingFolder = options.workingFolder.wstring();
  const wchar_t* const folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
  const BOOL inherit = streams.distinct.empty() ? FALSE : TRUE;
  PROCESS_INFORMATION started{};
  // The reason of a failed start is read at once, before anything else can change it.
  DWORD createError = ERROR_SUCCESS;
  const auto create = [&](LPPROC_THREAD_ATTRIBUTE_LIST attributes, DWORD moreFlags) {
    BOOL made = FALSE;
    if (attributes != nullptr) {
      STARTUPINFOEXW extended{};
      extended.StartupInfo = startup;
      extended.StartupInfo.cb = sizeof extended;
      extended.lpAttributeList = attributes;
      made = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, inherit,
                              flags | moreFlags | EXTENDED_STARTUPINFO_PRESENT, nullptr, folder,
                              &extended.StartupInfo, &started);
    } else {
      made = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, inherit, flags | moreFlags,
                              nullptr, folder, &startup, &started);
    }
    createError = made ? ERROR_SUCCESS : ::GetLastError();
    return made;
  };
  BOOL created = FALSE;
  if (job != nullptr) {
    const windows::StartAttributes withJob(streams.distinct, job);
    if (withJob.list() != nullptr) created = create(withJob.list(), 0);
  }
  // A child that ends with the launcher but could not join the job as it was created (a system
  // without job lists) is created suspended, joins, and only then runs: one that ran before
  // joining could start programs outside the job, which would outlive the launcher.
  const DWORD suspended = job != nullptr && !created ? CREATE_SUSPENDED : 0;
  // Without the job list the start is made with the handle list alone. Only where the system
  // cannot make the list, or refuses a handle in it as a wrong parameter, is the child started
  // with plain inheritance, as children were before handle lists: a start that can be made is
  // never given up for the list.
  if (!created) {
    const windows::StartAttributes handlesOnly(streams.distinct, nullptr);
    const bool listed = handlesOnly.list() != nullptr || streams.distinct.empty();
    if (listed) created = create(handlesOnly.list(), suspended);
    if (!created && (!listed || createError == ERROR_INVALID_PARAMETER)) created = create(nullptr, suspended);
  }
  // The child holds its own copies now; the launcher's ends close at once, so that the end of the
  // child's output is seen as the end of the pipe.
  writeEnd.reset();
  nullInput.reset();
  nullOutput.reset();
  nullErrors.reset();
  if (!created) return failed(createError);
  Handle process(started.hProcess);
  Handle thread(started.hThread);
  if (suspended != 0) {
    // Joining can only fail where jobs do not nest (before Windows 8, inside a job of someone
    // else's); the child then runs as children always did there. A launcher that ends before the
    // join leaves the child suspended, where a running child would have been left running.
    ::AssignProcessToJobObject(job, process.get());
    if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
      const DWORD resumeError = ::GetLastError();
      ::TerminateProcess(process.get(), 1);
      return failed(resumeError);
    }
  } else if (job != nullptr) {
    // A system that took the job list without acting on it: the child joins now, late.
    BOOL member = FALSE;
    if (!::IsProcessInJob(process.get(), job, &member) || !member) ::AssignProcessToJobObject(job, process.get());
  }
  state_->process = std::move(process);
  state_->output = std::move(readEnd);
  return true;
}

bool ChildProcess::running() const { return state_->process && !state_->ended; }

bool ChildProcess::readOutput(std::string& output, std::chrono::milliseconds timeout) {
  if (!state_->output) return false;
  char block[4096];
  DWORD count = 0;
  if (timeout.count() >= 0) {
    // Anonymous pipes cannot be waited on with a time limit: look at what is there, in short slices.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
      DWORD available = 0;
      if (!::PeekNamedPipe(state_->output.get(), nullptr, 0, nullptr, &available, nullptr)) {
        state_->output.reset();  // the child closed its end
        return false;
      }
      if (available > 0) break;
      if (Clock::now() >= deadline) return true;
      ::Sleep(5);
    }
  }
  if (!::ReadFile(state_->output.get(), block, sizeof block, &count, nullptr) || count == 0) {
    state_->output.reset();
    return false;
  }
  output.append(block, count);
  return true;
}

std::optional<int> ChildProcess::poll() {
  if (!state_->process) return std::nullopt;
  if (state_->ended) return state_->exitCode;
  const DWORD waited = ::WaitForSingleObject(state_->process.get(), 0);
  if (waited == WAIT_TIMEOUT) return std::nullopt;
  DWORD code = 1;
  if (waited != WAIT_OBJECT_0 || !::GetExitCodeProcess(state_->process.get(), &code)) code = 1;
  state_->ended = true;
  state_->exitCode = static_cast<int>(code);
  return state_->exitCode;
}

int ChildProcess::wait() {
  if (!state_->process) return 1;
  if (!state_->ended) {
    ::WaitForSingleObject(state_->process.get(), INFINITE);
    poll();
  }
  return state_->exitCode;
}

void ChildProcess::kill() {
  if (running()) ::TerminateProcess(state_->process.get(), 1);
}

std::optional<std::size_t> longestWorkingFolder() { return MAX_PATH - 2; }

int exitCodeFromStatus(int waitStatus) { return waitStatus; }

std::filesystem::path findProgram(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos) return {};
  const std::vector<std::string> names = windows::programFileNames(name);
  const std::wstring searchPath = [] {
    const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(L"PATH", value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
  }();
  // An entry UTF-8 cannot carry keeps U+FFFD in its place, names no folder and is passed over.
  for (const std::string& folder : windows::searchPathFolders(windows::narrowReplacing(searchPath))) {
    for (const std::string& fileName : names) {
      const std::filesystem::path candidate = pathFromText(folder) / pathFromText(fileName);
      if (windows::isRegularFile(candidate)) return candidate;
    }
  }
  return {};
}

std::filesystem::path systemTarProgram() {
  const std::filesystem::path folder = windows::systemFolder();
  if (folder.empty()) return {};
  const std::filesystem::path tar = folder / L"tar.exe";
  return windows::isRegularFile(tar) ? tar : std::filesystem::path();
}

std::filesystem::path systemCurlProgram(std::string& error) {
  const std::filesystem::path folder = windows::systemFolder();
  if (folder.empty()) {
    error = "no system folder";
    return {};
  }
  const std::filesystem::path curl = folder / L"curl.exe";
  if (windows::isRegularFile(curl)) return curl;
  error = "curl.exe is not available";
  return {};
}

bool extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                std::string& error, const CaptureLimits& limits) {
  const std::filesystem::path folder = windows::systemFolder();
  if (folder.empty()) return fail(error, "no system folder");
  const std::filesystem::path tar = folder / L"tar.exe";
  if (!windows::isRegularFile(tar)) return fail(error, "this Windows has no tar.exe (Windows 10 1803 or later has it)");
  std::string archiveText;
  std::string destinationText;
  if (!exactPathText(archive, archiveText, error) || !exactPathText(destination, destinationText, error)) return false;
  std::string discarded;
  return runCaptured(tar, {"-xf", archiveText, "-C", destinationText}, destination, discarded, error, limits);
}

}  // namespace tovrik::launcher
