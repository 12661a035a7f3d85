/*
 * On POSIX the console needs no setup, and input lines come from standard input.
 */
#include "platform/console.h"

#include <iostream>

namespace tovrik::launcher {

void useStartingConsole() {}

bool readInputLine(std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); }

}  // namespace tovrik::launcher
