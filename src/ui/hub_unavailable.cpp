// This build has no hub window yet: opening it fails, and the run modes fall back to the
// installer as they do for any window that cannot open.
#include "ui/hub.h"

#include "common/status.h"

namespace tovrik::launcher {

std::unique_ptr<Hub> openHubWindow(const HubConfig& /*config*/, std::string& error) {
  fail(error, "this build has no launcher window");
  return nullptr;
}

}  // namespace tovrik::launcher
