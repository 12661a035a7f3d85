#include "core/launcher_main.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "common/text.h"
#include "core/command_line.h"
#include "core/start_up.h"
#include "online/online_config.h"
#include "platform/environment.h"
#include "platform/self.h"
#include "platform/shell.h"
#include "platform/system_error.h"

namespace tovrik::launcher {

std::filesystem::path launcherExecutablePath() {
  for (const char* variable : {"CORVEL_EXECUTABLE_PATH", "TOVRIK_EXECUTABLE_PATH"}) {
    if (std::optional<std::filesystem::path> path = environmentPath(variable)) return *path;
  }
  return runningExecutablePath();
}

std::filesystem::path findLauncherFolder() {
  const std::filesystem::path folder = launcherExecutablePath().parent_path();
  if (!folder.empty()) return folder;
  // No path, or a bare file name (an override such as "corvel-launcher.exe"): the current folder.
  std::error_code error;
  return std::filesystem::current_path(error);
}

int launcherMain(int argc, char** argv) {
  ParsedCommandLine parsed = parseCommandLine(argc, argv, readOnlineOption, std::cout, std::cerr);
  if (parsed.finished) return parsed.exitCode;
  const std::filesystem::path launcherFolder = findLauncherFolder();
  // Every later step names files in this folder by text (the hub's paths, the game's start, Steam's
  // list, Move Install's restart): a folder whose name has no exact text is refused here, once.
  std::string folderText;
  std::string refusal;
  if (!exactPathText(launcherFolder, folderText, refusal)) {
    const std::string text = "The launcher can't run from its folder. " + refusal;
    std::cerr << text << "\n";
    std::cerr.flush();
    if (!environmentFlag("TOVRIK_TEST_HIDDEN")) showMessageBox("Project Vantrel", text, true);
    return 1;
  }
  return runStartUp(parsed.options, launcherFolder, argc);
}

int runWithLastResort(const std::function<int()>& body, std::ostream& errors) {
  try {
    return body();
  } catch (const std::exception& problem) {
    // A file-system exception's own text quotes its paths whole, however long they are.
    const auto* fileFailure = dynamic_cast<const std::filesystem::filesystem_error*>(&problem);
    const std::string text = std::string("The launcher ran into a problem and has to close:\n\n") +
                             (fileFailure ? fileSystemFailureText(*fileFailure) : std::string(problem.what()));
    errors << text << "\n";
    errors.flush();
    if (!environmentFlag("TOVRIK_TEST_HIDDEN")) showMessageBox("Project Vantrel", text, true);
    return 1;
  }
}

}  // namespace tovrik::launcher
