// The hub's release check while the launcher is killed as `kill -9` would: the curl it started,
// and what that curl started, end with it instead of running on.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "support/hub_fixture.h"
#include "support/process_state.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;

class ReleaseCheckKill : public HubTest {};

TEST_F(ReleaseCheckKill, AKilledLauncherLeavesNoCurlRunning) {
  const fs::path realCurl = launcher::findProgram("curl");
  ASSERT_FALSE(realCurl.empty()) << "curl is needed for this test";
  const fs::path launcher = installed();

  // A server that takes the request and never answers, and a curl behind a wrapper script that
  // runs the real one as a program of its own, given all the time in the world.
  LocalHttpServer server;
  HttpReply silent;
  silent.neverAnswer = true;
  server.setReply("/latest.json", silent);
  writeFile(temp / "bin" / "curl", "#!/bin/sh\necho $PPID > \"" + (temp / "launcher.pid").string() + "\"\n\"" +
                                       realCurl.string() + "\" \"$@\" --max-time 600 &\necho $! > \"" +
                                       (temp / "curl.pid").string() + "\"\nwait\n");
  fs::permissions(temp / "bin" / "curl", fs::perms::owner_all);

  Environment hooks = {{"CORVEL_LAUNCHER_TEST_UPDATE_URL", server.url("/latest.json")},
                       {"PATH", (temp / "bin").string() + ":/usr/bin:/bin"}};
  for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) hooks[proxy] = std::nullopt;
  RunResult run;
  std::thread hub([&] { run = launch(launcher, {}, hooks); });

  const long curl = waitForIdFile((temp / "curl.pid").string(), std::chrono::seconds(60));
  const long launcherId = waitForIdFile((temp / "launcher.pid").string(), std::chrono::seconds(1));
  // Killed once the request has reached the server, while curl waits for its answer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (server.requests().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool asked = !server.requests().empty();
  if (launcherId > 0) ::kill(static_cast<pid_t>(launcherId), SIGKILL);
  hub.join();

  ASSERT_GT(curl, 0) << run.out << run.err;
  EXPECT_TRUE(asked);
  EXPECT_EQ(run.exitCode, 128 + SIGKILL) << run.out << run.err;
  EXPECT_TRUE(processEndsWithin(curl, std::chrono::seconds(5))) << "curl outlived the launcher";
  ::kill(static_cast<pid_t>(curl), SIGKILL);
}

}  // namespace
}  // namespace tovrik::testing
