// The launcher given names that UTF-8 cannot carry, which only Windows has (its names, command
// lines and environment are UTF-16 that nothing checks): a lone surrogate in its own folder's name
// or in an argument is refused with a sentence that says so, never taken changed. The runner's
// own helpers speak UTF-8, so these runs are started by hand.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/installed_package.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using tovrik::testing::TempFolder;

const std::wstring kLone(1, static_cast<wchar_t>(0xD800));
constexpr const char* kReplacement = "\xEF\xBF\xBD";

struct RawRun {
  DWORD exitCode = 0;
  std::string output;  // standard output and error together
};

// Runs the package's launcher with `arguments` as they stand on its command line and the
// variables set in its environment (the test's own, where nothing else is said); its console
// windows and message boxes stay away (TOVRIK_TEST_HIDDEN).
RawRun runLauncher(const std::wstring& arguments, std::map<std::wstring, std::wstring> variables = {}) {
  RawRun run;
  TempFolder temp;
  variables[L"TOVRIK_TEST_HIDDEN"] = L"1";
  std::map<std::wstring, std::optional<std::wstring>> before;
  for (const auto& [name, value] : variables) {
    const DWORD size = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    std::wstring old(size, L'\0');
    if (size != 0) old.resize(::GetEnvironmentVariableW(name.c_str(), old.data(), size));
    before[name] = size == 0 ? std::nullopt : std::optional<std::wstring>(old);
    ::SetEnvironmentVariableW(name.c_str(), value.c_str());
  }
  const fs::path outputFile = temp / "output";
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE output = ::CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  std::wstring commandLine = L"\"" + testing::packageLauncher().wstring() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION started{};
  const BOOL ran = output != INVALID_HANDLE_VALUE &&
                   ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    temp.path().c_str(), &startup, &started);
  const DWORD startError = ::GetLastError();
  if (output != INVALID_HANDLE_VALUE) ::CloseHandle(output);
  for (const auto& [name, value] : before) ::SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  if (!ran) {
    ADD_FAILURE() << "could not start the launcher (error " << startError << ")";
    return run;
  }
  ::WaitForSingleObject(started.hProcess, 120000);
  ::GetExitCodeProcess(started.hProcess, &run.exitCode);
  ::CloseHandle(started.hProcess);
  ::CloseHandle(started.hThread);
  run.output = testing::readFile(outputFile);
  return run;
}

// "--version" alone prints the version and ends with 0: the argument after it is what ends
// this run, as a command-line error.
TEST(LauncherNames, AnArgumentWithALoneSurrogateIsACommandLineError) {
  const RawRun run = runLauncher(L"--version \"disc" + kLone + L".iso\"");
  EXPECT_EQ(run.exitCode, 2u);
  EXPECT_EQ(run.output, std::string("The command line's argument disc") + kReplacement +
                            ".iso holds a character that is not valid Unicode (shown as " + kReplacement +
                            "), so the launcher can't read it.\n");
}

// The launcher's folder comes from the system, or here from CORVEL_EXECUTABLE_PATH, which names
// it as the system would (the variable is UTF-16 too). Every later step names files there by text.
TEST(LauncherNames, AFolderWhoseNameHasNoExactTextIsRefusedAtStart) {
  const std::wstring folder = L"C:\\Games\\Vantrel" + kLone;
  const RawRun run = runLauncher(L"--play", {{L"CORVEL_EXECUTABLE_PATH", folder + L"\\corvel-launcher.exe"}});
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(run.output, std::string("The launcher can't run from its folder. The path C:\\Games\\Vantrel") +
                            kReplacement + " holds a character that is not valid Unicode (shown as " + kReplacement +
                            "), so the launcher can't use it. Rename the file or folder, then try again.\n");
}

}  // namespace
}  // namespace tovrik::launcher
