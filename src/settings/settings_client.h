// The settings bridge: the launcher runs the game executable with one command, the game prints its
// whole, updated settings description and exits, and the answer replaces the model in one step.
// Each exchange runs on a detached background thread; the hub polls the shared state once per
// frame and locks the mutex while it draws the settings, packs and models tabs.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "settings/game_settings.h"

namespace tovrik::launcher {

// The state shared by the hub and the exchange threads; both hold it by a shared pointer, so a
// thread still running when the hub closes keeps it alive until it ends.
struct SettingsClient {
  SettingsClient(std::filesystem::path gameProgram, std::filesystem::path gameFolder)
      : program(std::move(gameProgram)), workingFolder(std::move(gameFolder)) {}

  const std::filesystem::path program;        // the installation's game executable
  const std::filesystem::path workingFolder;  // the installation's folder

  std::mutex mutex;  // guards every field below except busy
  GameSettings settings;
  std::string status;  // what the hub shows while a command runs, e.g. "Saving..."
  std::string error;   // the last failure; empty when the last exchange succeeded
  bool loaded = false;  // true once any answer was read; never goes back

  std::atomic<bool> busy{false};  // true while an exchange thread runs
};

// A command waiting for the hub's next frame: the arguments after the game executable's path and
// the status text shown while it runs.
struct GameCommand {
  std::vector<std::string> arguments;
  std::string statusText;
};

// Stores the command as the hub's pending command, replacing one that has not started yet.
void queueGameCommand(std::optional<GameCommand>& pending, std::vector<std::string> arguments,
                      std::string statusText);

// Called once per frame: takes the pending command out of the slot (which is then empty) and
// starts an exchange for it unless one runs already, in which case the command is dropped.
// Returns true when an exchange was started.
bool startGameCommand(std::optional<GameCommand>& pending, const std::shared_ptr<SettingsClient>& client);

// The exchange thread's body: runs the game with the arguments in its folder, reads its answer
// and, under the mutex, replaces the model or records the error; clears busy last.
void runGameCommand(std::shared_ptr<SettingsClient> client, std::vector<std::string> arguments);

// Creates the client for an installed game and starts the first "--settings-dump" exchange at
// once, so the settings are read while the user looks at the home page.
std::shared_ptr<SettingsClient> createSettingsClient(const std::filesystem::path& gameProgram,
                                                     const std::filesystem::path& gameFolder);

}  // namespace tovrik::launcher
