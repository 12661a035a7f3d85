// The Settings tab's state and the rules it follows that need no window: which rows offer a list,
// the page buttons' height, the two-press "Reset all", the status bar's text and the commands the
// pack and model controls send. drawSettingsTab (hub_tabs.h) draws the tab. Private to src/ui;
// nothing here includes SDL or ImGui.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/game_settings.h"
#include "settings/settings_client.h"

namespace tovrik::launcher {

// The page a snapshot screen asks for, applied once the model has arrived.
enum class SettingsPreset { None, TexturePacks, Launcher };

struct SettingsTabState {
  int page = 0;              // 0..n-1 the game's groups, n Texture Packs, n+1 HD Models, n+2 Launcher
  float resetConfirm = 0;    // seconds left to confirm "Reset all"; 0 when not armed
  std::string launcherNote;  // why the update-check switch could not be saved
  SettingsPreset preset = SettingsPreset::None;
};

inline constexpr float kResetConfirmSeconds = 3.0f;

// A row offered as a list of options: enabled, not an action, picker 0, a current option and at
// least one option.
bool rowOffersList(const SettingsRow& row);

// A row changed only inside the game: enabled, and an action or a picker of the game's own.
bool rowOnlyInGame(const SettingsRow& row);

// The height of one page button: the space shared by `count` buttons, between 44 and 50.
float pageButtonHeight(float available, int count);

// Applies a pending snapshot preset (once) and holds the page to 0..groups+2.
void settlePage(SettingsTabState& tab, int groups);

// Counts the confirmation time down by dt, not below 0.
void tickResetConfirm(SettingsTabState& tab, float dt);

// "Reset all" pressed: armed, it queues "--settings-reset" and disarms; otherwise it arms for
// three seconds. True when the command was queued.
bool pressResetAll(SettingsTabState& tab, std::optional<GameCommand>& pending);

// The commands of the settings, pack and model controls, as queued for the game.
void queueSettingsSet(std::optional<GameCommand>& pending, int group, int row, int option);
void queuePackActivation(std::optional<GameCommand>& pending, const std::string& name);
void queuePackInstall(std::optional<GameCommand>& pending, const std::string& zipPath);
void queueModelEnable(std::optional<GameCommand>& pending, const HdModel& model);  // flips its state
void queueModelInstall(std::optional<GameCommand>& pending, int row, const std::string& zipPath);

// The status bar's line, in order: the hovered row's help, the running command's status, the
// client's error, the game's message. Empty when there is nothing to say.
struct StatusLine {
  std::string text;
  bool isError = false;
};
StatusLine settingsStatusLine(const std::string& hoveredHelp, bool busy, const SettingsClient& client);

}  // namespace tovrik::launcher
