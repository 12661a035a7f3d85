// The release check end to end: the system's curl (on Windows without one, the suite's stand-in)
// fetching from a local HTTP server on 127.0.0.1, or a fake curl where the test needs one that
// hangs or records its arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/text.h"
#include "common/website.h"
#include "manage/launcher_conf.h"
#include "platform/self.h"
#include "platform/system_error.h"
#include "support/cache_folder.h"
#include "support/environment_guard.h"
#include "support/system.h"
#include "support/fake_curl.h"
#include "support/http_server.h"
#include "support/named_pipe.h"
#include "support/temp_folder.h"
#include "update/release_check.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::HttpReply;
using tovrik::testing::LocalHttpServer;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

std::string releaseFile(const std::string& version) {
  return "{\"version\":\"" + version + "\",\"url\":\"" + websiteRoot() + "releases/" + version +
         "\",\"date\":\"2024-06-01\",\"packages\":{\"win64\":{\"file\":\"vantrel-" + version +
         "-win64.zip\",\"sha256\":\"" + std::string(64, 'c') + "\"}},\"notes\":[\"Faster\\ninstalls.\"]}";
}

HttpReply answer(int status, std::string body) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

struct Outcome {
  bool started = false;
  std::string out;
  bool answered = false;
  bool newer = false;
  ReleaseInfo info;
};

class ReleaseCheckEndToEnd : public ::testing::Test {
 protected:
  ReleaseCheckEndToEnd() {
    cache = tovrik::testing::useCacheBelow(env, home / "cache");
    env.set("CORVEL_LAUNCHER_TEST_UPDATE_URL", server.url("/latest.json"));
    env.set("CORVEL_OFFLINE", std::nullopt);
    env.set("CORVEL_LAUNCHER_SNAPSHOT", std::nullopt);
    // curl must talk to the local server directly, never through a proxy of the machine.
    for (const char* proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      env.set(proxy, std::nullopt);
  }

  Outcome check() {
    Outcome outcome;
    ::testing::internal::CaptureStdout();
    const std::shared_ptr<ReleaseCheck> state = startReleaseCheck(install.path());
    outcome.started = state != nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (state && !state->done.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    outcome.out = ::testing::internal::GetCapturedStdout();
    if (state) {
      EXPECT_TRUE(state->done.load()) << "the check did not end";
      std::lock_guard lock(state->mutex);
      outcome.answered = state->answered;
      outcome.newer = state->newer;
      outcome.info = state->info;
    }
    return outcome;
  }

  void useFakeCurl(const tovrik::testing::FakeCurl& fake) { tovrik::testing::useFakeCurl(env, tools.path(), fake); }

  // The names of the temporary download files in the cache folder.
  std::vector<std::string> partFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache, error)) {
      const std::string name = pathText(entry.path().filename());
      if (name.ends_with(".part")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path ownPartFile() const {
    return cache / ("latest.json." + std::to_string(currentProcessId()) + ".part");
  }

  TempFolder home;
  TempFolder install;
  TempFolder tools;
  LocalHttpServer server;
  EnvironmentGuard env;
  fs::path cache;
};

TEST_F(ReleaseCheckEndToEnd, GoodFilesOlderAndNewerVersions) {
  struct Case {
    std::string version;
    bool newer;
  };
  for (const Case& c : std::vector<Case>{{"0.3.0", false}, {"0.2.9", false}, {"0.3", false}, {"0.3.1", true},
                                         {"0.10", true}, {"1.0.0.0", true}}) {
    server.setReply("/latest.json", answer(200, releaseFile(c.version)));
    const Outcome outcome = check();
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.out, "update check: Project Vantrel " + c.version +
                               (c.newer ? " is out\n" : " is the newest (this launcher is up to date)\n"));
    EXPECT_TRUE(outcome.answered) << c.version;
    EXPECT_EQ(outcome.newer, c.newer) << c.version;
    EXPECT_EQ(outcome.info.version, c.version);
    EXPECT_EQ(outcome.info.downloadPage, websiteRoot() + "releases/" + c.version);
    EXPECT_EQ(outcome.info.date, "2024-06-01");
    EXPECT_EQ(outcome.info.packageFile, "vantrel-" + c.version + "-win64.zip");
    EXPECT_EQ(outcome.info.packageDigest, std::string(64, 'c'));
    EXPECT_EQ(outcome.info.notes, "- Fasterinstalls.\n");
  }
  // What curl asked for: the file, as the launcher, for JSON, with nothing that identifies the user.
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 6u);
  for (const std::string& request : requests) {
    EXPECT_EQ(request.rfind("GET /latest.json HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nUser-Agent: ProjectVantrel-launcher\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nAccept: application/json"), std::string::npos) << request;
    EXPECT_EQ(request.find("Cookie"), std::string::npos) << request;
  }
  // The downloaded file and its temporary are gone.
  EXPECT_FALSE(fs::exists(cache / "latest.json"));
  EXPECT_EQ(partFiles(), std::vector<std::string>{});
}

TEST_F(ReleaseCheckEndToEnd, EveryFailureEndsWithNoAnswerAndItsReason) {
  std::string oversized = releaseFile("0.3.1");
  oversized.insert(oversized.size() - 1, ",\"padding\":\"" + std::string(1100000, 'p') + "\"");
  HttpReply unmeasured = answer(200, oversized);
  unmeasured.sendLength = false;
  HttpReply toHttp = answer(302, "");
  toHttp.headers = {{"Location", server.url("/elsewhere.json")}};
  server.setReply("/elsewhere.json", answer(200, releaseFile("0.3.1")));

  struct Case {
    HttpReply reply;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {answer(200, "<html>maintenance</html>"), "not a JSON object"},
      {answer(200, ""), "not a JSON object"},
      {answer(200, "{\"version\":\"1\",\"url\":\"" + websiteRoot() + "\"}"), "no version of the form 0.2.9"},
      {answer(200, "{\"version\":\"0.3.0.0.1\",\"url\":\"" + websiteRoot() + "\"}"),
       "no version of the form 0.2.9"},
      {answer(200, "{\"version\":\"0.3.1\",\"url\":\"https://elsewhere.example/get\"}"),
       "the download page is not on " + websiteRoot()},
      {answer(200, "{\"version\":\"0.3.1\",\"url\":\"" + websiteRoot() + "a b\"}"),
       "the download page is not on " + websiteRoot()},
      {answer(404, "missing"), "curl exit 22"},
      {answer(500, "broken"), "curl exit 22"},
      // curl's own limit, from the announced length, and the launcher's own check without one.
      {answer(200, oversized), "the release file is larger than 1 MiB"},
      {unmeasured, "the release file is larger than 1 MiB"},
      {toHttp, "curl exit 1"},                      // redirects may only lead to https
  };
  for (const Case& c : cases) {
    server.setReply("/latest.json", c.reply);
    const Outcome outcome = check();
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.out, "update check: no answer (" + c.reason + ")\n") << c.reply.body.substr(0, 80);
    EXPECT_FALSE(outcome.answered);
    EXPECT_FALSE(outcome.newer);
    EXPECT_EQ(outcome.info.version, "");
    EXPECT_EQ(outcome.info.downloadPage, "");
  }
  EXPECT_FALSE(fs::exists(cache / "latest.json"));
  EXPECT_EQ(partFiles(), std::vector<std::string>{});
}

// The release file as curl left it: a named pipe there is refused, never read (a read would wait).
TEST_F(ReleaseCheckEndToEnd, AReleaseFileThatIsNoFileIsRefusedAtOncePosix) {
  tovrik::testing::FakeCurl pipe;
  pipe.outputIsPipe = true;
  useFakeCurl(pipe);
  Outcome outcome;
  EXPECT_TRUE(tovrik::testing::endsWithoutWaitingOn({cache / "latest.json"}, [&] { outcome = check(); }));
  EXPECT_EQ(outcome.out,
            "update check: no answer (the release file could not be read (it is not a file (a folder, a pipe or a "
            "device stands there)))\n");
  EXPECT_FALSE(outcome.answered);
  EXPECT_EQ(partFiles(), std::vector<std::string>{});
}

TEST_F(ReleaseCheckEndToEnd, AServerThatNeverAnswersIsCutOffByCurlsTimeLimit) {
  HttpReply silent;
  silent.neverAnswer = true;
  server.setReply("/latest.json", silent);
  const Outcome outcome = check();
  EXPECT_EQ(outcome.out, "update check: no answer (curl exit 28)\n");
  EXPECT_FALSE(outcome.answered);

  // Nobody listening at all.
  int closedPort = 0;
  {
    LocalHttpServer gone;
    closedPort = gone.port();
  }
  env.set("CORVEL_LAUNCHER_TEST_UPDATE_URL", "http://127.0.0.1:" + std::to_string(closedPort) + "/latest.json");
  EXPECT_EQ(check().out, "update check: no answer (curl exit 7)\n");
}

TEST_F(ReleaseCheckEndToEnd, ACurlThatHangsIsKilledAfterEightSeconds) {
  tovrik::testing::FakeCurl hanging;
  hanging.hang = true;
  useFakeCurl(hanging);
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = check();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(outcome.out, "update check: no answer (curl exit 1)\n");
  EXPECT_LT(seconds.count(), 30) << "curl was waited for instead of killed";
}

TEST_F(ReleaseCheckEndToEnd, CurlGetsItsArgumentsAndOfflineRunsStayAwayFromTheSite) {
  const fs::path argumentsFile = tools / "arguments.txt";
  tovrik::testing::FakeCurl recording;
  recording.argumentsFile = argumentsFile;
  recording.exitCode = 7;
  useFakeCurl(recording);
  const auto expectedArguments = [&](const std::string& protocol, const std::string& address) {
    std::string lines;
    for (const std::string& argument :
         {std::string("-q"), std::string("-fsS"), std::string("--max-time"), std::string("5"),
          std::string("--connect-timeout"), std::string("4"), std::string("--max-filesize"), std::string("1048576"),
          std::string("--proto"), protocol, std::string("-L"), std::string("--max-redirs"), std::string("2"),
          std::string("--proto-redir"), std::string("=https"), std::string("-A"),
          std::string("ProjectVantrel-launcher"), std::string("-H"), std::string("Accept: application/json"),
          std::string("-o"), pathText(ownPartFile()), address})
      lines += argument + "\n";
    return lines;
  };

  // The test address, fetched even when the launcher is told to stay offline.
  env.set("CORVEL_OFFLINE", "1");
  EXPECT_EQ(check().out, "update check: no answer (curl exit 7)\n");
  EXPECT_EQ(readFile(argumentsFile), expectedArguments("=http", server.url("/latest.json")));

  // Without a test address the site itself is asked (here only the stand-in curl hears it)...
  env.set("CORVEL_LAUNCHER_TEST_UPDATE_URL", std::nullopt);
  for (const std::optional<std::string>& offline : {std::optional<std::string>(), std::optional<std::string>(""),
                                                   std::optional<std::string>("0"), std::optional<std::string>("0yes")}) {
    env.set("CORVEL_OFFLINE", offline);
    fs::remove(argumentsFile);
    EXPECT_EQ(check().out, "update check: no answer (curl exit 7)\n") << offline.value_or("(unset)");
    EXPECT_EQ(readFile(argumentsFile), expectedArguments("=https", websiteRoot() + "latest.json"));
  }
  // ...unless the launcher runs offline or takes a snapshot.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"CORVEL_OFFLINE", "1"}, {"CORVEL_OFFLINE", "yes"}, {"CORVEL_LAUNCHER_SNAPSHOT", "shot.ppm"}}) {
    env.set("CORVEL_OFFLINE", std::nullopt);
    env.set(name, value);
    fs::remove(argumentsFile);
    const Outcome outcome = check();
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.out, "update check: offline, not asked\n") << name;
    EXPECT_FALSE(fs::exists(argumentsFile));
    env.set(name, std::nullopt);
  }
}

TEST_F(ReleaseCheckEndToEnd, TemporaryFilesAreOwnedByOneLauncherAndLeftOnesAreSweptAway) {
  // Left by launchers that ended while curl was writing, one being written by a launcher that
  // runs now, and files the check does not own.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const char* name : {"latest.json.4242.part", "latest.json.77.part", "latest.json.99.part",
                           "latest.json.x1.part", "latest.json..part", "other.json.4242.part"}) {
    writeFile(cache / name, "partial");
    if (std::string(name) != "latest.json.99.part") tovrik::testing::setModifiedTime(cache / name, old);
  }

  // While curl writes, the file carries this launcher's process id.
  const fs::path seen = tools / "seen.txt";
  tovrik::testing::FakeCurl writing;
  writing.outputNameFile = seen;
  writing.body = releaseFile("0.3.1");
  useFakeCurl(writing);
  const Outcome outcome = check();
  EXPECT_TRUE(outcome.answered) << outcome.out;
  EXPECT_EQ(readFile(seen), pathText(ownPartFile()));
  EXPECT_EQ(partFiles(), (std::vector<std::string>{"latest.json..part", "latest.json.99.part", "latest.json.x1.part",
                                                   "other.json.4242.part"}));
}

TEST_F(ReleaseCheckEndToEnd, WithoutCurlOrASearchPathPosix) {
  env.set("PATH", tools.path().string());
  EXPECT_EQ(check().out, "update check: no answer (curl.exe is not available)\n");
  env.set("PATH", "");
  EXPECT_EQ(check().out, "update check: no answer (no system folder)\n");
  env.set("PATH", std::nullopt);
  EXPECT_EQ(check().out, "update check: no answer (no system folder)\n");
}

TEST_F(ReleaseCheckEndToEnd, AFailedRenameReportsTheSystemsText) {
  server.setReply("/latest.json", answer(200, releaseFile("0.3.1")));
  writeFile(cache / "latest.json" / "keep", "in the way");
  const Outcome outcome = check();
  // Linux: "Is a directory"; Windows refuses the rename onto a folder as "Access is denied."
  EXPECT_EQ(outcome.out,
            "update check: no answer (" + systemErrorText(std::make_error_code(std::errc::is_a_directory)) + ")\n");
  EXPECT_EQ(partFiles(), std::vector<std::string>{});
}

TEST_F(ReleaseCheckEndToEnd, TurnedOffInLauncherConfAsksNobody) {
  server.setReply("/latest.json", answer(200, releaseFile("0.3.1")));
  ASSERT_TRUE(setUpdateCheck(install.path(), false));
  const Outcome off = check();
  EXPECT_FALSE(off.started);
  EXPECT_EQ(off.out, "update check: turned off, not asked\n");
  EXPECT_TRUE(server.requests().empty());

  ASSERT_TRUE(setUpdateCheck(install.path(), true));
  EXPECT_EQ(check().out, "update check: Project Vantrel 0.3.1 is out\n");
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace tovrik::launcher
