// The system's own words for an error code.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tovrik::launcher {

// The system's message for the error code, trailing line ends and blanks removed; "error" when
// the system has no text for it. Windows words some messages around a name it fills in ("%1 is
// not a valid Win32 application."): `subject` takes that place (for example the program's file
// name), "this file" when it is empty, so that no placeholder ever reaches the user.
std::string systemErrorText(int code, std::string_view subject = {});

// The same for a std::filesystem error. On Linux a system code and a C library code are the same
// numbers. On Windows std::filesystem reports many failures as C library codes (and most of the
// rest as EIO): those are told in Windows' own words for the matching Windows error, never with
// the C library's English and never as a Windows code of the same number, which would mean
// something else entirely.
std::string systemErrorText(const std::error_code& error);

// A std::filesystem exception in the launcher's words: the system's text for its error, then the
// paths it names shortened as messages show paths (its own what() quotes them whole, however long).
std::string fileSystemFailureText(const std::filesystem::filesystem_error& failure);

// The system's own code for an error: a system code as it is, a C library code as the matching
// system code (on Windows, the Windows error that Windows' own calls would have given).
int systemCode(const std::error_code& error);

// The name of the system as messages quote it ("Windows says: ", "Linux says: ").
const char* systemName();

// The error code of the last failed system call on this thread.
int lastSystemError();

}  // namespace tovrik::launcher
