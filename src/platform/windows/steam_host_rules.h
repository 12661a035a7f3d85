// The Windows forms of the Steam host facts, with the registry places and the process name as
// parameters so that tests can check them against made-up registry values and programs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher::windows {

enum class RegistryRoot { CurrentUser, LocalMachine };

// A named value under a registry key (the key's path below its root, with backslashes).
struct RegistryPlace {
  RegistryRoot root = RegistryRoot::CurrentUser;
  std::string key;
  std::string value;
};

// Where Steam writes its folder, in the order to try.
std::vector<RegistryPlace> steamRegistryPlaces();

// The text of a string value (REG_SZ) that fits in 1040 bytes; nothing when the value is
// missing, of another type or longer.
std::optional<std::string> readRegistryText(const RegistryPlace& place);

// The folders the values at these places name, in order, every slash turned into a backslash;
// places without a readable value are skipped.
std::vector<std::filesystem::path> steamFolderCandidatesFrom(const std::vector<RegistryPlace>& places);

// Whether a process whose executable's file name is `executableName` (letter case aside) runs.
// True when the list of processes cannot be taken.
bool processRuns(std::string_view executableName);

}  // namespace tovrik::launcher::windows
