// Starting the installed game and stepping aside: the launcher waits for it and ends with the
// game's exit code.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tovrik::launcher {

// Sets one variable in the launcher's environment, which the game inherits.
void setProcessEnv(const std::string& name, const std::string& value);

// Sets each pair in order (a later pair of the same name wins).
void setProcessEnv(const std::vector<std::pair<std::string, std::string>>& variables);

// Starts the game in its folder without arguments, waits for it and ends the launcher with its
// exit code; ends with 1 after reporting a start that failed.
[[noreturn]] void launchGame(const std::filesystem::path& gameFolder, const std::filesystem::path& gameExecutable);

// The text of a failed start: the message, the system's reason and the antivirus hint. `subject`
// (the program's file name) takes the place of the name a system message leaves open.
std::string launchFailureText(const std::string& message, int systemCode, const std::string& subject = {});

// Reports a failed start (standard error, and a message box unless in test mode) and ends with 1.
[[noreturn]] void failLaunch(const std::string& message, int systemCode, const std::string& subject = {});

}  // namespace tovrik::launcher
