// A bare start without any display: the launcher's own line comes first, with nothing from the
// graphics libraries before it.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using testing::isolatedEnvironment;
using testing::packageFolder;
using testing::RunRequest;
using testing::RunResult;
using testing::TempFolder;

TEST(NoDisplay, ABareStartSaysOnlyWhyTheWindowDidNotOpen) {
  TempFolder temp;
  RunRequest request;
  request.program = packageFolder() / "corvel-launcher.exe";
  request.environment = isolatedEnvironment(temp / "home");
  request.environment["XDG_RUNTIME_DIR"] = std::nullopt;  // as under a plain ssh or cron session
  request.environment["SDL_VIDEODRIVER"] = std::nullopt;
  request.environment["PATH"] = "/usr/bin:/bin";
  request.workingFolder = temp.path();
  const RunResult run = testing::runProgram(request);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.err.rfind("Could not open the launcher window (no display was found); using the installer.\n", 0), 0u)
      << run.err;
  EXPECT_EQ(run.err.find("XDG_RUNTIME_DIR"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tovrik::launcher
