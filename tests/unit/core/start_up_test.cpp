/*
 * Tests how runStartUp picks among failing, installing, playing and opening the hub, and the
 * cleanup it does on every start. Recorder supplies StartUpServices whose callbacks count calls
 * and keep their arguments instead of running the real install, update and Steam flows. Its
 * openHub hands out a LoggingHub loaded with the queued results and answers. start wraps a single
 * runStartUp call, capturing stdout and stderr, and the tests pass argc as the number of
 * command-line words, so 1 is a bare start.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/start_up.h"
#include "platform/shortcut_file.h"
#include "support/environment_guard.h"
#include "support/scripted_hub.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using testing::EnvironmentGuard;
using testing::ScriptedHub;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// Writes the asset marker, the build tag and a parms file, but no game executable, so tests add
// corvel.exe or the .real bundle files themselves when the folder must be playable.
void makeInstalledData(const fs::path& folder) {
  writeFile(folder / "assets" / ".tovrik-assets", "GTVE01 revision=1\n");
  writeFile(folder / "assets" / ".tovrik-build", "corvel\n");
  writeFile(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin", "parms");
}

// A scripted hub that leaves its log behind when the run modes destroy it.
class LoggingHub : public ScriptedHub {
 public:
  // The sink is a reference, so the vector it names, Recorder::hubLog, must outlive the hub.
  explicit LoggingHub(std::vector<std::string>& sink) : sink_(sink) {}
  // runStartUp owns the hub through a unique_ptr and destroys it before the test can look, so the
  // log is copied out here at destruction.
  ~LoggingHub() override { sink_ = log; }

 private:
  std::vector<std::string>& sink_;
};

// Records what the run modes handed on instead of running the real flows.
struct Recorder {
  int installFlowCalls = 0;
  bool hubHandedOn = false;
  bool playNow = false;
  bool runningFromInstall = false;
  int addToSteamCalls = 0;
  int updateCalls = 0;
  int updateResult = 0;
  bool updateMode = false;
  // The last HubConfig passed to openHub, kept even when the open fails.
  HubConfig config;
  // Non-null only once a hub was opened; runStartUp destroys that hub, so tests only compare this
  // pointer with nullptr.
  ScriptedHub* hub = nullptr;
  // Copied into every hub this recorder opens; the scripted run takes them in order.
  std::deque<HubResult> hubResults;
  std::deque<int> answers;
  std::vector<std::string> hubLog;
  // False makes openHub fail with the error "no display", as a machine without a window system
  // would.
  bool hubOpens = true;

  StartUpServices services() {
    StartUpServices s;
    // The config is stored before the hubOpens check, so the fallback test can still inspect what
    // the window would have shown.
    s.openHub = [this](const HubConfig& c, std::string& error) -> std::unique_ptr<Hub> {
      config = c;
      if (!hubOpens) {
        error = "no display";
        return nullptr;
      }
      auto scripted = std::make_unique<LoggingHub>(hubLog);
      scripted->results = hubResults;
      scripted->answers = answers;
      hub = scripted.get();
      return scripted;
    };
    // Returns 0, so a start whose code is 0 tells nothing by itself; tests read the counters and
    // flags instead.
    s.runInstallFlow = [this](const StartOptions&, const fs::path&, std::unique_ptr<Hub> h, bool play, bool running) {
      ++installFlowCalls;
      hubHandedOn = h != nullptr;
      playNow = play;
      runningFromInstall = running;
      return 0;
    };
    s.addToSteam = [this](Hub&, const fs::path&) { ++addToSteamCalls; };
    // The mode flag is kept for the Update action; the returned updateResult lets a test act as if
    // the update window was closed.
    s.runUpdate = [this](Hub&, const fs::path&, bool mode) {
      ++updateCalls;
      updateMode = mode;
      return updateResult;
    };
    return s;
  }
};

struct StartRun {
  int code;
  std::string out;
  std::string err;
};

// The recorder must outlive the call, because every callback captures it through this.
StartRun start(const StartOptions& options, const fs::path& folder, int argc, Recorder& recorder) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Both captures are started before the call and read after it, so everything the start prints
  // lands in the StartRun.
  const int code = runStartUp(options, folder, argc, recorder.services());
  StartRun run{code, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  return run;
}

// The folder is empty, so it is no installation. When both --play and --online are set the message
// names --play, and --online is named before --coop-save, each ending with code 1.
TEST(StartUpDecision, StartOptionsOutsideAnInstallationEndWithOneAndPlayWins) {
  TempFolder folder;
  struct Case {
    bool play;
    std::string online;
    std::string coop;
    std::string message;
  } cases[] = {
      {true, "x", "save", "--play starts the installed game: run the launcher in the folder you installed to.\n"},
      {false, "x", "save", "--online starts the installed game: run the launcher in the folder you installed to.\n"},
      {false, "", "save", "--coop-save starts the installed game: run the launcher in the folder you installed to.\n"},
  };
  for (const Case& c : cases) {
    StartOptions options;
    options.play = c.play;
    options.onlineValue = c.online;
    options.coopSaveFolder = c.coop;
    Recorder recorder;
    const StartRun run = start(options, folder.path(), 3, recorder);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(recorder.installFlowCalls, 0);
  }
}

TEST(StartUpDecision, DataWithoutTheGameNeedsAReleaseBundleToPlay) {
  TempFolder folder;
  makeInstalledData(folder.path());
  StartOptions options;
  options.play = true;
  Recorder recorder;
  StartRun run = start(options, folder.path(), 2, recorder);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "--play starts the installed game: run the launcher in the folder you installed to.\n");

  writeFile(folder / "corvel.exe.real", "game");
  writeFile(folder / "corvel-launcher.exe.real", "launcher");
  fs::create_directories(folder / "lib");
  run = start(options, folder.path(), 2, recorder);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(recorder.installFlowCalls, 1);
  EXPECT_TRUE(recorder.playNow);
  EXPECT_TRUE(recorder.runningFromInstall);
}

// A co-op save folder without card0 ends with 2, before anything is played.
TEST(StartUpDecision, CoopSaveNeedsCard0) {
  TempFolder folder;
  makeInstalledData(folder.path());
  writeFile(folder / "corvel.exe", "game");
  StartOptions options;
  options.coopSaveFolder = folder / "save" / "coop" / "2026-01-02";
  fs::create_directories(options.coopSaveFolder);
  Recorder recorder;
  StartRun run = start(options, folder.path(), 3, recorder);
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "--coop-save needs a co-op save's folder, the one that holds card0 (save\\coop\\<date>).\n");

  // Unsets both variables for this run and restores them afterwards, since a co-op play start may
  // set them.
  EnvironmentGuard env{{"TOVRIK_COOP_SAVE", std::nullopt}, {"TOVRIK_NET_SAVE", std::nullopt}};
  fs::create_directories(options.coopSaveFolder / "card0");
  run = start(options, folder.path(), 3, recorder);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "Playing the co-op save " + options.coopSaveFolder.string() + "\n");
  EXPECT_TRUE(recorder.playNow);
}

TEST(Housekeeping, RemovesUpdateLeftoversOnEveryStart) {
  TempFolder folder;
  writeFile(folder / "corvel.exe.old", "old game");
  writeFile(folder / "corvel-launcher.exe.old", "old launcher");
  writeFile(folder / "keep.old", "not ours to remove");
  StartOptions options;
  options.discImage = "x.iso";
  Recorder recorder;
  start(options, folder.path(), 3, recorder);
  EXPECT_FALSE(fs::exists(folder / "corvel.exe.old"));
  EXPECT_FALSE(fs::exists(folder / "corvel-launcher.exe.old"));
  EXPECT_TRUE(fs::exists(folder / "keep.old"));
}

// A folder removed here leaves no marker in the launcher's folder, so a later start has nothing to
// finish.
TEST(Housekeeping, MovedFromFolderIsRemovedOnlyWhenItIsAnOwnInstallation) {
  TempFolder root;
  const fs::path launcher = root / "new";
  fs::create_directories(launcher);

  const fs::path plain = root / "old-plain";
  makeInstalledData(plain);
  writeFile(plain / "corvel.exe", "game");
  writeFile(plain / "save" / "card0" / "x", "save");
  removeMovedFromFolder(plain, launcher);
  EXPECT_FALSE(fs::exists(plain));
  EXPECT_FALSE(fs::exists(launcher / ".project-vantrel-old-folder"));  // nothing left for a later start

  // One unknown file keeps the whole folder, and the temporary removal marker is taken back.
  const fs::path withStranger = root / "old-stranger";
  makeInstalledData(withStranger);
  writeFile(withStranger / "my-notes", "the user's");
  removeMovedFromFolder(withStranger, launcher);
  EXPECT_TRUE(fs::exists(withStranger / "my-notes"));
  EXPECT_FALSE(fs::exists(withStranger / ".project-vantrel-removing"));
  EXPECT_FALSE(fs::exists(launcher / ".project-vantrel-old-folder"));

  // Without the asset marker the folder is no installation and is left alone.
  const fs::path notInstall = root / "not-install";
  writeFile(notInstall / "corvel.exe", "game");
  removeMovedFromFolder(notInstall, launcher);
  EXPECT_TRUE(fs::exists(notInstall / "corvel.exe"));

  // A launcher named as its own moved-from folder must never delete itself.
  makeInstalledData(launcher);
  removeMovedFromFolder(launcher, launcher);
  EXPECT_TRUE(fs::exists(launcher / "assets" / ".tovrik-assets"));
}

// With both .old and .part present, the partial .part is dropped and the .old is renamed back, for
// the game and for the launcher alike.
TEST(Housekeeping, AnExecutableCutOffFromItsPlaceGetsItsPreviousVersionBack) {
  // Finishing steps killed between moving the previous executable aside and renaming the new one
  // in. The game is back before the start looks for it, so --play still plays.
  TempFolder folder;
  makeInstalledData(folder.path());
  writeFile(folder / "corvel.exe.old", "previous game");
  writeFile(folder / "corvel.exe.part", "new ga");
  writeFile(folder / "corvel-launcher.exe.old", "previous launcher");
  writeFile(folder / "corvel-launcher.exe.part", "new launc");
  StartOptions options;
  options.play = true;
  Recorder recorder;
  const StartRun run = start(options, folder.path(), 2, recorder);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(testing::readFile(folder / "corvel.exe"), "previous game");
  EXPECT_EQ(testing::readFile(folder / "corvel-launcher.exe"), "previous launcher");
  for (const char* leftover : {"corvel.exe.old", "corvel.exe.part", "corvel-launcher.exe.old", "corvel-launcher.exe.part"}) {
    EXPECT_FALSE(fs::exists(folder / leftover)) << leftover;
  }
  EXPECT_EQ(recorder.installFlowCalls, 1);
  EXPECT_TRUE(recorder.playNow);
}

// The launcher lives inside the old folder, so removing that folder would delete the running
// launcher.
TEST(Housekeeping, AMovedFromFolderThatHoldsTheLauncherIsKept) {
  TempFolder root;
  const fs::path old = root / "old";
  makeInstalledData(old);
  writeFile(old / "corvel.exe", "game");
  // The running launcher's folder, under a name an installation may hold.
  const fs::path launcher = old / "save" / "Project Vantrel";
  makeInstalledData(launcher);
  // The same folder is spelled three ways (with "..", with ".", with a trailing separator), so the
  // check must compare resolved paths, not text.
  for (const fs::path& named : {old, old / "save" / ".." / "", root / "." / "old" / ""}) {
    removeMovedFromFolder(named, launcher);
    EXPECT_TRUE(fs::exists(launcher / "assets" / ".tovrik-assets")) << named;
  }
  StartOptions options;
  // The same protection must hold when the moved-from folder comes through the start options.
  options.movedFrom = old;
  Recorder recorder;
  start(options, launcher, 3, recorder);
  EXPECT_TRUE(fs::exists(launcher / "assets" / ".tovrik-assets"));
}

// Each case's argc matches the words the options would take, so "all of them" counts 6.
TEST(StartUpDecision, InstallOptionsInstallAlsoFromAnInstallation) {
  TempFolder folder;
  makeInstalledData(folder.path());
  writeFile(folder / "corvel.exe", "game");
  struct Case {
    const char* what;
    std::function<void(StartOptions&)> set;
    int argc;
  } cases[] = {
      {"--rom", [](StartOptions& o) { o.discImage = "disc.iso"; }, 3},
      {"--install-dir",
       [&](StartOptions& o) {
         o.installFolder = folder / "other";
         o.installFolderGiven = true;
       },
       3},
      {"--install-dir with an empty folder", [](StartOptions& o) { o.installFolderGiven = true; }, 3},
      {"--extract-only", [](StartOptions& o) { o.extractOnly = true; }, 2},
      {"all of them",
       [](StartOptions& o) {
         o.discImage = "disc.iso";
         o.installFolder = "x";
         o.installFolderGiven = true;
         o.extractOnly = true;
       },
       6},
  };
  for (const Case& c : cases) {
    StartOptions options;
    c.set(options);
    Recorder recorder;
    const StartRun run = start(options, folder.path(), c.argc, recorder);
    EXPECT_EQ(run.code, 0) << c.what;
    EXPECT_EQ(recorder.installFlowCalls, 1) << c.what;
    EXPECT_FALSE(recorder.playNow) << c.what;
    EXPECT_TRUE(recorder.runningFromInstall) << c.what;
  }
  // Options that are no install options still play.
  StartOptions skipVerify;
  skipVerify.skipVerify = true;
  Recorder skip;
  start(skipVerify, folder.path(), 2, skip);
  EXPECT_TRUE(skip.playNow);
}

// Per case: argc 1 opens the hub, and so does 3 with a moved-from folder. Plain 3 or 2 starts the
// installer at once, and so does 5 even with a moved-from folder. Either way one install flow
// runs, since the folder is no installation.
TEST(HubLoop, OpensOnABareStartOrAMovedFromStartOnly) {
  TempFolder folder;
  struct Case {
    int argc;
    bool movedFrom;
    bool hub;
  } cases[] = {{1, false, true}, {3, true, true}, {3, false, false}, {2, false, false}, {5, true, false}};
  for (const Case& c : cases) {
    StartOptions options;
    if (c.movedFrom) options.movedFrom = folder / "elsewhere";
    Recorder recorder;
    recorder.hubResults = {HubResult{HubAction::Install, 0, "", ""}};
    start(options, folder.path(), c.argc, recorder);
    EXPECT_EQ(recorder.hub != nullptr, c.hub) << c.argc;
    EXPECT_EQ(recorder.installFlowCalls, 1);
  }
}

// Clears the test press and CORVEL_GAME_DIR so the hub runs its scripted results, and points the
// shortcut folders at "home".
TEST(HubLoop, DispatchesEveryAction) {
  TempFolder folder;
  makeInstalledData(folder.path());
  writeFile(folder / "corvel.exe", "game");
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_PRESS", std::nullopt},
                       {"CORVEL_GAME_DIR", std::nullopt},
                       {"CORVEL_LAUNCHER_TEST_SHORTCUTS", "home"}};

  // Quit ends with 0 and runs nothing.
  Recorder quit;
  EXPECT_EQ(start({}, folder.path(), 1, quit).code, 0);
  EXPECT_EQ(quit.installFlowCalls, 0);
  EXPECT_TRUE(quit.config.runningFromInstall);
  EXPECT_FALSE(quit.config.needsInstall);
  EXPECT_EQ(quit.config.gameExe, (folder / "corvel.exe").string());
  EXPECT_EQ(quit.config.dataDirPath, (folder / "assets" / "dataDir").string());
  // The game id matches the first word of the .tovrik-assets marker written by makeInstalledData.
  EXPECT_EQ(quit.config.gameId, "GTVE01");
  EXPECT_EQ(quit.config.launcherFileName, "corvel-launcher.exe");

  // Add to Steam and Update return to the hub; Play then hands the hub to the flow to play.
  Recorder play;
  play.hubResults = {HubResult{HubAction::AddToSteam, 0, "", ""}, HubResult{HubAction::Update, 0, "", ""},
                     HubResult{HubAction::Play, 0, "", ""}};
  EXPECT_EQ(start({}, folder.path(), 1, play).code, 0);
  EXPECT_EQ(play.addToSteamCalls, 1);
  EXPECT_EQ(play.updateCalls, 1);
  // True because the start runs from an installation; compare the test-press run outside one.
  EXPECT_TRUE(play.updateMode);
  EXPECT_EQ(play.installFlowCalls, 1);
  EXPECT_TRUE(play.hubHandedOn);
  EXPECT_TRUE(play.playNow);

  // Install is not a play start.
  Recorder install;
  install.hubResults = {HubResult{HubAction::Install, 0, "", ""}};
  start({}, folder.path(), 1, install);
  EXPECT_FALSE(install.playNow);
  EXPECT_TRUE(install.hubHandedOn);

  // An update flow whose window was closed ends the launcher with 0.
  Recorder closed;
  // Result 1 stands for a closed update window: the start ends with 0, and the queued Play is
  // never reached.
  closed.updateResult = 1;
  closed.hubResults = {HubResult{HubAction::Update, 0, "", ""}, HubResult{HubAction::Play, 0, "", ""}};
  EXPECT_EQ(start({}, folder.path(), 1, closed).code, 0);
  EXPECT_EQ(closed.installFlowCalls, 0);
}

TEST(HubLoop, TheInstalledLauncherOffersShortcutsOnce) {
  TempFolder folder;
  makeInstalledData(folder / "game");
  writeFile(folder / "game" / "corvel.exe", "game");
  writeFile(folder / "game" / "corvel-launcher.exe", "launcher");
  // Two shortcut folders separated by "|": one for the desktop, one for the menu.
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_SHORTCUTS", (folder / "desk").string() + "|" + (folder / "menu").string()}};

  Recorder first;
  // Answer 0 accepts the question; the log shows the ask, then the hub's run.
  first.answers = {0};
  EXPECT_EQ(start({}, folder / "game", 1, first).code, 0);
  ASSERT_EQ(first.hubLog.size(), 2u);
  EXPECT_EQ(first.hubLog[0],
            "ask: Shortcuts | Start Project Vantrel from your desktop or the Start menu, without opening its folder. "
            "[x] Add a desktop shortcut [x] Add to the Start menu -> OK");
  EXPECT_EQ(first.hubLog[1], "run");
  EXPECT_TRUE(fs::exists(folder / "desk" / shortcutFileName()));
  EXPECT_TRUE(fs::exists(folder / "menu" / shortcutFileName()));

  // The answer is remembered: the next start does not ask again.
  Recorder second;
  start({}, folder / "game", 1, second);
  EXPECT_EQ(second.hubLog, std::vector<std::string>{"run"});
}

TEST(HubLoop, TestPressesEndScriptedRunsWithTheirCodes) {
  TempFolder folder;
  // With a test press the start ends with its own code (4 for addsteam, 3 for update) instead of
  // going back to the hub.
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_PRESS", "addsteam"}};
  Recorder steam;
  steam.hubResults = {HubResult{HubAction::AddToSteam, 0, "", ""}};
  StartRun run = start({}, folder.path(), 1, steam);
  EXPECT_EQ(run.code, 4);
  EXPECT_EQ(run.out, "addsteam: back to the home screen (the line above says how it went)\n");

  // set changes the guarded variable; the guard still restores it at the end of the test.
  env.set("CORVEL_LAUNCHER_TEST_PRESS", "update");
  Recorder update;
  update.hubResults = {HubResult{HubAction::Update, 0, "", ""}};
  run = start({}, folder.path(), 1, update);
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.out, "update: back to the home screen (the questions above say how it went)\n");
  EXPECT_FALSE(update.updateMode);  // not running from an install: choose the installation
}

TEST(HubLoop, PlayOnlineSetsTheGamesVariablesBeforePlaying) {
  TempFolder folder;
  makeInstalledData(folder.path());
  writeFile(folder / "corvel.exe", "game");
  EnvironmentGuard env{{"TOVRIK_NET", std::nullopt}, {"TOVRIK_COOP_SAVE", std::nullopt}};
  Recorder recorder;
  // The fields after the action carry the online address and the co-op save folder.
  recorder.hubResults = {HubResult{HubAction::PlayOnline, 0, "host:47800", (folder / "save" / "coop" / "d").string()}};
  const StartRun run = start({}, folder.path(), 1, recorder);
  EXPECT_EQ(run.out, "Starting the game online: TOVRIK_NET=host:47800\nPlaying the co-op save " +
                         (folder / "save" / "coop" / "d").string() + "\n");
  // The variable is still set after the run, so it has to be set in this process before the
  // install flow plays; the guard removes it again.
  ASSERT_NE(std::getenv("TOVRIK_NET"), nullptr);
  EXPECT_TRUE(recorder.playNow);
}

// The empty folder is no installation, so the fallback installer gets no hub and does not play.
TEST(HubLoop, AWindowThatCannotOpenFallsBackToTheInstaller) {
  TempFolder folder;
  Recorder recorder;
  recorder.hubOpens = false;
  const StartRun run = start({}, folder.path(), 1, recorder);
  // The message carries openHub's error text inside the parentheses.
  EXPECT_EQ(run.err, "Could not open the launcher window (no display); using the installer.\n");
  EXPECT_EQ(recorder.installFlowCalls, 1);
  EXPECT_FALSE(recorder.hubHandedOn);
  EXPECT_FALSE(recorder.playNow);
  EXPECT_TRUE(recorder.config.needsInstall);
}

}  // namespace
}  // namespace tovrik::launcher
