// The process's arguments in UTF-8, the form the launcher's command line reads.
#pragma once

#include <string>

namespace tovrik::launcher {

// Replaces `argc` and `argv` with the UTF-8 form of the process's real command line, kept for the
// life of the process. On Windows the run-time's narrow arguments use the ANSI code page, so the
// wide command line is split again and converted (they stay in use if the splitting fails); on
// Linux the arguments already are UTF-8 and stay as given. False, with a sentence in `error` and
// the arguments as they were, when an argument holds what UTF-8 cannot carry (Windows: a lone
// surrogate): any argument may name a file, and a changed one would name another.
bool useUtf8Arguments(int& argc, char**& argv, std::string& error);

}  // namespace tovrik::launcher
