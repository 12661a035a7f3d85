// Index: the tab's steps · drawing the tab

#include "ui/move_install_tab.h"

#include <algorithm>
#include <cstdio>

#include "common/text.h"
#include "manage/folder_rules.h"
#include "platform/self.h"
#include "platform/shell.h"
#include "steam/add_to_steam.h"
#include "ui/hub_state.h"
#include "ui/hub_tabs.h"
#include "ui/hub_widgets.h"
#include "ui/style.h"

namespace tovrik::launcher {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// The tab's steps

void chooseMoveFolder(MoveTabState& tab, const fs::path& installFolder, const std::string& chosen) {
  // An empty choice, as from a cancelled picker, keeps the earlier target and message.
  if (chosen.empty()) return;
  tab.moveMessage.clear();
  fs::path target;
  std::string targetText;
  // Either check may write its refusal into moveMessage; on refusal the target is cleared, so Move
  // stays unavailable until a folder passes.
  if (resolveMoveTarget(installFolder, pathFromText(chosen), target, tab.moveMessage) &&
      exactPathText(target, targetText, tab.moveMessage)) {
    tab.moveTo = targetText;
  } else {
    tab.moveTo.clear();
  }
}

// Does nothing without a target or while a copy runs; when checkInstallMovable refuses, its reason
// stays in moveMessage and no job starts.
void pressMove(MoveTabState& tab, const fs::path& installFolder) {
  if (tab.moveTo.empty() || tab.copying()) return;
  tab.moveMessage.clear();
  if (!checkInstallMovable(installFolder, tab.moveMessage)) return;
  // The tab shows a copy running for as long as moveJob holds the started job.
  tab.moveJob = startMoveInstall(installFolder, pathFromText(tab.moveTo));
}

// Runs at most once for each pending scripted move, and never while a job exists.
void runMoveTestPress(MoveTabState& tab, const fs::path& installFolder) {
  if (!tab.testPending || tab.moveJob) return;
  tab.testPending = false;
  tab.moveMessage.clear();
  tab.moveTo = pathText(moveTestDestination(installFolder, tab.moveMessage));
  // An empty destination leaves moveByTest false and the reason from moveTestDestination in
  // moveMessage, and no move starts.
  tab.moveByTest = !tab.moveTo.empty();
  if (tab.moveByTest) pressMove(tab, installFolder);
}

// Polls the job's shared atomic state; a job that is still running leaves the tab as it is.
void followMoveJob(MoveTabState& tab, const fs::path& installFolder, const std::string& launcherFileName) {
  if (!tab.moveJob) return;
  const std::int32_t state = tab.moveJob->state.load();
  if (state == MoveJob::Failed) {
    tab.moveMessage = tab.moveJob->errorText();
    if (tab.moveByTest) {
      // A scripted move ends the run with the failure, as a finished one ends it with code 5.
      std::printf("move: failed: %s\n", tab.moveMessage.c_str());
      std::fflush(stdout);
      exitProcess(1);
    }
    // Dropping the failed job ends the copying state, so Move and Browse can be used again.
    tab.moveJob.reset();
    tab.moveByTest = false;
  } else if (state == MoveJob::Done) {
    // Steam's entry follows only a move that is done; before the hand-over, which ends this run.
    moveSteamEntry(installFolder, pathFromText(tab.moveTo));
    std::string message;
    finishMoveInstall(*tab.moveJob, installFolder, pathFromText(tab.moveTo), launcherFileName, tab.moveByTest,
                      message);
    // Still here: the new launcher could not be started.
    tab.moveJob.reset();
    tab.moveByTest = false;
    tab.moveMessage = message;
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing the tab

namespace {

// A label and its path field, `height` units tall and `width` wide, below the label.
void pathField(const HubState& hub, ImVec2 origin, float width, float height, const char* label,
               const std::string& path, const char* emptyText) {
  // The field's box starts 28 units below the label; its text sits vertically centred for the
  // 19-unit font and is fitted to the width less 28, a margin of 14 on each side.
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddText(hub.fonts.body, hub.fonts.size(20), origin, palette::withAlpha(palette::quiet, 1), label);
  const ImVec2 min(origin.x, origin.y + 28), max(origin.x + width, origin.y + 28 + height);
  list->AddRectFilled(min, max, rgba(4, 22, 8, 235), 14);
  list->AddRect(min, max, palette::withAlpha(palette::orange, 1), 14, 0, 2);
  const ImVec2 textAt(min.x + 14, min.y + (height - 19) / 2);
  if (path.empty()) {
    list->AddText(hub.fonts.body, hub.fonts.size(19), textAt, palette::withAlpha(palette::quiet, 1), emptyText);
  } else {
    const std::string shown = fitText(hub.fonts.body, hub.fonts.size(19), path, width - 28);
    list->AddText(hub.fonts.body, hub.fonts.size(19), textAt, palette::withAlpha(palette::cream, 1), shown.c_str());
  }
}

}  // namespace

// Runs any pending scripted move before drawing, so the same frame already shows it as copying.
void drawMoveInstallTab(HubState& hub, ImVec2 display, float top) {
  MoveTabState& tab = hub.move;
  const fs::path installFolder = pathFromText(hub.config->launcherFolder);
  runMoveTestPress(tab, installFolder);
  const bool copying = tab.copying();

  ImDrawList* list = ImGui::GetWindowDrawList();
  // The panel is at most 760 wide with at least 40 on each side, e.g. a 1280-wide display gives
  // 760 starting at x 260.
  const float pw = std::min(display.x - 80, 760.0f);
  const float x = (display.x - pw) / 2, y = top + 30;
  const ImU32 orange = palette::withAlpha(palette::orange, 1);
  list->AddRectFilled(ImVec2(x, y), ImVec2(x + pw, y + 380), rgba(8, 32, 12, 215), 20);
  list->AddRect(ImVec2(x, y), ImVec2(x + pw, y + 380), orange, 20, 0, 2.5f);
  const float x0 = x + 30, fw = pw - 60;

  list->AddText(hub.fonts.heading, hub.fonts.size(30), ImVec2(x0, y + 22), orange, "Move Install");
  list->AddText(hub.fonts.small, hub.fonts.size(16), ImVec2(x0, y + 68), palette::withAlpha(palette::quiet, 1),
                "Your saves, settings and texture packs move with the game.");

  pathField(hub, ImVec2(x0, y + 102), fw, 42, "Current folder", hub.config->launcherFolder, "");
  // Narrower by 132 to leave room for the 120-wide Browse button and a 12-unit gap.
  pathField(hub, ImVec2(x0, y + 190), fw - 132, 44, "New folder", tab.moveTo, "No folder chosen");

  ImGui::PushID("move");
  ImGui::SetCursorScreenPos(ImVec2(x0 + fw - 120, y + 218));
  // Given `copying` as its last argument, as Move below is given an empty target; the chooser's
  // answer goes to chooseMoveFolder, which ignores an empty one.
  if (pillButton(hub, "Browse", ImVec2(120, 44), false, copying)) {
    browseFor(hub, chooserQuestion(ChooserQuestion::Kind::Folder, "Choose the new install folder", "", "a folder"),
              [] { return chosenPathText(pickFolder("Choose the install folder")); },
              [&tab, installFolder](const std::string& chosen) { chooseMoveFolder(tab, installFolder, chosen); });
  }

  if (copying) {
    // E.g. with a panel of 760, fw is 700 and the bar 510, so progress 0.5 fills 255 units; at
    // least 30 are filled so the rounded bar still shows at the start.
    const float progress = tab.moveJob->progress.load();
    const float barWidth = fw - 190;
    list->AddRectFilled(ImVec2(x0, y + 290), ImVec2(x0 + barWidth, y + 320), rgba(4, 22, 8, 235), 15);
    list->AddRectFilled(ImVec2(x0 + 3, y + 293), ImVec2(x0 + std::max(progress * barWidth, 30.0f) - 3, y + 317),
                        orange, 12);
    list->AddRect(ImVec2(x0, y + 290), ImVec2(x0 + barWidth, y + 320), orange, 15);
    ImGui::SetCursorScreenPos(ImVec2(x0 + fw - 170, y + 286));
    // A "Moving..." button stands where Move would be, so it cannot start a second job.
    pillButton(hub, "Moving...", ImVec2(170, 44), true, true);
  } else {
    if (!tab.moveMessage.empty()) {
      // Wrapped to fw - 200 so the message ends before the Move button, which starts at fw - 170.
      drawWrappedText(list, hub.fonts.small, hub.fonts.size(16), ImVec2(x0, y + 296),
                      ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.55f, 0.4f, 1.0f)), tab.moveMessage, fw - 200);
    }
    ImGui::SetCursorScreenPos(ImVec2(x0 + fw - 170, y + 286));
    if (pillButton(hub, "Move", ImVec2(170, 44), true, tab.moveTo.empty())) pressMove(tab, installFolder);
  }
  ImGui::PopID();
}

}  // namespace tovrik::launcher
