// HubWindow's private implementation, shared by the files that draw the hub (hub_window.cpp,
// hub_home.cpp) and its install screens (install_screens.cpp). Private to src/ui.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disc/disc_search.h"
#include "imgui.h"
#include "ui/hub_state.h"
#include "ui/hub_window.h"
#include "ui/question_box.h"
#include "ui/scripted_answers.h"
#include "ui/window_shell.h"

namespace tovrik::launcher {

// What is drawn over the hub.
enum class Screen { Hub = 0, InstallForm = 1, Progress = 2, Question = 3 };

struct HubWindow::Impl final : ShellContent {
  // The shell is declared first so that it is destroyed last: the hub's textures go while the
  // GL context still exists.
  WindowShell shell;
  HubWindow* owner = nullptr;
  HubConfig config;
  HubResult result;
  std::unique_ptr<HubState> hubState;
  Screen screen = Screen::Hub;
  std::string snapshotScreen;  // CORVEL_LAUNCHER_SNAPSHOT_SCREEN when a snapshot is taken
  bool whatsNewShown = false;  // the "whatsnew" snapshot opened the box
  bool updatePressPending = false;
  // The install form or a question box just opened: its default button takes the focus.
  bool boxFocusPending = false;

  // install form
  std::string discImage;
  std::string installFolder;
  std::string formError;
  int formAction = 0;  // 0 none, 1 browse disc, 2 browse folder, 3 install, 4 cancel
  std::shared_ptr<DiscSearch> discSearch;
  bool searchApplied = false;
  std::string foundIn;
  bool autoInstall = false;

  // progress
  int progressPercent = 101;
  std::string progressStage;
  std::string progressDetail;
  std::string note;

  // question box
  std::string questionTitle;
  std::string questionText;
  std::string questionFirst;
  std::string questionSecond;
  bool questionError = false;
  std::vector<ChoiceItem>* questionChoices = nullptr;
  int questionAnswer = -1;
  ScriptedAnswers scriptedAnswers{ScriptedAnswers::fromEnvironment()};

  // the install flow's outcome
  bool returnToHub = false;
  bool playRequested = false;
  bool updateRequested = false;

  void scaleChanged(float scale, const Fonts& fonts) override;
  void drawFrame(const FrameInfo& frame) override;
  bool allowClose() override;
  bool snapshotPending() override;
  bool holdSnapshot() override;

  // The hub itself (hub_window.cpp, hub_home.cpp).
  void drawHub(const FrameInfo& frame, bool interactive);
  // The in-window file chooser over everything else, while it is open.
  void drawChooser(const FrameInfo& frame);
  void drawTabRow(float width, float top, int tabStep);
  void drawHomeCard(const FrameInfo& frame, float top);
  void drawReleaseNotice(const FrameInfo& frame);
  void drawSupportLink(const FrameInfo& frame);
  void drawInstallLocation(const FrameInfo& frame);
  void drawToast(const FrameInfo& frame);
  void drawWhatsNew(const FrameInfo& frame);
  void openWhatsNew();
  void requestAction(HubAction action);

  // The install screens (install_screens.cpp).
  void drawInstallForm(const FrameInfo& frame);
  void drawProgress(const FrameInfo& frame);
  void drawQuestion(const FrameInfo& frame);
  // Makes the item drawn last the open box's default: focused when the box has just opened.
  void takeBoxFocus();
  void startDiscSearch();
  void stopDiscSearch();
};

// Draws release notes and other short texts in the current ImGui window (hub_home.cpp).
void drawNotes(const HubState& hub, const std::string& text);

}  // namespace tovrik::launcher
