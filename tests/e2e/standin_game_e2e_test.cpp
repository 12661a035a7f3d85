// The stand-in game itself: what a play start prints and how its knobs behave, so that tests of
// the launcher can rely on them.
#include <gtest/gtest.h>

#include "support/installed_package.h"
#include "support/run_program.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::packageGame;
using tovrik::testing::RunRequest;
using tovrik::testing::runProgram;
using tovrik::testing::TempFolder;

TEST(StandInGame, PlayStartReportsItsFolderAndVariablesAndEndsWithTheChosenCode) {
  TempFolder folder;
  RunRequest request;
  request.program = packageGame();
  request.workingFolder = folder.path();
  // std::nullopt removes a variable from the child's environment, while "" sets it to empty. The
  // output keeps the two apart: "TOVRIK_NET_NATPMP=" for the empty one and "TOVRIK_NET_UPNP unset"
  // for the removed one. The crash knob is removed so that it cannot carry over from the outer
  // environment.
  request.environment = {{"TOVRIK_NET", "join:10.0.0.2:7777"}, {"TOVRIK_NET_STUN", "0"},
                         {"TOVRIK_NET_UPNP", std::nullopt},     {"TOVRIK_NET_NATPMP", ""},
                         {"TOVRIK_NET_SAVE", std::nullopt},     {"TOVRIK_COOP_SAVE", "save/coop/a b"},
                         {"CORVEL_STANDIN_EXIT_CODE", "3"},     {"CORVEL_STANDIN_CRASH", std::nullopt}};
  const auto result = runProgram(request);
  EXPECT_EQ(result.exitCode, 3);
  // The expected cwd is made canonical so that a temporary folder reached through a link still
  // matches the resolved path that the child prints.
  EXPECT_EQ(result.out, "stand-in game: cwd=" + std::filesystem::canonical(folder.path()).string() +
                            "\n"
                            "stand-in game: TOVRIK_NET=join:10.0.0.2:7777\n"
                            "stand-in game: TOVRIK_NET_STUN=0\n"
                            "stand-in game: TOVRIK_NET_UPNP unset\n"
                            "stand-in game: TOVRIK_NET_NATPMP=\n"
                            "stand-in game: TOVRIK_NET_SAVE unset\n"
                            "stand-in game: TOVRIK_COOP_SAVE=save/coop/a b\n"
                            "stand-in game: exit code 3\n");

  // Same request with the crash knob added. EXIT_CODE is still 3, yet the exit code becomes the
  // platform's aborted code, so the crash wins over the chosen code.
  request.environment["CORVEL_STANDIN_CRASH"] = "1";
  EXPECT_EQ(runProgram(request).exitCode, tovrik::testing::abortedExitCode());
}

// Covers an unknown flag, --settings-set with two of its three values, and --settings-dump with
// one value too many.
TEST(StandInGame, RefusesUnknownCommandsAndWrongArgumentCounts) {
  TempFolder folder;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--bogus"}, {"--settings-set", "1", "1"}, {"--settings-dump", "x"}}) {
    RunRequest request;
    request.program = packageGame();
    request.workingFolder = folder.path();
    request.arguments = arguments;
    const auto result = runProgram(request);
    EXPECT_EQ(result.exitCode, 2) << arguments[0];
    EXPECT_EQ(result.out, "") << arguments[0];
    EXPECT_NE(result.err.find("stand-in game: "), std::string::npos) << arguments[0];
  }
  // A refused command leaves no settings file in the working folder.
  EXPECT_FALSE(std::filesystem::exists(folder / "standin-game-settings.txt"));
}

}  // namespace
}  // namespace tovrik::launcher
