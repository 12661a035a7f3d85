// The unit test program as a child that behaves in a chosen way: started with
// "--vantrel-child=<mode>" as its first argument, it does what the mode says and ends before any
// test runs. Modes:
//   echo        writes each further argument as hexadecimal digits, one blank after each
//   exit        writes the second argument and ends with the first as its exit code
//   sleep       sleeps for the first argument's milliseconds, then ends with 0
//   flood       writes the first argument's number of 'x' bytes, then ends with 0
//   folder      writes the folder it runs in
//   environment writes the value of the variable the first argument names
//   startup     writes "hidden" when it was started with its window hidden, else "shown"
//   orphan      starts the program at the first argument in "sleep" mode for a minute as a child
//               that ends with the launcher (with "wrapped" as the second argument: starts this
//               program in "wrapper" mode for it instead), writes "grandchild runs" once that
//               program runs, and ends at once
//   wrapper     starts the program at the first argument in "sleep" mode for a minute with a plain
//               CreateProcess, as a script would, and waits for it
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"

namespace tovrik::testing {

// The options that start this program in `mode` with the arguments, its output captured.
launcher::ChildOptions testChild(const std::string& mode, const std::vector<std::string>& arguments = {},
                                 const std::filesystem::path& program = {});

// Hexadecimal digits of each argument, one blank after each (what "echo" writes).
std::string hexOfArguments(const std::vector<std::string>& arguments);

}  // namespace tovrik::testing
