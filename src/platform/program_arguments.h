// The process's arguments in UTF-8, the form the launcher's command line reads.
#pragma once

namespace tovrik::launcher {

// Replaces `argc` and `argv` with the UTF-8 form of the process's real command line, kept for the
// life of the process. On Windows the run-time's narrow arguments use the ANSI code page, so the
// wide command line is split again and converted (they stay in use if that fails); on Linux the
// arguments already are UTF-8 and stay as given.
void useUtf8Arguments(int& argc, char**& argv);

}  // namespace tovrik::launcher
