// The Move Install tab's state and the steps its buttons and the running job take. The steps
// touch no window (they are exercised without one); drawMoveInstallTab (hub_tabs.h) draws the tab
// and calls them. Private to src/ui.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "manage/move_install.h"

namespace tovrik::launcher {

struct MoveTabState {
  std::string moveTo;       // the chosen new folder (UTF-8), empty when none
  std::string moveMessage;  // the error or result shown under the fields
  bool testPending = false; // the "move" test press: CORVEL_LAUNCHER_TEST_MOVE_TO not used yet
  bool moveByTest = false;  // the running move was started by the test press
  std::shared_ptr<MoveJob> moveJob;  // the running or finished job; null when none

  // While a copy runs the hub neither closes nor carries out actions.
  bool copying() const { return moveJob && moveJob->state.load() == MoveJob::Running; }
};

// What Browse returned. An empty choice (the dialog was cancelled) changes nothing: the folder
// rule would take it for the current folder. Otherwise the message is cleared and the choice goes
// through the move-target rule: accepted, moveTo is the folder the rule gives; refused, moveTo is
// cleared and the rule's message is shown.
void chooseMoveFolder(MoveTabState& tab, const std::filesystem::path& installFolder, const std::string& chosen);

// "Move" pressed: refuses an install folder holding entries that aren't the installation's own
// (the message names them), else starts the job. Nothing happens without a chosen folder or while
// a job runs.
void pressMove(MoveTabState& tab, const std::filesystem::path& installFolder);

// The test press, once: the destination from CORVEL_LAUNCHER_TEST_MOVE_TO through the folder rule
// (its "move: to" line printed), then "Move" pressed when the rule accepted it.
void runMoveTestPress(MoveTabState& tab, const std::filesystem::path& installFolder);

// Called each frame: a failed job leaves its error text as the message; a finished one hands over
// to the launcher of the new folder (under the test press: prints and ends with exit code 5), and
// when that cannot be started the job is dropped and the message says where the install now is.
void followMoveJob(MoveTabState& tab, const std::filesystem::path& installFolder, const std::string& launcherFileName);

}  // namespace tovrik::launcher
