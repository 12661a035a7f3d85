// The standalone installer window the install flow opens when it has no hub to report to.
#pragma once

#include <memory>
#include <string>

#include "ui/installer_ui.h"

namespace tovrik::launcher {

// Opens the window, or returns null with `error` saying why.
std::unique_ptr<InstallerUi> openInstallerWindow(std::string& error);

}  // namespace tovrik::launcher
