// Several launchers pressing Add to Steam at the same moment, each in a process of its own, on a
// long list: every entry must be kept, and every launcher must say so truthfully.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/self.h"
#include "steam/steam_library.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using tovrik::testing::readFile;
using tovrik::testing::RunRequest;
using tovrik::testing::RunResult;
using tovrik::testing::runProgram;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

constexpr const char* kChildVariable = "VANTREL_TEST_ADD_TO_STEAM_CHILD";

// In a child started by the test below, this test program is one launcher pressing Add to Steam:
// it waits for the starting signal (a file), adds its own install folder and ends, before any
// test runs. The variable holds the Steam folder, the install folder and the signal file, one per
// line.
int pressAddToSteamInAChild() {
  const std::string request = environmentValue(kChildVariable);
  const size_t first = request.find('\n');
  const size_t second = request.find('\n', first + 1);
  const fs::path steam = pathFromText(request.substr(0, first));
  const fs::path install = pathFromText(request.substr(first + 1, second - first - 1));
  const fs::path go = pathFromText(request.substr(second + 1));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(go) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const AddToSteamResult result = addShortcutToSteam(steam, false, launcherShortcutRequest(install));
  std::cout << (result.status == AddToSteamStatus::Added ? "added" : "failed: " + result.message) << std::endl;
  return result.status == AddToSteamStatus::Added ? 0 : 1;
}

const bool kRanAsAChild = [] {
  if (environmentValue(kChildVariable).empty()) return false;
  std::exit(pressAddToSteamInAChild());
}();

// A list of `count` made-up games, as a player with many shortcuts has.
std::string longList(int count) {
  BinaryVdfNode shortcuts;
  shortcuts.name = "shortcuts";
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    shortcuts.children.push_back(makeShortcutEntry(number, {"Game " + number, "/games/" + number + ".sh", "", false}));
  }
  return writeBinaryVdf({shortcuts});
}

TEST(SteamListLock, LaunchersPressingAtOnceKeepEveryEntry) {
  ASSERT_FALSE(kRanAsAChild);
  constexpr int kGamesBefore = 12000;
  const std::string before = longList(kGamesBefore);
  for (const int launchers : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(launchers) + " launchers");
    TempFolder root;
    const fs::path steam = root / "Steam";
    const fs::path list = steam / "userdata" / "7" / "config" / "shortcuts.vdf";
    writeFile(list, before);
    const fs::path go = root / "go";

    std::vector<RunResult> results(static_cast<size_t>(launchers));
    std::vector<std::thread> runs;
    for (int i = 0; i < launchers; ++i) {
      // Each launcher's own file is there: an entry of ours whose launcher is gone would be taken
      // over by the next one instead of kept.
      writeFile(root / ("install " + std::to_string(i)) / "corvel-launcher.exe", "launcher");
      RunRequest run;
      run.program = runningExecutablePath();
      run.environment[kChildVariable] =
          pathText(steam) + "\n" + pathText(root / ("install " + std::to_string(i))) + "\n" + pathText(go);
      run.timeoutSeconds = 120;
      runs.emplace_back([&results, i, run] { results[static_cast<size_t>(i)] = runProgram(run); });
    }
    // Every child is waiting by now; they all start at the same moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    writeFile(go, "");
    for (std::thread& run : runs) run.join();

    for (const RunResult& result : results) {
      EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
      EXPECT_EQ(result.out, "added\n");
    }
    BinaryVdfList root_;
    std::string error;
    ASSERT_TRUE(readBinaryVdf(readFile(list), root_, error)) << error;
    const BinaryVdfNode* shortcuts = findShortcutList(root_);
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_EQ(shortcuts->children.size(), static_cast<size_t>(kGamesBefore + launchers));
    for (int i = 0; i < launchers; ++i) {
      const fs::path program = launcherShortcutRequest(root / ("install " + std::to_string(i))).program;
      EXPECT_NE(findShortcutByExe(*shortcuts, shortcutExeText(program)), nullptr) << "launcher " << i << " was lost";
    }
    // No temporary list is left behind.
    for (const auto& entry : fs::directory_iterator(list.parent_path()))
      EXPECT_EQ(pathText(entry.path().filename()).find(".project-vantrel-new"), std::string::npos)
          << entry.path();
  }
}

}  // namespace
}  // namespace tovrik::launcher
