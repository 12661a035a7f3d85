// The unit test program as a child that behaves in a chosen way: started with
// "--vantrel-child=<mode>" as its first argument, it does what the mode says and ends before any
// test runs. Modes:
//   echo        writes each further argument as hexadecimal digits, one blank after each
//   exit        writes the second argument and ends with the first as its exit code
//   sleep       sleeps for the first argument's milliseconds, then ends with 0
//   flood       writes the first argument's number of 'x' bytes, then ends with 0
//   folder      writes the folder it runs in
//   environment writes the value of the variable the first argument names
//   console     lets go of a console of its own and writes the number of processes on its console
//               before and after (at most 2), and what its standard output then is:
//               "1 -> 0, output: null device" (into the file the first argument names, if any)
//   new-console starts itself in "console" mode with the first argument, on a new console of the
//               child's own (hidden), as Explorer starts a console program, and ends with its code
//   share-console  starts itself in "console" mode with the first argument, sharing its own
//               console (as a shell does), and ends with that child's exit code
//   startup     writes "hidden" when it was started with its window hidden, else "shown"
//   orphan      starts the program at the first argument in "sleep" mode for a minute as a child
//               that ends with the launcher, writes "grandchild runs" when it does, and ends at once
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
