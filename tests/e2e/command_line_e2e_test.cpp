/*
 * Runs the launcher with an empty temporary home and checks its exit code and printed lines:
 * version and help end with 0, while bad arguments print the usage and end with 2.
 */
#include <gtest/gtest.h>

#include "core/command_line.h"
#include "support/installed_package.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::runLauncherIn;
using tovrik::testing::TempFolder;

TEST(LauncherCommandLine, VersionAndHelp) {
  TempFolder home;
  // An unknown option after "--version" still ends with 0, while "--bogus" before "--version" in
  // the next test ends with 2.
  auto version = runLauncherIn(home.path(), {"--version", "--no-such-option"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "Project Vantrel 0.3.0 (Open Corvel 0.9.2 base)\n");
  EXPECT_EQ(version.err, "");

  for (const char* help : {"--help", "-h"}) {
    auto result = runLauncherIn(home.path(), {help});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, usageText("corvel-launcher.exe"));
  }
}

TEST(LauncherCommandLine, ErrorsPrintTheUsageAndEndWithTwo) {
  TempFolder home;
  // Options left without their value, an empty argument and an option in the wrong case are all
  // errors.
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus", "--version"}, {"--install-dir"}, {"--rom", "x.iso", "--dolphin-tool"}, {""}, {"--PLAY"},
      {"--coop-save"},          {"--moved-from"},
  };
  for (const auto& arguments : bad) {
    auto result = runLauncherIn(home.path(), arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments[0];
    EXPECT_EQ(result.out, usageText("corvel-launcher.exe")) << arguments[0];
  }
}

// Only Linux passes arguments as bytes; a Windows command line is text, always valid.
TEST(LauncherCommandLine, AnArgumentThatIsNotUtf8PrintsTheUsagePosix) {
  TempFolder home;
  // The bytes 0xFF 0xFE are not valid UTF-8.
  auto result = runLauncherIn(home.path(), {"\xFF\xFE"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, usageText("corvel-launcher.exe"));
}
}  // namespace
}  // namespace tovrik::launcher
