// This build has no standalone installer window yet: opening it fails, and the install flow says
// so and ends.
#include "ui/installer_window.h"

#include "common/status.h"

namespace tovrik::launcher {

std::unique_ptr<InstallerUi> openInstallerWindow(std::string& error) {
  fail(error, "this build has no installer window");
  return nullptr;
}

}  // namespace tovrik::launcher
