// The launcher's main window (the hub): opened with a HubConfig, then run until the user chooses
// an action, which the start-up code carries out before running the hub again.
//
//   HubWindow hub;
//   std::string error;
//   if (!hub.open(config, error)) { /* "Could not open the launcher window (" + error + ")..." */ }
//   HubResult result = hub.runUntilAction();
//
// No SDL, ImGui or GL here: the window and its state live in the private HubWindow::Impl.
#pragma once

#include <memory>
#include <string>

#include "ui/hub_types.h"

namespace tovrik::launcher {

class HubWindow {
 public:
  HubWindow();
  // Deletes the hub's textures, then closes ImGui, the GL context and the window; background
  // work still running is not waited for.
  ~HubWindow();
  HubWindow(const HubWindow&) = delete;
  HubWindow& operator=(const HubWindow&) = delete;

  // Opens the window and loads the hub's pictures. False, with the reason (SDL's error text),
  // when the window cannot be opened; the object can then only be destroyed.
  bool open(const HubConfig& config, std::string& error);

  // Draws frames until the user chooses an action; Quit when the window is closed.
  HubResult runUntilAction();

  // Draws `count` frames without waiting for an action (stops early when the window closes):
  // for previews and measurements.
  void runFrames(int count);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovrik::launcher
