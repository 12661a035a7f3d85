// Opening the hub window for the run modes.
#pragma once

#include <memory>
#include <string>

#include "ui/hub_types.h"
#include "ui/installer_ui.h"

namespace tovrik::launcher {

// An open hub: the flows' view of it plus the run loop.
class Hub : public HubInterface {
 public:
  // Draws frames until the user chooses an action.
  virtual HubResult runUntilAction() = 0;
};

// Opens the hub window; on failure returns null with `error` saying why.
std::unique_ptr<Hub> openHubWindow(const HubConfig& config, std::string& error);

}  // namespace tovrik::launcher
