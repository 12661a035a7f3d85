/*
 * Checks, on a POSIX system, the exact text launchFailureText builds: the given message, "Linux
 * says:" with the system's text and code, then the antivirus hint, with blank lines between them.
 */
#include <gtest/gtest.h>

#include "core/game_launch.h"

namespace tovrik::launcher {
namespace {

TEST(LaunchFailureTextPosix, GivesLinuxsOwnWords) {
  EXPECT_EQ(launchFailureText("The game could not be started: /games/corvel.exe", 2),
            "The game could not be started: /games/corvel.exe\n\nLinux says: No such file or directory (2).\n\n"
            "If an antivirus blocked corvel.exe, allow it there and press Play again.");
  EXPECT_EQ(launchFailureText("m", 13), "m\n\nLinux says: Permission denied (13).\n\nIf an antivirus blocked corvel.exe, "
                                        "allow it there and press Play again.");
}

}  // namespace
}  // namespace tovrik::launcher
