#include <gtest/gtest.h>

#include "core/command_line.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::isolatedEnvironment;
using tovrik::testing::packageFolder;
using tovrik::testing::RunRequest;
using tovrik::testing::runProgram;
using tovrik::testing::TempFolder;

tovrik::testing::RunResult runLauncher(const std::vector<std::string>& arguments, const TempFolder& home) {
  RunRequest request;
  request.program = packageFolder() / "corvel-launcher.exe";
  request.arguments = arguments;
  request.environment = isolatedEnvironment(home.path());
  request.workingFolder = home.path();
  request.argv0 = "corvel-launcher.exe";
  return runProgram(request);
}

TEST(LauncherCommandLine, VersionAndHelp) {
  TempFolder home;
  auto version = runLauncher({"--version", "--no-such-option"}, home);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "Project Vantrel 0.3.0 (Open Corvel 0.9.2 base)\n");
  EXPECT_EQ(version.err, "");

  for (const char* help : {"--help", "-h"}) {
    auto result = runLauncher({help}, home);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, usageText("corvel-launcher.exe"));
  }
}

TEST(LauncherCommandLine, ErrorsPrintTheUsageAndEndWithTwo) {
  TempFolder home;
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus", "--version"}, {"--install-dir"}, {"--rom", "x.iso", "--dolphin-tool"}, {""}, {"--PLAY"},
      {"--coop-save"},          {"--moved-from"},
  };
  for (const auto& arguments : bad) {
    auto result = runLauncher(arguments, home);
    EXPECT_EQ(result.exitCode, 2) << arguments[0];
    EXPECT_EQ(result.out, usageText("corvel-launcher.exe")) << arguments[0];
  }
}

// Only Linux passes arguments as bytes; a Windows command line is text, always valid.
TEST(LauncherCommandLine, AnArgumentThatIsNotUtf8PrintsTheUsagePosix) {
  TempFolder home;
  auto result = runLauncher({"\xFF\xFE"}, home);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, usageText("corvel-launcher.exe"));
}
}  // namespace
}  // namespace tovrik::launcher
