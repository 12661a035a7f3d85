// The Windows forms of the child-process rules that tests check directly: which children get no
// window, how the search path is read, and how the system's parser splits a command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace tovrik::launcher::windows {

// Whether the child starts without a console window: a child whose streams the launcher captures
// or discards is a tool working in the background; one that shares them all shows itself.
bool childRunsHidden(const ChildOptions& options);

// The folders of a PATH value: split at ';', a pair of double quotes around an entry removed,
// empty entries (which would mean the current folder) skipped.
std::vector<std::string> searchPathFolders(std::string_view searchPath);

// The file names a program may have: the name as given, then with ".exe" added when the name has
// no extension.
std::vector<std::string> programFileNames(const std::string& name);

// The arguments the system's parser (CommandLineToArgvW) reads from a command line, in UTF-8;
// the program comes first.
std::vector<std::string> splitCommandLine(std::u16string_view commandLine);

// This process's own command line as the system's parser reads it, program first.
std::vector<std::string> ownCommandLineArguments();

}  // namespace tovrik::launcher::windows
