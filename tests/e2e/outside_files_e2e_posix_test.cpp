// Files the launcher reads that someone replaced with a named pipe, a device or a folder: each is
// refused at once with a message that names it, and the launcher goes on (or ends) as it should;
// a termination request ends it whatever it is doing. (The release file's case is among the release
// check's tests.)

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "support/hub_fixture.h"
#include "support/named_pipe.h"
#include "support/run_program.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

const std::string kNotAFile = "it is not a file (a folder, a pipe or a device stands there)";

// The hub's fixture: an installation of the sample disc per test, runs in the test's own home.
class OutsideFiles : public HubTest {};

// launcher.conf and online.conf: the hub and a start online go on with the defaults, and say why.
TEST_F(OutsideFiles, SettingsFilesThatAreNoFilesAreNamedAndPassedOver) {
  const fs::path launcher = installed();
  const fs::path conf = launcher.parent_path() / "launcher.conf";
  const std::map<std::string, std::function<void()>> kinds = {
      {"a named pipe", [&] { makeNamedPipe(conf); }},
      {"a device", [&] { fs::create_symlink("/dev/zero", conf); }},
      {"a folder", [&] { fs::create_directories(conf / "inside"); }},
  };
  for (const auto& [kind, make] : kinds) {
    SCOPED_TRACE(kind);
    fs::remove_all(conf);
    make();
    RunResult run;
    EXPECT_TRUE(endsWithoutWaitingOn({conf}, [&] { run = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "kofi"}}); }));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.err, conf.string() + " can't be read (" + kNotAFile + "): the launcher uses its defaults.\n"))
        << run.err;
    EXPECT_TRUE(contains(run.out, "open url: https://")) << run.out;
  }
  fs::remove_all(conf);

  const fs::path online = launcher.parent_path() / "online.conf";
  makeNamedPipe(online);
  RunResult join;
  EXPECT_TRUE(endsWithoutWaitingOn({online}, [&] { join = launch(launcher, {"--online", "join:192.0.2.7"}, {}); }));
  EXPECT_EQ(join.exitCode, 0) << join.out << join.err;
  EXPECT_TRUE(contains(join.err, online.string() + " can't be read (" + kNotAFile + ")")) << join.err;
  EXPECT_TRUE(contains(join.out, "stand-in game: ")) << join.out;
}

// The hub's pictures: one that cannot be read is named and left out, and the hub opens all the same.
TEST_F(OutsideFiles, APictureThatCannotBeReadIsLeftOutAndTheHubOpens) {
  const fs::path launcher = installed();
  const fs::path picture = launcher.parent_path() / "assets" / "dataDir" / "eng_tex" / "screen" / "w_map.bti";
  ASSERT_TRUE(fs::is_regular_file(picture));
  const std::map<std::string, std::function<void()>> kinds = {
      {"a named pipe", [&] { makeNamedPipe(picture); }},
      {"a device", [&] { fs::create_symlink("/dev/zero", picture); }},
      {"a folder", [&] { fs::create_directories(picture / "inside"); }},
  };
  for (const auto& [kind, make] : kinds) {
    SCOPED_TRACE(kind);
    fs::remove_all(picture);
    make();
    RunResult run;
    EXPECT_TRUE(endsWithoutWaitingOn({picture}, [&] {
      run = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "kofi"}});
    }));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(
        contains(run.err, picture.string() + " can't be read (" + kNotAFile + "). The hub goes on without it.\n"))
        << run.err;
    EXPECT_TRUE(contains(run.out, "open url: https://")) << run.out;
  }
}

// Steam's list and its sign-ins: the list is refused as unreadable, the sign-ins are passed over for
// the account folders.
TEST_F(OutsideFiles, SteamsFilesThatAreNoFilesAreRefusedAtOnce) {
  const fs::path launcher = installed();
  const fs::path steam = temp / "steam";
  const fs::path config = steam / "userdata" / "7" / "config";
  fs::create_directories(config);
  fs::create_directories(steam / "config");
  const fs::path list = config / "shortcuts.vdf";
  const fs::path logins = steam / "config" / "loginusers.vdf";
  makeNamedPipe(list);
  makeNamedPipe(logins);
  const Environment hooks = {{"CORVEL_LAUNCHER_TEST_PRESS", "addsteam"},
                             {"CORVEL_LAUNCHER_TEST_STEAM_DIR", steam.string()},
                             {"CORVEL_LAUNCHER_TEST_ANSWER", "0"}};
  RunResult run;
  EXPECT_TRUE(endsWithoutWaitingOn({list, logins}, [&] { run = launch(launcher, {}, hooks); }));
  EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
  EXPECT_TRUE(contains(run.err, logins.string() + " can't be read (" + kNotAFile +
                                    "): the account is taken from the userdata folders.\n"))
      << run.err;
  EXPECT_TRUE(contains(run.out, "Add to Steam: failed: Steam's list of non-Steam games could not be read (" +
                                    list.string() + "): " + kNotAFile + "\n"))
      << run.out;
  EXPECT_TRUE(fs::is_fifo(list));

  // With the list a file again, the same start adds the launcher despite the pipe of sign-ins.
  fs::remove(list);
  EXPECT_TRUE(endsWithoutWaitingOn({logins}, [&] { run = launch(launcher, {}, hooks); }));
  EXPECT_TRUE(contains(run.out, "Add to Steam: added to " + list.string() + "\n")) << run.out;
}

// A termination request ends the open hub (SDL would otherwise turn it into a close request, which
// a window may hold back).
TEST_F(OutsideFiles, ATerminationRequestEndsTheOpenHub) {
  const fs::path launcher = installed();
  const fs::path pidFile = temp / "launcher.pid";
  RunRequest run;
  run.program = "/bin/sh";
  run.arguments = {"-c", "echo $$ > \"$0\"; exec \"$1\"", pidFile.string(), launcher.string()};
  run.environment = isolatedEnvironment(temp / "home");
  run.environment["DISPLAY"] = environmentVariable("DISPLAY");
  run.environment["LIBGL_ALWAYS_SOFTWARE"] = "1";
  run.environment["CORVEL_OFFLINE"] = "1";
  run.environment["SDL_VIDEODRIVER"] = std::nullopt;
  run.timeoutSeconds = 60;
  RunResult result;
  std::thread hub([&] { result = runProgram(run); });
  // The hub is up once its window has drawn for a moment.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  long pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  hub.join();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.out << result.err;
}

}  // namespace
}  // namespace tovrik::testing
