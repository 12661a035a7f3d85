#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/system_error.h"
#include "platform/windows/system_error_rules.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

TEST(WindowsSystemError, TheSystemsOwnSentenceWithoutLineEndsOrElseError) {
  EXPECT_STREQ(systemName(), "Windows");
  for (const int code : {2, 5, 32}) {
    const std::string text = systemErrorText(code);
    EXPECT_NE(text, "error") << code;
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code << ": " << text;
    EXPECT_NE(text.back(), ' ') << code;
  }
  // A code the system has no text for.
  EXPECT_EQ(systemErrorText(0x2FFFFFFF), "error");
}

TEST(WindowsSystemError, NamesTheSystemLeavesOpenAreFilledIn) {
  struct Case {
    const char* message;
    const char* subject;
    const char* filled;
  } cases[] = {
      {"%1 is not a valid Win32 application.", "corvel.exe", "corvel.exe is not a valid Win32 application."},
      {"%1 is not a valid Win32 application.", "", "This file is not a valid Win32 application."},
      {"Bad EXE format for %1.", "", "Bad EXE format for this file."},
      {"The file %1!s! is in use by %2.", "x.iso", "The file x.iso is in use by x.iso."},
      {"No inserts, 100%% sure.", "", "No inserts, 100% sure."},
      {"A lone % and %a stay.", "", "A lone % and %a stay."},
      {"Ends in %", "", "Ends in %"},
  };
  for (const Case& c : cases) EXPECT_EQ(windows::fillInserts(c.message, c.subject), c.filled) << c.message;

  // Whatever words this system has for a bad program file, no placeholder reaches the user.
  const std::string badProgram = systemErrorText(ERROR_BAD_EXE_FORMAT, "corvel.exe");
  EXPECT_EQ(badProgram.find('%'), std::string::npos) << badProgram;
  EXPECT_NE(badProgram.find("corvel.exe"), std::string::npos) << badProgram;
}

// std::filesystem reports many failures with C library numbers: they are told in Windows' words
// for the matching Windows error, never in the C library's English and never as the Windows code
// of the same number (13, EACCES, as a Windows code is "The data is invalid.").
TEST(WindowsSystemError, CLibraryErrorsSpeakWindowsWords) {
  struct Case {
    std::errc error;
    DWORD windowsError;
  } cases[] = {
      {std::errc::permission_denied, ERROR_ACCESS_DENIED},
      {std::errc::no_space_on_device, ERROR_DISK_FULL},
      {std::errc::no_such_file_or_directory, ERROR_FILE_NOT_FOUND},
      {std::errc::read_only_file_system, ERROR_WRITE_PROTECT},
      {std::errc::io_error, ERROR_IO_DEVICE},
  };
  for (const Case& c : cases) {
    const std::error_code error = std::make_error_code(c.error);
    EXPECT_EQ(systemErrorText(error), systemErrorText(static_cast<int>(c.windowsError))) << error.message();
    EXPECT_EQ(systemCode(error), static_cast<int>(c.windowsError)) << error.message();
  }
  EXPECT_NE(systemErrorText(std::make_error_code(std::errc::permission_denied)), "Permission denied");
  const std::error_code windowsError(ERROR_SHARING_VIOLATION, std::system_category());
  EXPECT_EQ(systemErrorText(windowsError), systemErrorText(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(systemCode(windowsError), ERROR_SHARING_VIOLATION);
}

// A rename that fails keeps Windows' own reason (std::filesystem would say "Input/output error").
TEST(WindowsSystemError, ARenameFailureKeepsTheSystemsOwnError) {
  testing::TempFolder folder;
  testing::writeFile(folder / "a.txt", "a");
  const HANDLE held = ::CreateFileW((folder / "a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::error_code error;
  const bool renamed = renamePath(folder / "a.txt", folder / "b.txt", error);
  ::CloseHandle(held);
  EXPECT_FALSE(renamed);
  EXPECT_EQ(error.category(), std::system_category());
  EXPECT_EQ(error.value(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(renamePath(folder / "a.txt", folder / "b.txt", error)) << error.message();
  EXPECT_TRUE(renamePath(folder / "missing", folder / "c.txt", error) == false && error.value() == ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace tovrik::launcher
