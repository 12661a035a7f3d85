// The install flow: from a disc image and an install folder to a playable installation, for the
// window front ends (through InstallerUi), the command line and the text installer.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/start_options.h"
#include "ui/hub.h"
#include "ui/installer_ui.h"

namespace tovrik::launcher {

struct InstallFlowServices {
  // Opens the standalone installer window, or returns null with a reason.
  std::function<std::unique_ptr<InstallerUi>(std::string&)> openInstallerWindow;
  // The update flow, run when the user chose Update on the hub's install form.
  std::function<int(HubInterface&, const std::filesystem::path&, bool)> runUpdate;

  static InstallFlowServices standard();
};

// Runs the flow and returns the exit code (0 or 1), unless it ends the process by starting the
// game or another launcher. `ui` is the window to report to (or null); `hub` is the same object
// when that window is the hub.
int runInstallFlow(const StartOptions& options, const std::filesystem::path& launcherFolder,
                   std::unique_ptr<InstallerUi> ui, HubInterface* hub, bool playNow, bool runningFromInstall,
                   const InstallFlowServices& services = InstallFlowServices::standard());

// The run modes' form: the hub, when there is one, is the interface.
int runInstallFlow(const StartOptions& options, const std::filesystem::path& launcherFolder, std::unique_ptr<Hub> hub,
                   bool playNow, bool runningFromInstall);

// Reports a failure: through the window (true: the user wants the setup again), or on standard
// error as "Installation error: ..." (false).
bool reportInstallError(InstallerUi* ui, const std::string& message);

// Writes the question, reads one line from standard input and returns it trimmed; end of input
// gives the empty text.
std::string promptLine(const std::string& question);

// The text installer's first line. In English like the rest of the launcher; on Windows the text
// installer serves only a disc image typed after the file dialog was closed, so there it names
// no Linux dialog program.
#ifdef _WIN32
inline constexpr const char* kTextInstallerHeading = "Text installer.";
#else
inline constexpr const char* kTextInstallerHeading = "Text installer (no Zenity or KDialog found).";
#endif

// The text installer's question for the disc image, after its first line.
std::filesystem::path promptDiscImage();

}  // namespace tovrik::launcher
