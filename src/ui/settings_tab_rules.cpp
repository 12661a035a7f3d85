/*
 * Implements the Settings tab's windowless rules: which rows get a list, the page buttons' height,
 * where the page lands, the two-press "Reset all", the commands the controls send and the status
 * bar's text. The tab's state is changed only by settlePage, tickResetConfirm and pressResetAll.
 * tickResetConfirm runs down the window that pressResetAll opens. Every command goes through
 * queueGameCommand into the one pending slot the caller passes in.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "ui/settings_tab.h"

namespace tovrik::launcher {

bool rowOffersList(const SettingsRow& row) {
  return row.enabled && !row.action && row.picker == 0 && row.current >= 0 && !row.options.empty();
}

bool rowOnlyInGame(const SettingsRow& row) { return row.enabled && (row.action || row.picker != 0); }

// A count of 0 or less gives 50 and never divides. Otherwise the share is clamped: 300 over 5
// buttons is 60, which becomes 50; 200 over 5 is 40, which becomes 44.
float pageButtonHeight(float available, int count) {
  if (count <= 0) return 50;
  return std::min(std::max(available / static_cast<float>(count), 44.0f), 50.0f);
}

// The preset is applied before the clamp and then cleared, so it moves the page only once. With 4
// groups, TexturePacks gives page 4, Launcher gives page 6, and any page is held to 0..6.
void settlePage(SettingsTabState& tab, int groups) {
  if (tab.preset == SettingsPreset::TexturePacks) tab.page = groups;
  if (tab.preset == SettingsPreset::Launcher) tab.page = groups + 2;
  tab.preset = SettingsPreset::None;
  tab.page = std::clamp(tab.page, 0, groups + 2);
}

// Stopping at 0 matters: pressResetAll treats any value above 0 as armed.
void tickResetConfirm(SettingsTabState& tab, float dt) { tab.resetConfirm = std::max(tab.resetConfirm - dt, 0.0f); }

bool pressResetAll(SettingsTabState& tab, std::optional<GameCommand>& pending) {
  // With 3 seconds armed and 1.2 seconds ticked, 1.8 is left, so a second press now queues the
  // reset.
  if (tab.resetConfirm > 0) {
    tab.resetConfirm = 0;
    queueGameCommand(pending, {"--settings-reset"}, "Saving...");
    return true;
  }
  tab.resetConfirm = kResetConfirmSeconds;
  return false;
}

void queueSettingsSet(std::optional<GameCommand>& pending, int group, int row, int option) {
  queueGameCommand(pending, {"--settings-set", std::to_string(group), std::to_string(row), std::to_string(option)},
                   "Saving...");
}

void queuePackActivation(std::optional<GameCommand>& pending, const std::string& name) {
  queueGameCommand(pending, {"--texpack-activate", name}, "Saving...");
}

void queuePackInstall(std::optional<GameCommand>& pending, const std::string& zipPath) {
  queueGameCommand(pending, {"--texpack-install", zipPath}, "Installing the pack...");
}

void queueModelEnable(std::optional<GameCommand>& pending, const HdModel& model) {
  // Sends the opposite of the model's current state: an enabled model sends "0".
  queueGameCommand(pending, {"--hdmodel-enable", std::to_string(model.row), model.enabled ? "0" : "1"}, "Saving...");
}

void queueModelInstall(std::optional<GameCommand>& pending, int row, const std::string& zipPath) {
  queueGameCommand(pending, {"--hdmodel-install", std::to_string(row), zipPath}, "Converting the model...");
}

StatusLine settingsStatusLine(const std::string& hoveredHelp, bool busy, const SettingsClient& client) {
  // While busy, the client's status wins over an error or message, even when that status is empty.
  // Only the client's error is always flagged; the game's message carries its own flag.
  if (!hoveredHelp.empty()) return {hoveredHelp, false};
  if (busy) return {client.status, false};
  if (!client.error.empty()) return {client.error, true};
  if (!client.settings.message.empty()) return {client.settings.message, client.settings.messageIsError};
  return {};
}

}  // namespace tovrik::launcher
