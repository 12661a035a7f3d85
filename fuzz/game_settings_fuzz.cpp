// The game's settings answer (the last line starting with '{' among its log lines): read into the
// model, or refused with a reason and the model left as it was.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "settings/game_settings.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GameSettings settings;
  settings.message = "before";
  std::string error;
  if (readGameSettings(tovrik::fuzz::textOf(data, size), settings, error)) {
    for (const SettingsGroup& group : settings.groups) {
      for (const SettingsRow& row : group.rows) {
        require(row.current >= -1, "a current option below -1");
      }
    }
  } else {
    require(!error.empty(), "a refused answer came without a reason");
    require(settings.message == "before" && settings.groups.empty(), "a refused answer changed the model");
  }
  return 0;
}
