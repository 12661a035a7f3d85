#include "core/game_launch.h"

#include <cstdio>
#include <iostream>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/self.h"
#include "platform/shell.h"
#include "platform/system_error.h"

namespace tovrik::launcher {

void setProcessEnv(const std::string& name, const std::string& value) { setEnvironment(name, value); }

void setProcessEnv(const std::vector<std::pair<std::string, std::string>>& variables) {
  for (const auto& [name, value] : variables) setProcessEnv(name, value);
}

std::string launchFailureText(const std::string& message, int systemCode, const std::string& subject) {
  return message + "\n\n" + systemName() + " says: " + systemErrorText(systemCode, subject) + " (" +
         std::to_string(systemCode) + ").\n\nIf an antivirus blocked corvel.exe, allow it there and press Play again.";
}

void failLaunch(const std::string& message, int systemCode, const std::string& subject) {
  const std::string text = launchFailureText(message, systemCode, subject);
  std::cerr << text << "\n";
  std::cerr.flush();
  if (!environmentFlag("TOVRIK_TEST_HIDDEN")) showMessageBox("Project Vantrel could not start", text, true);
  exitProcess(1);
}

void launchGame(const std::filesystem::path& gameFolder, const std::filesystem::path& gameExecutable) {
  // Resolved before the folder changes, so a relative path keeps meaning what the caller meant.
  std::error_code pathError;
  const std::filesystem::path program = std::filesystem::absolute(gameExecutable, pathError);
  std::error_code folderError;
  std::filesystem::current_path(gameFolder, folderError);
  if (folderError) failLaunch("The game's folder could not be opened: " + pathForMessage(gameFolder), systemCode(folderError),
             pathText(gameFolder.filename()));

  // The game shares the launcher's standard streams, so a script that started the launcher sees
  // the game's output too.
  ChildOptions options;
  options.program = pathError ? gameExecutable : program;
  options.workingFolder = gameFolder;
  options.endWithLauncher = false;  // the game is handed over to: it keeps running if the launcher is ended
  options.hideWindow = environmentFlag("TOVRIK_TEST_HIDDEN");
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ChildProcess game;
  std::string error;
  int startError = 0;
  if (!game.start(options, error, &startError)) {
    failLaunch("The game could not be started: " + pathForMessage(gameExecutable), startError,
               pathText(gameExecutable.filename()));
  }
  exitProcess(game.wait());
}

}  // namespace tovrik::launcher
