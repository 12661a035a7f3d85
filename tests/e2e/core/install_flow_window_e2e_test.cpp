// The install flow through its window interface, driven by a scripted hub in this process.
#include <gtest/gtest.h>

#include "core/install_flow.h"
#include "platform/shortcut_file.h"
#include "support/environment_guard.h"
#include "support/installed_package.h"
#include "support/run_program.h"
#include "support/scripted_hub.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using testing::EnvironmentGuard;
using testing::makeSampleDisc;
using testing::ScriptedHub;
using testing::TempFolder;
namespace fs = std::filesystem;

// `code` is filled by runWithHub; the log, percents and stages are copied in by RecordingHub when
// the flow destroys it.
struct FlowRun {
  int code = -1;
  std::vector<std::string> log;
  std::vector<int> percents;
  std::vector<std::string> stages;
};

// Ownership of the hub passes into the flow; `view` is a raw pointer to the same object, taken
// before release().
FlowRun runWithHub(std::unique_ptr<ScriptedHub> hub, bool extractOnly) {
  StartOptions options;
  options.extractOnly = extractOnly;
  ScriptedHub* view = hub.get();
  FlowRun run;
  ::testing::internal::CaptureStdout();
  // The flow destroys its interface before it returns; keep what it recorded first.
  InstallFlowServices services;
  // Only the exit code is stored in the returned FlowRun; callers read the recorded log from the
  // FlowRun they gave their RecordingHub.
  run.code = runInstallFlow(options, testing::packageFolder(), std::unique_ptr<InstallerUi>(hub.release()), view, false,
                            false, services);
  ::testing::internal::GetCapturedStdout();
  return run;
}

// A hub that copies out what it recorded when the flow destroys it.
class RecordingHub : public ScriptedHub {
 public:
  explicit RecordingHub(FlowRun& sink) : sink_(sink) {}
  // This runs inside runInstallFlow when it releases its interface, which is the last point at
  // which the hub's records can be read.
  ~RecordingHub() override {
    sink_.log = log;
    sink_.percents = percents;
    sink_.stages = stages;
  }

 private:
  FlowRun& sink_;
};

TEST(InstallFlowWithWindow, ReportsEveryStageAndCompletes) {
  TempFolder temp;
  // SteamOS and SteamDeck are cleared along with the test Steam folder, so the completion text
  // checked below does not depend on the host.
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_PRESS", "install"}, {"DISPLAY", std::nullopt},
                       {"WAYLAND_DISPLAY", std::nullopt}, {"CORVEL_LAUNCHER_TEST_STEAM_DIR", (temp / "steam").string()},
                       {"TOVRIK_TEST_STEAMOS", std::nullopt}, {"SteamOS", std::nullopt}, {"SteamDeck", std::nullopt}};
  const fs::path disc = makeSampleDisc(temp / "disc.iso");
  FlowRun recorded;
  auto hub = std::make_unique<RecordingHub>(recorded);
  // The choice fields in order: the form was accepted, the disc image, and the install folder.
  hub->installChoices.push_back({true, disc.string(), (temp / "game").string()});
  const int code = runWithHub(std::move(hub), false).code;
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(recorded.stages.empty());
  // The first report is "Checking disc" at 0 and the last is "Finishing" at 100, with "Extracting"
  // somewhere between them.
  EXPECT_EQ(recorded.stages.front(), "Checking disc");
  EXPECT_EQ(recorded.percents.front(), 0);
  EXPECT_NE(std::find(recorded.stages.begin(), recorded.stages.end(), "Extracting"), recorded.stages.end());
  EXPECT_EQ(recorded.stages.back(), "Finishing");
  EXPECT_EQ(recorded.percents.back(), 100);
  ASSERT_EQ(recorded.log.size(), 2u);
  EXPECT_EQ(recorded.log[0], "chooseInstall");
  EXPECT_EQ(recorded.log[1], "showComplete: " + (temp / "game").string() +
                                 " (opens next) | To start it from Steam or SteamVR's library, press Add to Steam in "
                                 "its launcher.");
  EXPECT_TRUE(fs::is_regular_file(temp / "game" / "corvel.exe"));
}

TEST(InstallFlowWithWindow, AFailureOffersTheSetupAgain) {
  TempFolder temp;
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_PRESS", "install"}, {"DISPLAY", std::nullopt},
                       {"WAYLAND_DISPLAY", std::nullopt}};
  // Three attempts in turn: a disc without game data, a notes.txt that is never written, and a
  // good CISO.
  const fs::path broken = makeSampleDisc(temp / "broken.iso", {"--broken", "no-game-data"});
  const fs::path good = makeSampleDisc(temp / "good.ciso", {"--ciso"});
  FlowRun recorded;
  auto hub = std::make_unique<RecordingHub>(recorded);
  hub->installChoices.push_back({true, broken.string(), (temp / "game").string()});
  hub->installChoices.push_back({true, (temp / "notes.txt").string(), (temp / "game").string()});
  hub->installChoices.push_back({true, good.string(), (temp / "game").string()});
  // One answer for each of the two failure boxes; with 0 the log shows "Back to setup", which
  // leads to the next queued choice.
  hub->answers = {0, 0};
  EXPECT_EQ(runWithHub(std::move(hub), true).code, 0);
  // Six entries: chooseInstall and ask for each of the two failures, then chooseInstall and
  // showComplete for the CISO.
  ASSERT_EQ(recorded.log.size(), 6u);
  EXPECT_NE(recorded.log[1].find("ask: Installation did not finish | "), std::string::npos);
  EXPECT_NE(recorded.log[1].find("(error) -> Back to setup"), std::string::npos);
  EXPECT_NE(recorded.log[3].find("Choose an ISO, GCM or CISO (NKit) image, or an RVZ/WIA/GCZ with dolphin-tool "
                                 "available."),
            std::string::npos);
  // The CISO note leads the completion message, and the launcher does not open next.
  EXPECT_EQ(recorded.log[5].rfind("showComplete: " + (temp / "game").string() + " | Your disc image is a CISO file.", 0),
            0u);
  // The CISO attempt runs with extract-only, so the check is on extracted game data rather than an
  // executable.
  EXPECT_TRUE(fs::is_regular_file(temp / "game" / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
}

TEST(InstallFlowWithWindow, TheCompletionOffersShortcutsToTheNewLauncher) {
  TempFolder temp;
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_PRESS", "install"},
                       {"DISPLAY", std::nullopt},
                       {"WAYLAND_DISPLAY", std::nullopt},
                       {"CORVEL_LAUNCHER_TEST_SHORTCUTS", (temp / "desk").string() + "|" + (temp / "menu").string()}};
  FlowRun recorded;
  auto hub = std::make_unique<RecordingHub>(recorded);
  hub->installChoices.push_back({true, makeSampleDisc(temp / "disc.iso").string(), (temp / "game").string()});
  // A single queued answer of 0 is the only reply the hub gives during this run.
  hub->answers = {0};
  EXPECT_EQ(runWithHub(std::move(hub), false).code, 0);
  // The desktop shortcut must point at the launcher in the new install folder, not at the package
  // it came from.
  EXPECT_EQ(readShortcutFileTarget(temp / "desk" / shortcutFileName()), temp / "game" / "corvel-launcher.exe");
  EXPECT_TRUE(fs::exists(temp / "menu" / shortcutFileName()));
}

TEST(InstallFlowWithWindow, ClosingTheFormEndsTheFlow) {
  FlowRun recorded;
  auto hub = std::make_unique<RecordingHub>(recorded);
  // A choice whose first field is false is a closed form: the flow ends with 0 after that one
  // chooseInstall.
  hub->installChoices.push_back({false, "", ""});
  EXPECT_EQ(runWithHub(std::move(hub), false).code, 0);
  EXPECT_EQ(recorded.log, std::vector<std::string>{"chooseInstall"});
}

}  // namespace
}  // namespace tovrik::launcher
