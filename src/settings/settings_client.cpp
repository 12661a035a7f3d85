#include "settings/settings_client.h"

#include <exception>
#include <thread>

#include "platform/process.h"

namespace tovrik::launcher {
namespace {

std::string readFailure(const std::string& reason) { return "Could not read the game's settings (" + reason + ")."; }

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
    ok = runCaptured(client->program, arguments, client->workingFolder, output, reason) &&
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
