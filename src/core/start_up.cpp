#include "core/start_up.h"

namespace tovrik::launcher {

int runStartUp(const StartOptions& /*options*/, const std::filesystem::path& /*launcherFolder*/,
               int /*argumentCount*/) {
  // The run modes (play, hub, install flow) are decided here once their subsystems exist.
  return 0;
}

}  // namespace tovrik::launcher
