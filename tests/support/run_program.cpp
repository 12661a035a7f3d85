/*
 * Builds the requests and environments that test runs use and hands them to the system's
 * runProgramWithEnvironment. runProgram lays a request's changes over the test's own environment.
 * windowRunRequest lays window settings and cleared test hooks over isolatedEnvironment, and
 * runWindowProgram runs that request. The package and tools folders come from compile-time
 * definitions.
 */
#include "support/run_program.h"

#include "common/text.h"
#include "platform/environment.h"
#include "support/run_program_system.h"
#include "support/system.h"

namespace tovrik::testing {

RunResult runProgram(const RunRequest& request) {
  // A map holds each name once, so a later assignment to the same name overwrites the earlier one.
  std::map<std::string, std::string> environment;
  for (const auto& [name, value] : launcher::environmentVariables()) environment[name] = value;
  // The request's entries go on top: a value adds or replaces the variable, and no value removes
  // it. Removing an absent name does nothing; for example {"DISPLAY": none} drops an inherited
  // DISPLAY.
  for (const auto& [name, value] : request.environment) {
    if (value) environment[name] = *value;
    else environment.erase(name);
  }
  return runProgramWithEnvironment(request, environment);
}

// An empty path when the build defined no VANTREL_PACKAGE_DIR; toolsFolder does the same with
// VANTREL_TOOLS_DIR.
std::filesystem::path packageFolder() {
#ifdef VANTREL_PACKAGE_DIR
  return VANTREL_PACKAGE_DIR;
#else
  return {};
#endif
}

std::filesystem::path toolsFolder() {
#ifdef VANTREL_TOOLS_DIR
  return VANTREL_TOOLS_DIR;
#else
  return {};
#endif
}

RunResult runWindowProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& home, const std::filesystem::path& workingFolder,
                           const std::map<std::string, std::optional<std::string>>& hooks, bool withDisplay) {
  return runProgram(windowRunRequest(program, arguments, home, workingFolder, hooks, withDisplay));
}

RunRequest windowRunRequest(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& home, const std::filesystem::path& workingFolder,
                            const std::map<std::string, std::optional<std::string>>& hooks, bool withDisplay) {
  RunRequest request;
  request.program = program;
  request.arguments = arguments;
  // The isolated environment is the base, so DISPLAY stays removed unless withDisplay and the
  // test's own DISPLAY put it back on the next lines.
  request.environment = isolatedEnvironment(home);
  const std::optional<std::string> display = environmentVariable("DISPLAY");
  // Only a DISPLAY the test itself has is passed on; without one the child gets none, even with
  // withDisplay.
  if (withDisplay && display) request.environment["DISPLAY"] = *display;
  request.environment["LIBGL_ALWAYS_SOFTWARE"] = "1";
  // No value removes SDL_VIDEODRIVER, so an inherited driver choice does not reach the child.
  request.environment["SDL_VIDEODRIVER"] = std::nullopt;
  request.environment["CORVEL_OFFLINE"] = "1";
  // Every window test hook is removed first, so the child sees only the hooks this call passes.
  for (const char* name :
       {"CORVEL_LAUNCHER_UI_SCALE", "CORVEL_LAUNCHER_TEST_DISPLAY", "CORVEL_LAUNCHER_TEST_CLICK",
        "CORVEL_LAUNCHER_TEST_RESCALE", "CORVEL_LAUNCHER_TEST_PRESS", "CORVEL_LAUNCHER_SNAPSHOT",
        "CORVEL_LAUNCHER_SNAPSHOT_SIZE", "CORVEL_LAUNCHER_SNAPSHOT_SCREEN", "CORVEL_LAUNCHER_TEST_ANSWER",
        "CORVEL_LAUNCHER_TEST_BOXES", "CORVEL_LAUNCHER_TEST_UPDATE_URL", "CORVEL_LAUNCHER_TEST_DISC_ROOTS",
        "CORVEL_LAUNCHER_TEST_MOVE_TO", "CORVEL_LAUNCHER_TEST_PRESSES"}) {
    request.environment[name] = std::nullopt;
  }
  // Applied last, so a hook can override any earlier entry, DISPLAY and the isolated folders
  // included, and a hook with no value stays removed.
  for (const auto& [name, value] : hooks) request.environment[name] = value;
  request.workingFolder = workingFolder;
  request.timeoutSeconds = 120;
  return request;
}

// Set entries put HOME and the XDG folders below `home`; for example, home /t/h gives
// XDG_CACHE_HOME /t/h/.cache. Entries with no value remove the variable when runProgram merges
// this map.
std::map<std::string, std::optional<std::string>> isolatedEnvironment(const std::filesystem::path& home) {
  return {
      {"HOME", launcher::pathText(home)},
      {"XDG_CONFIG_HOME", launcher::pathText(home / ".config")},
      {"XDG_DATA_HOME", launcher::pathText(home / ".local" / "share")},
      {"XDG_CACHE_HOME", launcher::pathText(home / ".cache")},
      {"XDG_DESKTOP_DIR", std::nullopt},
      {"XDG_DOCUMENTS_DIR", std::nullopt},
      {"XDG_DOWNLOAD_DIR", std::nullopt},
      {"DISPLAY", std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"TOVRIK_TEST_HIDDEN", "1"},
      {"CORVEL_EXECUTABLE_PATH", std::nullopt},
      {"TOVRIK_EXECUTABLE_PATH", std::nullopt},
      {"CORVEL_GAME_DIR", std::nullopt},
      // Windows' per-user program data (install and cache folders) in the same place as Linux's.
      {"LOCALAPPDATA", launcher::pathText(home / ".local" / "share")},
  };
}

}  // namespace tovrik::testing
