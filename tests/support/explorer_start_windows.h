// A program started as Explorer, a shell link or Steam starts it, through the suite's
// explorer-standin.exe (tests/standins/): without a console of its own or of its starter's, and
// without standard handles, unless the test asks for its lines (Windows only, end-to-end tests).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace tovrik::testing {

struct ExplorerStart {
  // What the stand-in saw: "console" or "no console", a blank and the program's exit code; or why
  // the program could not start.
  std::string seen;
  // The program's standard output and error (with `withOutput`), and its exit code when it ran.
  RunResult program;
  // The stand-in's own run.
  RunResult standIn;
};

// Starts `program` with the arguments through the stand-in, which `request` runs (its environment
// and working folder, which the program inherits; its program and arguments are set here). With
// `withOutput` the program's standard output and error go to files, read back into
// `program.out` and `program.err`. `scratch` is a folder of the test's for the stand-in's files.
ExplorerStart startAsExplorerDoes(RunRequest request, const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments, const std::filesystem::path& scratch,
                                  bool withOutput);

}  // namespace tovrik::testing
