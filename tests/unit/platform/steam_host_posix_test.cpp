/*
 * Tests how the client is found on Linux. It covers the install folders probed under HOME, and the
 * scan of a proc-style folder for a process whose command name is exactly steam. It also covers
 * the live check that sees a real child running under that name. The scan is fed temporary folders
 * laid out like /proc, so each case controls which process entries and comm files exist.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/text.h"
#include "platform/posix/steam_host_rules.h"
#include "platform/process.h"
#include "platform/steam_host.h"
#include "support/environment_guard.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using tovrik::testing::EnvironmentGuard;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

TEST(SteamFolderCandidates, AreTheKnownInstallPlacesUnderHome) {
  TempFolder home;
  EnvironmentGuard env{{"HOME", home.path().string()}};
  const std::vector<fs::path> expected = {
      home / ".steam/steam",
      home / ".steam/debian-installation",
      home / ".local/share/Steam",
      home / ".var/app/com.valvesoftware.Steam/data/Steam",
      home / ".var/app/com.valvesoftware.Steam/.local/share/Steam",
      home / "snap/steam/common/.local/share/Steam",
  };
  // The candidates come in this fixed order, all under HOME.
  EXPECT_EQ(steamFolderCandidates(), expected);
  env.set("HOME", std::nullopt);
  // Without HOME there is nothing to probe.
  EXPECT_TRUE(steamFolderCandidates().empty());
}

TEST(SteamProcessListed, LooksForTheCommandNameSteam) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> processes;  // folder name and comm text
    bool listed;
  } cases[] = {
      {"no processes", {}, false},
      {"steam among others", {{"1", "systemd\n"}, {"4242", "steam\n"}}, true},
      {"only Steam's helpers", {{"12", "steamwebhelper\n"}, {"13", "steam.sh\n"}, {"14", "Steam\n"}}, false},
      {"a non-process folder named steam", {{"self", "steam\n"}, {"net", "steam\n"}}, false},
  };
  // Only an exact, case-sensitive name in a numeric folder counts: steamwebhelper, steam.sh and
  // Steam are not listed, nor are folders such as self and net.
  for (const Case& c : cases) {
    TempFolder proc;
    // Each process becomes a numbered folder holding a comm file with a trailing newline, the way
    // /proc writes it.
    for (const auto& [pid, comm] : c.processes) writeFile(proc / pid / "comm", comm);
    // A numbered folder with no comm file is skipped rather than failing the scan.
    fs::create_directories(proc / "99");  // a process that ended: no comm any more
    EXPECT_EQ(posix::steamProcessListed(proc.path()), c.listed) << c.what;
  }
  // A process list that cannot be read counts as Steam running.
  EXPECT_TRUE(posix::steamProcessListed("/no/such/proc"));
}

TEST(SteamClientRuns, SeesAProgramNamedSteam) {
  TempFolder folder;
  const fs::path steam = folder / "steam";
  // A copy of sleep saved under the name steam carries that command name when it runs.
  fs::copy_file(findProgram("sleep"), steam);
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.start({steam, {"30"}, {}, StreamMode::Discard, StreamMode::Discard, StreamMode::Discard}, error))
      << error;
  // The command name is set when the program has been loaded.
  bool seen = false;
  // Up to 200 checks of 10 ms give the child about two seconds to load.
  for (int i = 0; i < 200 && !seen; ++i) {
    seen = steamClientRuns();
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  child.kill();
  child.wait();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace tovrik::launcher
