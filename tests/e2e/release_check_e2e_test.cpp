// The release check end to end: the system's curl (on Windows without one, the suite's stand-in)
// fetching from a local HTTP server on 127.0.0.1, or a fake curl where the test needs one that
// hangs or records its arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "common/text.h"
#include "common/website.h"
#include "manage/launcher_conf.h"
#include "platform/files.h"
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

  // The bytes of the regular files in the cache folder and below, links not followed.
  std::uintmax_t bytesInCache() const {
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(cache, error), end; !error && it != end; it.increment(error)) {
      std::error_code sizeError;
      if (fs::is_regular_file(it->symlink_status(sizeError))) bytes += it->file_size(sizeError);
    }
    return bytes;
  }

  // Something put at one of the names in the cache folder where earlier launchers wrote the
  // release file and its temporary.
  struct InTheWay {
    std::string what;
    fs::path name;
    std::function<void(const fs::path&)> make;
    // Left in place as it was (true) or removed (false); no value where the system cannot say.
    std::optional<bool> stays = false;
  };

  // Each thing in turn: the check answers from the server past it without waiting on it, it is
  // removed or stays as the row says, and nothing outside the cache folder changes.
  void expectAnswersPast(const std::vector<InTheWay>& rows) {
    server.setReply("/latest.json", answer(200, releaseFile("0.3.1")));
    writeFile(outsideFile(), "not the launcher's");
    writeFile(outsideFolder() / "kept.txt", "not the launcher's either");
    const auto outsideBefore = tovrik::testing::filesUnder(outside.path());
    const auto outsideTime = fs::last_write_time(outsideFile());
    const fs::perms outsideMode = fs::status(outsideFile()).permissions();
    for (const InTheWay& row : rows) {
      SCOPED_TRACE(row.what + " at " + pathText(row.name));
      const fs::path path = cache / row.name;
      row.make(path);
      const bool stays = row.stays.value_or(false);
      const auto standingBefore = stays ? tovrik::testing::filesUnder(path) : std::map<std::string, std::string>();
      Outcome outcome;
      EXPECT_TRUE(tovrik::testing::endsWithoutWaitingOn({path}, [&] { outcome = check(); }));
      EXPECT_EQ(outcome.out, "update check: Project Vantrel 0.3.1 is out\n");
      EXPECT_TRUE(outcome.answered);
      std::error_code error;
      if (row.stays) {
        EXPECT_EQ(fs::exists(fs::symlink_status(path, error)), *row.stays);
      }
      if (stays) {
        EXPECT_EQ(tovrik::testing::filesUnder(path), standingBefore);
      }
      EXPECT_EQ(tovrik::testing::filesUnder(outside.path()), outsideBefore);
      EXPECT_EQ(fs::last_write_time(outsideFile()), outsideTime);
      EXPECT_EQ(fs::status(outsideFile()).permissions(), outsideMode);
      removeTree(path, error);
    }
  }

  fs::path outsideFile() const { return outside / "outside.txt"; }
  fs::path outsideFolder() const { return outside / "outside folder"; }

  TempFolder home;
  TempFolder install;
  TempFolder tools;
  TempFolder outside;  // what links in the cache folder lead to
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

// A reply that announces no length and never ends: curl's --max-filesize cannot stop it, so the
// launcher reads curl's output itself and stops at the limit; at no moment does the cache folder
// hold more than the limit and one buffer (here it holds nothing at all).
TEST_F(ReleaseCheckEndToEnd, AReplyThatNeverEndsIsCutOffAtTheLimitWithoutFillingTheDisk) {
  constexpr std::uintmax_t kLimit = 1048576;
  constexpr std::uintmax_t kOneBuffer = 64 * 1024;
  HttpReply endless = answer(200, releaseFile("0.3.1") + std::string(16 * 1024, ' '));
  endless.endless = true;
  server.setReply("/latest.json", endless);

  std::atomic<bool> checking{true};
  std::uintmax_t peak = 0;
  std::thread watcher([&] {
    do {
      peak = std::max(peak, bytesInCache());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (checking);
  });
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = check();
  const auto took = std::chrono::steady_clock::now() - start;
  checking = false;
  watcher.join();

  EXPECT_EQ(outcome.out, "update check: no answer (the release file is larger than 1 MiB)\n");
  EXPECT_FALSE(outcome.answered);
  EXPECT_LE(peak, kLimit + kOneBuffer);
  // Stopped at the limit, not by curl's own time limit of 5 seconds.
  EXPECT_LT(took, std::chrono::seconds(4));
  EXPECT_FALSE(fs::exists(cache / "latest.json"));
  EXPECT_EQ(partFiles(), std::vector<std::string>{});
}

// A folder, or a link to one, at the names of the release file and its temporary: removed when
// it holds nothing, left as it is when it holds something (the launcher never puts a folder there,
// so its contents are somebody else's); the check answers either way.
TEST_F(ReleaseCheckEndToEnd, FoldersAtTheNamesOfEarlierChecksNeverHoldItUp) {
  const auto emptyFolder = [](const fs::path& path) { fs::create_directory(path); };
  const auto fullFolder = [](const fs::path& path) { writeFile(path / "keep" / "notes.txt", "someone's notes"); };
  const auto linkToOutsideFolder = [this](const fs::path& path) {
    std::string whyNot;
    ASSERT_TRUE(tovrik::testing::makeFolderLink(path, outsideFolder(), whyNot)) << whyNot;
  };
  // Under Wine a folder link is a Unix link, which Windows' calls cannot remove at all (on Windows
  // RemoveDirectoryW removes a junction itself); there it only must not stop the check.
  const std::optional<bool> linkStays = std::string(systemName()) == "Windows" ? std::nullopt : std::optional(false);
  const fs::path ownPart = ownPartFile().filename();
  expectAnswersPast({
      {"an empty folder", "latest.json", emptyFolder},
      {"a folder with files", "latest.json", fullFolder, true},
      {"a link to a folder outside", "latest.json", linkToOutsideFolder, linkStays},
      {"an empty folder", ownPart, emptyFolder},
      {"a folder with files", "latest.json.4242.part", fullFolder, true},
      {"a link to a folder outside", "latest.json.4242.part", linkToOutsideFolder, linkStays},
  });
}

// A named pipe, a device or a link to a file outside at those names: removed without being opened
// (a link itself, never what it leads to), and never waited on.
TEST_F(ReleaseCheckEndToEnd, PipesDevicesAndLinksAtTheNamesOfEarlierChecksNeverHoldItUpPosix) {
  const auto pipe = [](const fs::path& path) { tovrik::testing::makeNamedPipe(path); };
  const auto linkToZeros = [](const fs::path& path) { fs::create_symlink("/dev/zero", path); };
  const auto linkToOutsideFile = [this](const fs::path& path) { fs::create_symlink(outsideFile(), path); };
  const fs::path ownPart = ownPartFile().filename();
  expectAnswersPast({
      {"a named pipe", "latest.json", pipe},
      {"a link to /dev/zero", "latest.json", linkToZeros},
      {"a link to a file outside", "latest.json", linkToOutsideFile},
      {"a named pipe", ownPart, pipe},
      {"a link to /dev/zero", ownPart, linkToZeros},
      {"a link to a file outside", "latest.json.4242.part", linkToOutsideFile},
  });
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
          std::string("-o"), std::string("-"), address})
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

TEST_F(ReleaseCheckEndToEnd, FilesLeftByEarlierChecksAreSweptAwayOnceOld) {
  // Left by launchers that ended while curl was writing, one being written by a launcher that
  // runs now, a release file read back by an older launcher, and files the check does not own.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const char* name : {"latest.json", "latest.json.4242.part", "latest.json.77.part", "latest.json.99.part",
                           "latest.json.x1.part", "latest.json..part", "other.json.4242.part", "latest.json.old"}) {
    writeFile(cache / name, "partial");
    if (std::string(name) != "latest.json.99.part") tovrik::testing::setModifiedTime(cache / name, old);
  }

  server.setReply("/latest.json", answer(200, releaseFile("0.3.1")));
  const Outcome outcome = check();
  EXPECT_TRUE(outcome.answered) << outcome.out;
  EXPECT_FALSE(fs::exists(cache / "latest.json"));
  EXPECT_TRUE(fs::exists(cache / "latest.json.old"));
  EXPECT_EQ(partFiles(), (std::vector<std::string>{"latest.json..part", "latest.json.99.part", "latest.json.x1.part",
                                                   "other.json.4242.part"}));

  // A release file just written may be an older launcher's, which reads it back in a moment.
  writeFile(cache / "latest.json", "just written");
  EXPECT_TRUE(check().answered);
  EXPECT_EQ(readFile(cache / "latest.json"), "just written");
}

TEST_F(ReleaseCheckEndToEnd, WithoutCurlOrASearchPathPosix) {
  env.set("PATH", tools.path().string());
  EXPECT_EQ(check().out, "update check: no answer (curl.exe is not available)\n");
  env.set("PATH", "");
  EXPECT_EQ(check().out, "update check: no answer (no system folder)\n");
  env.set("PATH", std::nullopt);
  EXPECT_EQ(check().out, "update check: no answer (no system folder)\n");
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
