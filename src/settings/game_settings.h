// The model of the game's settings, packs and models, built from one answer of the game
// executable. The game prints its whole settings description as one JSON line on every command;
// the launcher keeps no knowledge of its own about what the settings mean.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

struct SettingsRow {
  int32_t row = 0;      // id within the group, sent back in commands
  std::string label;
  std::string help;     // shown while the pointer is over the row
  std::string section;  // when not empty, a heading drawn above this row
  std::string value;    // the current value as the game words it
  bool enabled = true;
  bool action = false;  // something the game does rather than a value
  int32_t picker = 0;   // 0: a plain list of options; other values: editors only the game offers
  int32_t current = -1;  // index of the current option, -1 when none
  std::vector<std::string> options;
};

struct SettingsGroup {
  int32_t id = 0;  // sent back in commands
  std::string name;
  std::vector<SettingsRow> rows;
};

struct HdModel {
  int32_t row = 0;
  std::string name;
  bool installed = false;
  bool enabled = true;
};

struct GameSettings {
  std::vector<SettingsGroup> groups;
  std::vector<std::string> installedPacks;
  std::string activePack;  // empty: the game's own textures
  std::vector<HdModel> models;
  std::string message;  // what the game wants shown after a command
  bool messageIsError = false;
};

// Reads the game's whole output: the last line that starts with '{' is the answer, other lines
// are the game's log. True with `settings` filled; otherwise false with `error` set to the reason
// (a lower-case phrase that callers wrap in a sentence of their own); `settings` is then left
// as it was.
bool readGameSettings(std::string_view output, GameSettings& settings, std::string& error);

}  // namespace tovrik::launcher
