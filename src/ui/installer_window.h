// The standalone installer window the install flow opens when it has no hub to report to: one SDL
// window drawn with SDL's 2-D renderer and the built-in pixel font (no OpenGL, no ImGui), with
// SDL's simple message boxes for errors and the completion message.
//
// Everything is drawn on a fixed canvas of 760 x 430 units (the renderer's logical size), so
// drawing and mouse positions are in canvas units whatever the window's pixel size. The window has
// no loop of its own: it handles its events and draws only inside the install flow's calls.
#pragma once

#include <memory>
#include <string>

#include "ui/installer_ui.h"
#include "ui/texture.h"

struct SDL_Window;

namespace tovrik::launcher {

inline constexpr int kInstallerCanvasWidth = 760;
inline constexpr int kInstallerCanvasHeight = 430;

class InstallerWindow : public InstallerUi {
 public:
  InstallerWindow();
  // Destroys the renderer and the window and shuts SDL's video subsystem down.
  ~InstallerWindow() override;
  InstallerWindow(const InstallerWindow&) = delete;
  InstallerWindow& operator=(const InstallerWindow&) = delete;

  // Opens the window at the display's scale (CORVEL_LAUNCHER_UI_SCALE and
  // CORVEL_LAUNCHER_TEST_DISPLAY apply as for the hub) and draws it once. False with SDL's error
  // text when the video subsystem, the window or both renderers cannot be made.
  bool open(std::string& error);

  bool chooseInstall(const PathPicker& pickDiscImage, const PathPicker& pickFolder, std::string& discImage,
                     std::string& installFolder) override;
  void progress(int percent, const std::string& detail, const std::string& stage) override;
  void showError(const std::string& message) override;
  bool askBackToSetup(const std::string& message) override;
  void showComplete(const std::string& installFolder, bool launcherOpensNext) override;
  void setNote(const std::string& text) override;

  // For tests and previews: the status line, the SDL window, and the current drawing read back
  // (RGBA at the window's pixel size).
  const std::string& statusText() const;
  SDL_Window* sdlWindow() const;
  bool capture(DecodedImage& image, std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The status line while installing: the stage, then " (p%)" for a percent of 100 or less or "..."
// otherwise, then ": " and the detail (when there is one) shortened to what is left of the line.
std::string installerProgressStatus(int percent, const std::string& detail, const std::string& stage);

// The text of the completion message box.
std::string installerCompletionMessage(const std::string& installFolder, const std::string& note,
                                       bool launcherOpensNext);

// Opens an InstallerWindow, or returns null with `error` saying why.
std::unique_ptr<InstallerUi> openInstallerWindow(std::string& error);

}  // namespace tovrik::launcher
