// The in-window file and folder chooser: a panel over the hub that a player with a game
// controller works without a mouse and without the system's dialog (a handheld has none that a
// controller can use). The logic is ChooserModel's (file_chooser_model.h); this draws it and turns
// presses into its actions. Private to src/ui.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "imgui.h"
#include "ui/file_chooser_model.h"

namespace tovrik::launcher {

struct HubState;

enum class ChooserOutcome { Open, Chosen, Cancelled };

struct FileChooser {
  std::optional<ChooserModel> model;  // none while the chooser is closed
  std::string typed;                  // the path field's text
  std::filesystem::path chosen;       // what the player chose, once drawFileChooser said Chosen
  unsigned shownGeneration = 0;       // the model's listing the focus was last moved for
  bool focusPending = false;          // the first entry takes the focus when it is next drawn

  bool isOpen() const { return model.has_value(); }
};

// Steam's game mode (a handheld's or Big Picture's full-screen interface): Steam sets SteamDeck,
// SteamGamepadUI or SteamTenfoot to 1 for what it starts, and gamescope names itself the desktop.
bool steamGameMode();

// Whether a Browse press gets this chooser rather than the system's dialog: when the press came
// from a game controller, in Steam's game mode, and where no dialog program is there. Mouse and
// keyboard players on a desktop keep the system's dialog.
bool windowChooserWanted(bool pressFromController);

// The question of a file dialog's pattern list ("*.zip *.ZIP corvel-launcher.exe": endings and
// whole names, compared in lower case); `patternsText` names them for messages ("a .zip file").
ChooserQuestion chooserQuestion(ChooserQuestion::Kind kind, std::string title, std::string_view dialogPatterns,
                                std::string patternsText);

// Browse pressed on a screen the hub draws every frame: the in-window chooser when
// windowChooserWanted (the hub draws it and hands the path to `chosen` once the player chooses;
// nothing when cancelled), else the system's dialog at once (its answer, empty when cancelled).
void browseFor(HubState& hub, ChooserQuestion question, const std::function<std::string()>& systemDialog,
               std::function<void(const std::string&)> chosen);

// A system dialog's clicks must not reach the window as clicks on whatever lies under them.
void discardDialogClicks();

// Opens the chooser on the question (its start folder, else the places list).
void openFileChooser(FileChooser& chooser, ChooserQuestion question, const std::filesystem::path& launcherFolder);

// Draws the open chooser over the whole display and acts on this frame's presses; `back` (Escape
// or B) cancels. Once it returns Chosen (the path in `chooser.chosen`) or Cancelled the chooser is
// closed; a closed chooser draws nothing and returns Cancelled.
ChooserOutcome drawFileChooser(const HubState& hub, FileChooser& chooser, ImVec2 display, bool back);

}  // namespace tovrik::launcher
