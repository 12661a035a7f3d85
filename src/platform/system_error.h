// The system's own words for an error code.
#pragma once

#include <string>

namespace tovrik::launcher {

// The system's message for the error code, trailing line ends and blanks removed; "error" when
// the system has no text for it.
std::string systemErrorText(int code);

// The name of the system as messages quote it ("Windows says: ", "Linux says: ").
const char* systemName();

// The error code of the last failed system call on this thread.
int lastSystemError();

}  // namespace tovrik::launcher
