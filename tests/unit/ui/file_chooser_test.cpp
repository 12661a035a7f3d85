// When Browse gets the in-window chooser rather than the system's dialog, and the question a
// dialog's pattern list becomes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/environment_guard.h"
#include "ui/file_chooser.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;

TEST(FileChooserChoice, SteamsGameModeIsToldByItsVariables) {
  struct Case {
    const char* name;
    const char* value;
    bool gameMode;
  };
  const Case cases[] = {
      {"SteamDeck", "1", true},       {"SteamGamepadUI", "1", true}, {"SteamTenfoot", "1", true},
      {"XDG_CURRENT_DESKTOP", "gamescope", true}, {"SteamDeck", "0", false},    {"XDG_CURRENT_DESKTOP", "KDE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    EnvironmentGuard environment{{"SteamDeck", std::nullopt},
                                 {"SteamGamepadUI", std::nullopt},
                                 {"SteamTenfoot", std::nullopt},
                                 {"XDG_CURRENT_DESKTOP", std::nullopt}};
    environment.set(c.name, c.value);
    EXPECT_EQ(steamGameMode(), c.gameMode);
    // In game mode every press gets the window's chooser; a controller's press always does.
    if (c.gameMode) {
      EXPECT_TRUE(windowChooserWanted(false));
    }
    EXPECT_TRUE(windowChooserWanted(true));
  }
}

TEST(FileChooserChoice, ADialogsPatternsBecomeEndingsAndNames) {
  const ChooserQuestion question = chooserQuestion(ChooserQuestion::Kind::File, "Choose the download",
                                                   "*.zip *.ZIP corvel-launcher.exe  *", "the .zip");
  EXPECT_EQ(question.patterns, (std::vector<std::string>{".zip", "corvel-launcher.exe"}));
  EXPECT_EQ(question.title, "Choose the download");
  EXPECT_EQ(question.patternsText, "the .zip");
  EXPECT_TRUE(chooserQuestion(ChooserQuestion::Kind::Folder, "Choose a folder", "", "a folder").patterns.empty());
}

}  // namespace
}  // namespace tovrik::launcher
