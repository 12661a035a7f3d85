#include "support/run_program_system.h"

#include <windows.h>

#include <stdexcept>

#include "common/text.h"
#include "platform/process.h"
#include "platform/windows/owned.h"
#include "platform/windows/wide.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::testing {
namespace {

using launcher::windows::widenReplacing;

void closeHandle(HANDLE handle) { ::CloseHandle(handle); }
using Handle = launcher::windows::Owned<HANDLE, closeHandle>;

// A file handle the child inherits as one of its standard streams.
Handle inheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("could not open " + path.string());
  return Handle(file);
}

// NAME=VALUE entries, each ended by a null, the block by one more.
std::wstring environmentBlock(const std::map<std::string, std::string>& environment) {
  std::wstring block;
  for (const auto& [name, value] : environment) {
    block += widenReplacing(name) + L"=" + widenReplacing(value);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// Tests name the build's programs without an ending, as on Linux; Windows adds ".exe" when a
// user types such a name, so the test support does too.
std::filesystem::path withProgramEnding(const std::filesystem::path& program) {
  std::error_code error;
  if (program.has_extension() || std::filesystem::exists(program, error)) return program;
  std::filesystem::path exe = program;
  exe += ".exe";
  return std::filesystem::exists(exe, error) ? exe : program;
}

}  // namespace

RunResult runProgramWithEnvironment(const RunRequest& request, const std::map<std::string, std::string>& environment) {
  RunResult result;
  if (request.terminal) {
    // Windows offers no pseudo-terminal a test could type into; such runs are for Linux.
    result.err = "runProgram: a terminal run needs a pseudo-terminal, which this system does not offer";
    return result;
  }
  TempFolder scratch;
  writeFile(scratch / "stdin", request.input);
  Handle in = inheritableFile(scratch / "stdin", GENERIC_READ, OPEN_EXISTING);
  Handle out = inheritableFile(scratch / "stdout", GENERIC_WRITE, CREATE_ALWAYS);
  Handle err = inheritableFile(scratch / "stderr", GENERIC_WRITE, CREATE_ALWAYS);

  // What the child sees as its program name leads its command line; the program itself is named
  // to the system apart, so that no search happens.
  const std::filesystem::path shownName = request.argv0 ? std::filesystem::path(*request.argv0) : request.program;
  const auto commandLine = launcher::buildCommandLine(shownName, request.arguments);
  if (!commandLine) throw std::runtime_error("runProgram: an argument is not valid UTF-8");
  std::wstring line(commandLine->begin(), commandLine->end());
  std::wstring block = environmentBlock(environment);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = err.get();
  PROCESS_INFORMATION started{};
  // A group of its own, so that a Ctrl-C at the test run's console stops the test, not the program.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP;
  const std::wstring folder = request.workingFolder.empty() ? std::wstring() : request.workingFolder.wstring();
  const std::filesystem::path program = withProgramEnding(request.program);
  // A program written a moment ago (an installed launcher) can still be refused for a moment,
  // under Wine above all: a few more tries before the start counts as failed.
  bool startedOk = false;
  DWORD startError = 0;
  for (int attempt = 0; attempt < 5 && !startedOk; ++attempt) {
    if (attempt > 0) ::Sleep(200);
    startedOk = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, block.data(),
                                 folder.empty() ? nullptr : folder.c_str(), &startup, &started) != 0;
    if (!startedOk) startError = ::GetLastError();
  }
  if (!startedOk) {
    result.exitCode = 127;  // what a shell reports for a program it could not run
    result.err = "could not start " + launcher::pathText(request.program) + " (error " + std::to_string(startError) + ")";
    return result;
  }
  Handle process(started.hProcess);
  Handle thread(started.hThread);
  in.reset();
  out.reset();
  err.reset();

  const DWORD limit = static_cast<DWORD>(request.timeoutSeconds) * 1000;
  if (::WaitForSingleObject(process.get(), limit) == WAIT_TIMEOUT) {
    ::TerminateProcess(process.get(), static_cast<UINT>(killedExitCode()));
    ::WaitForSingleObject(process.get(), INFINITE);
    result.timedOut = true;
  }
  DWORD code = 1;
  ::GetExitCodeProcess(process.get(), &code);
  result.exitCode = static_cast<int>(code);
  result.out = readFile(scratch / "stdout");
  result.err = readFile(scratch / "stderr");
  return result;
}

}  // namespace tovrik::testing
