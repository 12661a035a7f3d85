// The launcher's main window (the hub): opened with a HubConfig, then run until the user chooses
// an action, which the start-up code carries out before running the hub again. The install flow
// runs inside it (its form, progress and question screens are drawn over the hub).
//
//   HubWindow hub;
//   std::string error;
//   if (!hub.open(config, error)) { /* "Could not open the launcher window (" + error + ")..." */ }
//   HubResult result = hub.runUntilAction();
//
// No SDL, ImGui or GL here: the window and its state live in the private HubWindow::Impl.
//
// Test hooks read at open (besides the window shell's):
//   CORVEL_LAUNCHER_TEST_PRESS       "update", "kofi", "install", "addsteam", "move", or an online
//                                    press ("join:CODE", "reply:CODE", "coop-join:CODE", ...)
//   CORVEL_LAUNCHER_TEST_MOVE_TO     the Move Install destination of the "move" press
//   CORVEL_LAUNCHER_SNAPSHOT_SCREEN  what a snapshot shows: home, whatsnew, paths, paths-search,
//                                    progress, complete, shortcuts, move, move-progress, and the
//                                    Online tab's online, online-error, online-address,
//                                    online-address-shown, online-mine, online-vpn, online-room
//   CORVEL_LAUNCHER_TEST_ANSWER / CORVEL_LAUNCHER_TEST_BOXES: see ui/scripted_answers.h
#pragma once

#include <memory>
#include <string>

#include "ui/file_chooser_model.h"
#include "ui/hub.h"
#include "ui/hub_types.h"

namespace tovrik::launcher {

class HubWindow final : public Hub {
 public:
  HubWindow();
  // Deletes the hub's textures, then closes ImGui, the GL context and the window; background
  // work still running (release check, settings read, disc search) is not waited for.
  ~HubWindow() override;
  HubWindow(const HubWindow&) = delete;
  HubWindow& operator=(const HubWindow&) = delete;

  // Opens the window and does the hub's opening work (pictures, leftovers, release check,
  // settings read, test presses, snapshot screens). False, with the reason (SDL's error text),
  // when the window cannot be opened; the object can then only be destroyed.
  bool open(const HubConfig& config, std::string& error);

  // Draws frames until the user chooses an action; Quit when the window is closed.
  HubResult runUntilAction() override;

  // Draws `count` frames without waiting for an action (stops early when the window closes):
  // for previews and measurements.
  void runFrames(int count);

  // What the hub's buttons call: ends the current runUntilAction with `action`.
  void requestAction(HubAction action);

  // The install screens.
  bool chooseInstall(const PathPicker& pickDiscImage, const PathPicker& pickFolder, std::string& discImage,
                     std::string& installFolder) override;
  void progress(int percent, const std::string& detail, const std::string& stage) override;
  void showError(const std::string& message) override;
  bool askBackToSetup(const std::string& message) override;
  void showComplete(const std::string& installFolder, bool launcherOpensNext) override;
  void setNote(const std::string& text) override;

  // The question box.
  using HubInterface::ask;
  int ask(const std::string& title, const std::string& text, const std::string& firstButton,
          const std::string& secondButton, bool errorStyle, std::vector<ChoiceItem>* choices) override;

  bool playRequested() const override;
  bool updateRequested() const override;
  bool waitForRelease(int seconds, ReleaseInfo& release) override;

  // Files and folders: the in-window chooser when the press came from a game controller, in
  // Steam's game mode or without a dialog program; the system's dialog otherwise.
  std::string chooseFilePath(const std::string& title, const std::string& filterName, const std::string& patterns,
                             const std::string& patternsText) override;
  std::string chooseFolderPath(const std::string& title) override;

  struct Impl;

 private:
  void prepareSnapshotScreen();
  // Runs frames with the in-window chooser open until the player chooses or cancels.
  std::string runChooser(ChooserQuestion question);

  std::unique_ptr<Impl> impl_;
};

}  // namespace tovrik::launcher
