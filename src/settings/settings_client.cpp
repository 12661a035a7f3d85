#include "settings/settings_client.h"

#include <charconv>
#include <chrono>
#include <exception>
#include <thread>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/process.h"

namespace tovrik::launcher {
namespace {

std::string readFailure(const std::string& reason) { return "Could not read the game's settings (" + reason + ")."; }

// A game that never answers must not hold the settings tab for good, and one that floods its
// output must not fill the launcher's memory: both are stopped and reported like a failed command.
constexpr int kGameCommandSeconds = 30;
constexpr size_t kMaxGameOutputBytes = 16 * 1024 * 1024;

// Tests shorten the time limit with CORVEL_LAUNCHER_TEST_GAME_COMMAND_SECONDS (a whole number of
// seconds from 1 to 3600); anything else keeps the usual limit.
CaptureLimits gameCommandLimits() {
  CaptureLimits limits;
  int seconds = kGameCommandSeconds;
  const std::string test = environmentValue("CORVEL_LAUNCHER_TEST_GAME_COMMAND_SECONDS");
  int value = 0;
  const auto [end, problem] = std::from_chars(test.data(), test.data() + test.size(), value);
  if (!test.empty() && problem == std::errc() && end == test.data() + test.size() && value >= 1 && value <= 3600)
    seconds = value;
  limits.timeLimit = std::chrono::seconds(seconds);
  limits.maxOutputBytes = kMaxGameOutputBytes;
  return limits;
}

// Steps 2 and 3 of starting an exchange: claim the busy flag, publish the status, start the thread.
bool startExchange(const std::shared_ptr<SettingsClient>& client, GameCommand command) {
  if (client->busy.exchange(true)) return false;  // an exchange runs: this command is dropped
  {
    std::lock_guard lock(client->mutex);
    client->status = std::move(command.statusText);
    client->error.clear();
  }
  try {
    std::thread(runGameCommand, client, std::move(command.arguments)).detach();
  } catch (const std::exception&) {
    // Without a thread there is no exchange; say so where the hub shows failures.
    std::lock_guard lock(client->mutex);
    client->error = readFailure("the launcher could not start a thread for it");
    client->busy.store(false);
    return false;
  }
  return true;
}

}  // namespace

void queueGameCommand(std::optional<GameCommand>& pending, std::vector<std::string> arguments,
                      std::string statusText) {
  pending = GameCommand{std::move(arguments), std::move(statusText)};
}

bool startGameCommand(std::optional<GameCommand>& pending, const std::shared_ptr<SettingsClient>& client) {
  if (!pending) return false;
  GameCommand command = std::move(*pending);
  pending.reset();
  if (!client) return false;
  return startExchange(client, std::move(command));
}

void runGameCommand(std::shared_ptr<SettingsClient> client, std::vector<std::string> arguments) {
  std::string output;
  std::string reason;
  GameSettings settings;
  bool ok = false;
  try {
    ok = runCaptured(client->program, arguments, client->workingFolder, output, reason, gameCommandLimits()) &&
         readGameSettings(output, settings, reason);
  } catch (const std::exception& exception) {
    // Nothing may escape a detached thread; the failure goes where every other one goes.
    reason = exception.what();
  }
  {
    std::lock_guard lock(client->mutex);
    if (ok) {
      client->settings = std::move(settings);
      client->error.clear();
      client->loaded = true;
    } else {
      client->error = readFailure(reason);
    }
  }
  client->busy.store(false);
}

std::shared_ptr<SettingsClient> createSettingsClient(const std::filesystem::path& gameProgram,
                                                     const std::filesystem::path& gameFolder) {
  auto client = std::make_shared<SettingsClient>(gameProgram, gameFolder);
  startExchange(client, GameCommand{{"--settings-dump"}, "Saving..."});
  return client;
}

}  // namespace tovrik::launcher
