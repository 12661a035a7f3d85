#include "support/explorer_start_windows.h"

#include <cstdlib>

#include "common/text.h"
#include "support/temp_folder.h"

namespace tovrik::testing {

namespace fs = std::filesystem;

ExplorerStart startAsExplorerDoes(RunRequest request, const fs::path& program, const std::vector<std::string>& arguments,
                                  const fs::path& scratch, bool withOutput) {
#ifdef VANTREL_STANDINS_DIR
  // Without this macro the request keeps the program the caller gave.
  request.program = fs::path(VANTREL_STANDINS_DIR) / "explorer-standin.exe";
#endif
  const fs::path report = scratch / "explorer report.txt";
  const fs::path out = scratch / "explorer started out.txt";
  const fs::path err = scratch / "explorer started err.txt";
  // Files left by an earlier run are removed first, so a stale report or output is never read as
  // this run's.
  for (const fs::path& left : {report, out, err}) fs::remove(left);
  request.arguments.clear();
  if (withOutput) request.arguments = {"--output", launcher::pathText(out), launcher::pathText(err)};
  request.arguments.push_back(launcher::pathText(report));
  request.arguments.push_back(launcher::pathText(program));
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());

  ExplorerStart start;
  start.standIn = runProgram(request);
  start.seen = readFile(report);
  // Both "console 3" and "no console 3" contain "console", so either form yields the number after
  // the last blank; a report without "console" leaves exitCode as RunResult sets it.
  const size_t blank = start.seen.rfind(' ');
  if (blank != std::string::npos && start.seen.find("console") != std::string::npos)
    start.program.exitCode = std::atoi(start.seen.c_str() + blank + 1);
  start.program.timedOut = start.standIn.timedOut;
  if (withOutput) {
    start.program.out = readFile(out);
    start.program.err = readFile(err);
  }
  return start;
}

}  // namespace tovrik::testing
