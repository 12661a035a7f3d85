// The parsed command line.
#pragma once

#include <filesystem>
#include <string>

namespace tovrik::launcher {

struct StartOptions {
  std::filesystem::path discImage;         // --rom FILE
  std::filesystem::path installFolder;     // --install-dir DIR or --data-dir DIR
  bool installFolderGiven = false;         // one of those options was given
  bool skipVerify = false;                 // --skip-verify
  bool extractOnly = false;                // --extract-only
  std::filesystem::path converterProgram;  // --dolphin-tool PATH
  std::filesystem::path movedFrom;         // --moved-from DIR
  std::string onlineValue;                 // --online VALUE, as the game's TOVRIK_NET value
  std::filesystem::path coopSaveFolder;    // --coop-save FOLDER
  bool play = false;                       // --play
};

}  // namespace tovrik::launcher
