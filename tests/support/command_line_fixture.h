// The fixture of end-to-end tests that run the package's programs from the command line, as a
// user does from a shell: each test has its own folder (`temp`), which is the runs' working folder
// and holds their isolated home (temp / "home"), its sample discs and its installations.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/installed_package.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace tovrik::testing {

class CommandLineTest : public ::testing::Test {
 protected:
  TempFolder temp;

  // A sample disc written as temp / name with the options.
  std::filesystem::path sampleDisc(const std::string& name, const std::vector<std::string>& options = {}) {
    return makeSampleDisc(temp / name, options);
  }

  // The request that runs `program` in the test's folder with its home, `extra` on top of that
  // environment; for the test to adjust before it runs it.
  RunRequest request(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const Environment& extra = {}) const {
    RunRequest run;
    run.program = program;
    run.arguments = arguments;
    run.environment = isolatedEnvironment(temp / "home");
    for (const auto& [name, value] : extra) run.environment[name] = value;
    run.workingFolder = temp.path();
    return run;
  }

  // Runs a launcher; on a pseudo-terminal with `input` typed into it when `terminal` is set.
  RunResult launch(const std::filesystem::path& launcher, const std::vector<std::string>& arguments,
                   const Environment& extra = {}, bool terminal = false, const std::string& input = "") {
    RunRequest run = request(launcher, arguments, extra);
    run.terminal = terminal;
    run.input = input;
    return runProgram(run);
  }

  // Runs the package's own launcher.
  RunResult launchPackage(const std::vector<std::string>& arguments, const Environment& extra = {}) {
    return launch(packageLauncher(), arguments, extra);
  }

  // An installation of the sample disc by the package's launcher in temp / name, the disc beside
  // it as name + ".iso"; returns its folder.
  std::filesystem::path installed(const std::string& name) {
    EXPECT_TRUE(copyInstallation(temp / name, temp / (name + ".iso")));
    return temp / name;
  }
};

}  // namespace tovrik::testing
