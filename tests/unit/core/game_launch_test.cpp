#include <gtest/gtest.h>

#include "core/game_launch.h"
#include "support/environment_guard.h"

namespace tovrik::launcher {
namespace {

TEST(LaunchFailureText, NamesTheSystemsReasonAndTheAntivirusHint) {
  EXPECT_EQ(launchFailureText("The game could not be started: /games/corvel.exe", 2),
            "The game could not be started: /games/corvel.exe\n\nLinux says: No such file or directory (2).\n\n"
            "If an antivirus blocked corvel.exe, allow it there and press Play again.");
  EXPECT_EQ(launchFailureText("m", 13), "m\n\nLinux says: Permission denied (13).\n\nIf an antivirus blocked corvel.exe, "
                                        "allow it there and press Play again.");
}

TEST(SetProcessEnv, LaterPairsOfTheSameNameWin) {
  testing::EnvironmentGuard env{{"TOVRIK_NET", std::nullopt}, {"TOVRIK_NET_SAVE", std::nullopt}};
  setProcessEnv({{"TOVRIK_NET", "host"}, {"TOVRIK_NET_SAVE", "own"}, {"TOVRIK_NET_SAVE", "coop"}});
  EXPECT_STREQ(std::getenv("TOVRIK_NET"), "host");
  EXPECT_STREQ(std::getenv("TOVRIK_NET_SAVE"), "coop");
}

}  // namespace
}  // namespace tovrik::launcher
