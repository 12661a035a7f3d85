// The console the launcher prints to and reads from.
#pragma once

#include <string>

namespace tovrik::launcher {

// Gives the launcher the console of the program that started it, for the standard streams that
// program did not give. The Windows program is built for the windows subsystem, so that no console
// window ever shows when Explorer, a shell link, Steam or the headset starts it; such a program gets
// no console of its own. Started by its console companion (corvel-launcher.com, which cmd and
// PowerShell pick for a bare "corvel-launcher"), or by a shell directly, it attaches to that
// console and writes its lines and reads its answers there; redirected streams stay as they are.
// A start without a console attaches nothing. Called first thing in main. Linux has nothing to do.
void useStartingConsole();

// Reads one line that the user types (without its line end). A Windows console is read in UTF-16
// and converted, so that letters outside ASCII arrive whole; redirected input and Linux are read
// as they are. False at the end of the input.
bool readInputLine(std::string& line);

}  // namespace tovrik::launcher
