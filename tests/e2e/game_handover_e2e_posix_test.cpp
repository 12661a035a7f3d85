// The game is handed over to: ending the launcher, however hard, does not end the game.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/command_line_fixture.h"

namespace tovrik::launcher {
namespace {

using testing::readFile;
using testing::RunRequest;
using testing::RunResult;
namespace fs = std::filesystem;

// The state letter and parent of a process from /proc/<pid>/stat; state '?' when it is gone.
struct ProcessFacts {
  char state = '?';
  long parent = 0;
};

ProcessFacts processFacts(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  ProcessFacts facts;
  if (!std::getline(stat, line)) return facts;
  const size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return facts;
  facts.state = line[nameEnd + 2];
  facts.parent = std::stol(line.substr(nameEnd + 3));
  return facts;
}

bool alive(long pid) {
  const char state = processFacts(pid).state;
  return state != '?' && state != 'Z' && state != 'X';
}

class GameHandover : public testing::CommandLineTest {};

TEST_F(GameHandover, TheGameOutlivesALauncherThatIsKilled) {
  const fs::path folder = installed("game");
  ASSERT_FALSE(HasFailure()) << "the sample disc was not installed";

  // The game tells where it runs, then plays for a long while; the launcher waits for it.
  const fs::path pidFile = temp / "game.pid";
  RunRequest play = request(folder / "corvel-launcher.exe", {"--play"},
                            {{"CORVEL_STANDIN_PID_FILE", pidFile.string()}, {"CORVEL_STANDIN_DELAY_MS", "60000"}});
  play.timeoutSeconds = 60;

  long game = -1;
  std::thread killer([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readFile(pidFile).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string text = readFile(pidFile);
    if (text.empty()) return;
    game = std::stol(text);
    ::kill(static_cast<pid_t>(processFacts(game).parent), SIGKILL);  // the launcher, as kill -9 would
  });
  const RunResult run = testing::runProgram(play);
  killer.join();
  ASSERT_GT(game, 0) << "the game did not start: " << run.out << run.err;
  EXPECT_EQ(run.exitCode, 128 + SIGKILL) << run.out << run.err;

  // A moment later the game still plays.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(alive(game)) << "the game ended with the launcher";
  ::kill(static_cast<pid_t>(game), SIGKILL);
}

}  // namespace
}  // namespace tovrik::launcher
