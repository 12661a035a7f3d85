// Add to Steam as the player meets it: the hub's button, which ends with one message in the
// question box, and the sentence an install under SteamOS ends with. Steam's files themselves are
// steam_library's.
//
// Steam's folder and whether it runs can be made up for tests: CORVEL_LAUNCHER_TEST_STEAM_DIR
// names the folder, and CORVEL_LAUNCHER_TEST_STEAM_RUNNING=1 means Steam runs.
#pragma once

#include <filesystem>
#include <string>

#include "steam/steam_library.h"
#include "ui/question_box.h"

namespace tovrik::launcher {

// The hub's Add to Steam button: the whole action, ending with one message in `box`, and one
// "Add to Steam: " line on standard output.
void addToSteamFromHub(QuestionBox& box, const std::filesystem::path& installFolder);

// At the end of an install under SteamOS: adds the launcher when it can and returns the sentence
// for the install's closing message; logs one "install: " line.
std::string addToSteamAtInstall(const std::filesystem::path& installFolder);

}  // namespace tovrik::launcher
