// The console the launcher prints to and reads from.
#pragma once

#include <string>

namespace tovrik::launcher {

// Lets go of a console window that exists only for the launcher. The Windows program is built for
// the console subsystem so that a shell waits for it and gets its lines and its exit code; a start
// from Explorer, a shell link, Steam or another program without a console therefore opens a
// console window for the launcher alone, which this closes at once (the launcher's standard
// streams that were that console then lead to the null device). A console shared with the shell
// that started the launcher, and output redirected to a file or a pipe, stay as they are.
// Called first thing in main. Linux has nothing to let go of.
void releaseOwnConsole();

// Reads one line that the user types (without its line end). A Windows console is read in UTF-16
// and converted, so that letters outside ASCII arrive whole; redirected input and Linux are read
// as they are. False at the end of the input.
bool readInputLine(std::string& line);

}  // namespace tovrik::launcher
