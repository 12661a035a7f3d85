#include <gtest/gtest.h>

#include "core/game_launch.h"
#include "platform/system_error.h"
#include "support/environment_guard.h"

namespace tovrik::launcher {
namespace {

// The sentence names the system and gives its own text for the code (the texts themselves are
// the system's: see the system-named tests of systemErrorText).
TEST(LaunchFailureText, NamesTheSystemsReasonAndTheAntivirusHint) {
  const std::string system = systemName();
  for (const int code : {2, 13}) {
    EXPECT_EQ(launchFailureText("The game could not be started: /games/corvel.exe", code),
              "The game could not be started: /games/corvel.exe\n\n" + system + " says: " + systemErrorText(code) +
                  " (" + std::to_string(code) + ").\n\nIf an antivirus blocked corvel.exe, allow it there and press Play again.")
        << code;
  }
}

TEST(SetProcessEnv, LaterPairsOfTheSameNameWin) {
  testing::EnvironmentGuard env{{"TOVRIK_NET", std::nullopt}, {"TOVRIK_NET_SAVE", std::nullopt}};
  setProcessEnv({{"TOVRIK_NET", "host"}, {"TOVRIK_NET_SAVE", "own"}, {"TOVRIK_NET_SAVE", "coop"}});
  EXPECT_STREQ(std::getenv("TOVRIK_NET"), "host");
  EXPECT_STREQ(std::getenv("TOVRIK_NET_SAVE"), "coop");
}

}  // namespace
}  // namespace tovrik::launcher
