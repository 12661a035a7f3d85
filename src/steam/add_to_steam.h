// Add to Steam as the player meets it: the hub's button, which ends with one message in the
// question box, the sentence an install under SteamOS ends with, and Steam's entry following a
// Move Install. Steam's files themselves are steam_library's.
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

// After Move Install has moved the installation: Steam's entry of ours for the old launcher starts
// the new one. One "move: " line when there was such an entry (moved, or why not: then Add to
// Steam in the moved launcher moves it later). A test run without a made-up Steam leaves the real
// one alone.
void moveSteamEntry(const std::filesystem::path& oldInstallFolder, const std::filesystem::path& newInstallFolder);

}  // namespace tovrik::launcher
