// The settings bridge against the stand-in game of the package: real child processes, real
// threads, the game's state kept in its folder between runs.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "common/text.h"
#include "platform/self.h"
#include "settings/settings_client.h"
#include "support/environment_guard.h"
#include "support/installed_package.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::packageGame;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// Waits for the running exchange to end (busy is cleared as its very last step).
void waitIdle(const SettingsClient& client) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (client.busy.load()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the exchange did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Runs one command through the pending slot and waits for it.
void exchange(const std::shared_ptr<SettingsClient>& client, std::vector<std::string> arguments,
              const std::string& status = "Saving...") {
  std::optional<GameCommand> pending;
  queueGameCommand(pending, std::move(arguments), status);
  ASSERT_TRUE(startGameCommand(pending, client));
  EXPECT_FALSE(pending.has_value());
  waitIdle(*client);
}

const SettingsRow& rowOf(const SettingsClient& client, int32_t group, int32_t row) {
  for (const SettingsGroup& g : client.settings.groups) {
    for (const SettingsRow& r : g.rows) {
      if (g.id == group && r.row == row) return r;
    }
  }
  throw std::runtime_error("no such row");
}

class SettingsBridge : public ::testing::Test {
 protected:
  // No knob of an earlier run may leak into these exchanges.
  EnvironmentGuard env{{"CORVEL_STANDIN_EXIT_CODE", std::nullopt}, {"CORVEL_STANDIN_CRASH", std::nullopt},
                       {"CORVEL_STANDIN_LOG", std::nullopt},       {"CORVEL_STANDIN_ANSWER", std::nullopt},
                       {"CORVEL_STANDIN_DELAY_MS", std::nullopt},  {"CORVEL_STANDIN_HANG", std::nullopt},
                       {"CORVEL_STANDIN_FLOOD_MB", std::nullopt},  {"CORVEL_STANDIN_PID_FILE", std::nullopt},
                       {"CORVEL_LAUNCHER_TEST_GAME_COMMAND_SECONDS", std::nullopt}};
  TempFolder install;
};

TEST_F(SettingsBridge, FirstDumpFillsTheModelWithEveryKindOfRow) {
  env.set("CORVEL_STANDIN_LOG", "3");  // log lines before the answer are skipped
  auto client = createSettingsClient(packageGame(), install.path());
  {
    std::lock_guard lock(client->mutex);
    EXPECT_EQ(client->status, "Saving...");
  }
  waitIdle(*client);
  std::lock_guard lock(client->mutex);
  ASSERT_TRUE(client->loaded) << client->error;
  EXPECT_EQ(client->error, "");
  ASSERT_EQ(client->settings.groups.size(), 3u);
  EXPECT_EQ(client->settings.groups[0].name, "Graphics");
  const SettingsRow& list = rowOf(*client, 1, 1);
  EXPECT_EQ(list.section, "Display");
  EXPECT_EQ(list.value, "100%");
  EXPECT_EQ(list.current, 2);
  EXPECT_EQ(list.options.size(), 5u);
  EXPECT_FALSE(rowOf(*client, 1, 4).enabled);
  EXPECT_TRUE(rowOf(*client, 2, 3).action);
  EXPECT_EQ(rowOf(*client, 2, 4).picker, 1);
  EXPECT_EQ(rowOf(*client, 2, 1).options.at(1), "Snap 30\xC2\xB0");
  EXPECT_EQ(client->settings.installedPacks, std::vector<std::string>{"Sharper Fields"});
  EXPECT_EQ(client->settings.activePack, "");
  ASSERT_EQ(client->settings.models.size(), 3u);
  EXPECT_TRUE(client->settings.models[0].installed);
  EXPECT_FALSE(client->settings.models[2].installed);
}

TEST_F(SettingsBridge, ChangesReachTheGameAndLast) {
  auto client = createSettingsClient(packageGame(), install.path());
  waitIdle(*client);
  exchange(client, {"--settings-set", "1", "1", "4"});
  {
    std::lock_guard lock(client->mutex);
    EXPECT_EQ(rowOf(*client, 1, 1).value, "150%");
    EXPECT_EQ(client->settings.message, "Resolution scale is now 150%.");
    EXPECT_FALSE(client->settings.messageIsError);
  }
  // The game refuses with a message, still answering with the whole model.
  exchange(client, {"--settings-set", "1", "4", "0"});
  {
    std::lock_guard lock(client->mutex);
    EXPECT_TRUE(client->settings.messageIsError);
    EXPECT_EQ(client->error, "");
  }

  // Packs and models: a name with blanks reaches the game as one argument.
  writeFile(install / "downloads" / "Night Sky Pack.zip", "not really a zip");
  exchange(client, {"--texpack-install", pathText(install / "downloads" / "Night Sky Pack.zip")}, "Installing the pack...");
  exchange(client, {"--texpack-activate", "Night Sky Pack"});
  exchange(client, {"--hdmodel-install", "3", pathText(install / "downloads" / "Night Sky Pack.zip")},
           "Converting the model...");
  exchange(client, {"--hdmodel-enable", "1", "0"});

  // A new client (as after reopening the hub) reads what the game kept.
  auto reopened = createSettingsClient(packageGame(), install.path());
  waitIdle(*reopened);
  {
    std::lock_guard lock(reopened->mutex);
    ASSERT_TRUE(reopened->loaded) << reopened->error;
    EXPECT_EQ(rowOf(*reopened, 1, 1).current, 4);
    EXPECT_EQ(reopened->settings.installedPacks, (std::vector<std::string>{"Sharper Fields", "Night Sky Pack"}));
    EXPECT_EQ(reopened->settings.activePack, "Night Sky Pack");
    EXPECT_TRUE(reopened->settings.models.at(2).installed);
    EXPECT_FALSE(reopened->settings.models.at(0).enabled);
  }
  exchange(reopened, {"--texpack-activate", ""});
  exchange(reopened, {"--settings-reset"});
  std::lock_guard lock(reopened->mutex);
  EXPECT_EQ(reopened->settings.activePack, "");
  EXPECT_EQ(rowOf(*reopened, 1, 1).current, 2);
}

TEST_F(SettingsBridge, FailuresKeepTheModelAndRetryRecovers) {
  auto client = createSettingsClient(packageGame(), install.path());
  waitIdle(*client);
  exchange(client, {"--settings-set", "3", "2", "1"});

  struct Failure {
    const char* knob;
    const char* value;
    std::string error;
  };
  const std::vector<Failure> failures = {
      {"CORVEL_STANDIN_CRASH", "1",
       "Could not read the game's settings (exit status " + std::to_string(tovrik::testing::abortedExitCode()) + ")."},
      {"CORVEL_STANDIN_EXIT_CODE", "3", "Could not read the game's settings (exit status 3)."},
      {"CORVEL_STANDIN_ANSWER", "all fine, no JSON",
       "Could not read the game's settings (the game did not answer with its settings)."},
      {"CORVEL_STANDIN_ANSWER", "{\"groups\":[",
       "Could not read the game's settings (could not read the settings sent by the game)."},
      {"CORVEL_STANDIN_ANSWER", "{\"message\":\"hi\"}",
       "Could not read the game's settings (the settings sent by the game have no groups)."},
  };
  for (const Failure& failure : failures) {
    env.set(failure.knob, failure.value);
    exchange(client, {"--settings-dump"});
    env.set(failure.knob, std::nullopt);
    std::lock_guard lock(client->mutex);
    EXPECT_EQ(client->error, failure.error);
    EXPECT_TRUE(client->loaded);
    EXPECT_EQ(rowOf(*client, 3, 2).value, "On") << "the previous model stays";
  }
  // Retry sends the dump again and clears the error.
  exchange(client, {"--settings-dump"});
  std::lock_guard lock(client->mutex);
  EXPECT_EQ(client->error, "");
}

TEST_F(SettingsBridge, AGameThatCrashesAtOnceLeavesNothingLoaded) {
  env.set("CORVEL_STANDIN_CRASH", "1");
  auto client = createSettingsClient(packageGame(), install.path());
  waitIdle(*client);
  {
    std::lock_guard lock(client->mutex);
    EXPECT_FALSE(client->loaded);
    EXPECT_EQ(client->error, "Could not read the game's settings (exit status " +
                                 std::to_string(tovrik::testing::abortedExitCode()) + ").");
    EXPECT_TRUE(client->settings.groups.empty());
  }
  auto missing = createSettingsClient(install / "no-game.exe", install.path());
  waitIdle(*missing);
  std::lock_guard lock(missing->mutex);
  EXPECT_EQ(missing->error, "Could not read the game's settings (could not start " +
                                pathText(install / "no-game.exe") + ").");
}

// Whether the process has ended: no longer there, or a zombie waiting for its parent.
bool processEnded(long pid) { return !processIsRunning(pid); }

TEST_F(SettingsBridge, AGameThatHangsOrFloodsIsStoppedAndReportedWithRetry) {
  // The flood gets time enough for its 16 MiB to arrive on a slow pipe (Wine's), so that the
  // output cap, not the clock, is what stops it.
  struct Case {
    const char* knob;
    const char* value;
    const char* seconds;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"CORVEL_STANDIN_HANG", "1", "2",
       "Could not read the game's settings (no answer within 2 seconds; it was stopped)."},
      {"CORVEL_STANDIN_FLOOD_MB", "17", "15",
       "Could not read the game's settings (more than 16 MiB of output; it was stopped)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.knob);
    env.set("CORVEL_LAUNCHER_TEST_GAME_COMMAND_SECONDS", c.seconds);
    TempFolder folder;
    env.set("CORVEL_STANDIN_PID_FILE", (folder / "game.pid").string());
    env.set(c.knob, c.value);
    const auto started = std::chrono::steady_clock::now();
    auto client = createSettingsClient(packageGame(), install.path());
    waitIdle(*client);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    env.set(c.knob, std::nullopt);
    {
      std::lock_guard lock(client->mutex);
      EXPECT_FALSE(client->loaded);
      EXPECT_EQ(client->error, c.error);  // the tab shows it with Retry
    }
    const std::string pidText = tovrik::testing::readFile(folder / "game.pid");
    ASSERT_FALSE(pidText.empty());
    EXPECT_TRUE(processEnded(std::stol(pidText))) << "the game was left running";

    // Retry asks again and reads the settings.
    exchange(client, {"--settings-dump"});
    std::lock_guard lock(client->mutex);
    EXPECT_TRUE(client->loaded) << client->error;
    EXPECT_EQ(client->error, "");
  }
}

TEST_F(SettingsBridge, OneExchangeAtATimeAndLaterCommandsReplaceOrDrop) {
  auto client = createSettingsClient(packageGame(), install.path());
  waitIdle(*client);

  // A pending command that has not started is replaced by a newer one.
  std::optional<GameCommand> pending;
  queueGameCommand(pending, {"--settings-set", "3", "2", "1"}, "Saving...");
  queueGameCommand(pending, {"--settings-set", "3", "3", "0"}, "Switching...");
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->statusText, "Switching...");

  env.set("CORVEL_STANDIN_DELAY_MS", "1500");
  ASSERT_TRUE(startGameCommand(pending, client));
  EXPECT_TRUE(client->busy.load());
  {
    std::lock_guard lock(client->mutex);
    EXPECT_EQ(client->status, "Switching...");
  }
  // While it runs, a command is taken from the slot and lost.
  queueGameCommand(pending, {"--settings-set", "3", "2", "1"}, "Saving...");
  EXPECT_FALSE(startGameCommand(pending, client));
  EXPECT_FALSE(pending.has_value());
  EXPECT_FALSE(startGameCommand(pending, client));  // nothing pending: nothing happens
  waitIdle(*client);
  env.set("CORVEL_STANDIN_DELAY_MS", std::nullopt);

  exchange(client, {"--settings-dump"});
  std::lock_guard lock(client->mutex);
  EXPECT_EQ(rowOf(*client, 3, 3).value, "Off");
  EXPECT_EQ(rowOf(*client, 3, 2).value, "Off") << "the dropped command must not have run";
}

}  // namespace
}  // namespace tovrik::launcher
