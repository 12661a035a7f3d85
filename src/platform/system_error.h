// The system's own words for an error code.
#pragma once

#include <string>
#include <system_error>

namespace tovrik::launcher {

// The system's message for the error code, trailing line ends and blanks removed; "error" when
// the system has no text for it.
std::string systemErrorText(int code);

// The same for a std::filesystem error: the system's message for a system code, the C library's
// for a generic one (on Windows std::filesystem reports some failures, such as a rename onto a
// folder, as C library codes, which as system codes would mean something else).
std::string systemErrorText(const std::error_code& error);

// The name of the system as messages quote it ("Windows says: ", "Linux says: ").
const char* systemName();

// The error code of the last failed system call on this thread.
int lastSystemError();

}  // namespace tovrik::launcher
