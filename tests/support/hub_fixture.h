// The fixture of end-to-end tests of the launcher's window (the hub, and window-preview's), run
// under the test's display (xvfb-run with Mesa's software renderer): each test has its own folder
// (`temp`) with an isolated home (temp / "home"), an installation of the sample disc when it asks
// for one, and the snapshots its runs take.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/build_settings.h"
#include "support/http_server.h"
#include "support/installed_package.h"
#include "support/run_program.h"
#include "support/snapshot.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::testing {

// Makes `server` answer the release check at /latest.json with release 0.3.1, newer than this
// build; returns the address to point the hub's check at (CORVEL_LAUNCHER_TEST_UPDATE_URL).
inline std::string serveNewerRelease(LocalHttpServer& server) {
  HttpReply reply;
  reply.status = 200;
  reply.body = std::string("{\"version\":\"0.3.1\",\"url\":\"") + launcher::build::website +
               "/releases/0.3.1\",\"date\":\"2024-06-01\",\"packages\":{\"win64\":{\"file\":\"v.zip\",\"sha256\":\"" +
               std::string(64, 'c') + "\"}},\"notes\":[\"Faster installs.\"]}";
  server.setReply("/latest.json", reply);
  return server.url("/latest.json");
}

class HubTest : public ::testing::Test {
 protected:
  TempFolder temp;
  // Hooks every run gets unless it sets them itself.
  Environment defaultHooks;
  // The last snapshot run.
  RunResult lastRun;

  // A test without a display fails rather than skips (see missingWindowDisplay).
  void SetUp() override {
    if (const std::string why = missingWindowDisplay(); !why.empty()) FAIL() << why;
    std::filesystem::create_directories(temp / "home");
  }

  // Runs a program that opens the launcher's window, in the test's folder with its home.
  RunResult launch(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const Environment& hooks, bool withDisplay = true) {
    Environment all = hooks;
    for (const auto& [name, value] : defaultHooks) all.emplace(name, value);
    return runWindowProgram(program, arguments, temp / "home", temp.path(), all, withDisplay);
  }

  // A sample disc written as temp / name with the options, its path in the system's own separators
  // (as the launcher prints the paths it finds).
  std::filesystem::path sampleDisc(const std::string& name, const std::vector<std::string>& options = {}) {
    return makeSampleDisc((temp / name).make_preferred(), options);
  }

  // An installation made by the package's launcher from the sample disc, in temp / "installed";
  // the disc lies beside it as temp / "disc.iso", in the folder above the launcher where the hub's
  // disc search looks. Returns the folder.
  std::filesystem::path installedFolder() {
    EXPECT_TRUE(copyInstallation(temp / "installed", temp / "disc.iso"));
    return temp / "installed";
  }

  // The same; returns its launcher.
  std::filesystem::path installed() { return installedFolder() / "corvel-launcher.exe"; }

  // A snapshot run of `program` with the hooks: the frame is written to temp / (name + ".ppm"), and
  // also copied into the folder VANTREL_KEEP_SNAPSHOTS names, when set, as `keptName` (by default
  // the file's own name). The run is kept in `lastRun`, its standard output also in `out`.
  Picture takeSnapshot(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const std::string& name, Environment hooks, std::string* out = nullptr,
                       const std::string& keptName = "") {
    const std::filesystem::path path = temp / (name + ".ppm");
    hooks["CORVEL_LAUNCHER_SNAPSHOT"] = path.string();
    lastRun = launch(program, arguments, hooks);
    if (out != nullptr) *out = lastRun.out;
    Picture picture = snapshotOfRun(lastRun, path);
    if (const char* keep = std::getenv("VANTREL_KEEP_SNAPSHOTS")) {
      std::filesystem::copy_file(path, std::filesystem::path(keep) / (keptName.empty() ? path.filename().string() : keptName),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return picture;
  }
};

}  // namespace tovrik::testing
