// Closing the window while the install works: the work stops and cleans up, and the window
// reports the cancelled install instead of ending. The hub here is scripted in this process; its
// progress requests the interrupt as the real windows do when their close arrives.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "core/install_flow.h"
#include "platform/interrupt.h"
#include "support/environment_guard.h"
#include "support/installed_package.h"
#include "support/run_program.h"
#include "support/scripted_hub.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using testing::EnvironmentGuard;
using testing::readFile;
using testing::ScriptedHub;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// The line ScriptedHub records for the message box after a cancel, in the form "ask: title | text
// (kind) -> chosen button".
constexpr const char* kCancelledBox =
    "ask: Installation did not finish | The installation was cancelled. Nothing was installed, and the temporary "
    "files were removed. (error) -> Close";

// Closes the window (requests the interrupt) at the first progress of `stage` once `ready` holds.
class ClosingHub : public ScriptedHub {
 public:
  // `sink` must outlive the hub; the flow destroys the hub before returning, so the destructor
  // copies the log out.
  ClosingHub(std::string stage, std::function<bool()> ready, std::vector<std::string>& sink)
      : stage_(std::move(stage)), ready_(std::move(ready)), sink_(sink) {}
  ~ClosingHub() override { sink_ = log; }

  // The base call records the progress first, so the log shows the stage before the close.
  void progress(int percent, const std::string& detail, const std::string& stage) override {
    ScriptedHub::progress(percent, detail, stage);
    // closed_ makes the close happen at most once; ready_ lets a test delay it until the work it
    // wants to interrupt is really under way.
    if (!closed_ && stage == stage_ && ready_()) {
      closed_ = true;
      log.push_back("close during " + stage);
      // The window's close is simulated by the same interrupt request the real windows make.
      requestInterrupt();
    }
  }

 private:
  std::string stage_;
  std::function<bool()> ready_;
  std::vector<std::string>& sink_;
  bool closed_ = false;
};

class InstallCancel : public ::testing::Test {
 protected:
  TempFolder temp;
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_PRESS", "install"},
                       {"DISPLAY", std::nullopt},
                       {"WAYLAND_DISPLAY", std::nullopt},
                       {"CORVEL_LAUNCHER_TEST_STEAM_DIR", std::nullopt},
                       {"TOVRIK_TEST_STEAMOS", std::nullopt}};

  // TMPDIR and the Steam folder depend on temp, so they are set here through the same guard rather
  // than in its initializer.
  void SetUp() override {
    fs::create_directories(temp / "tmp");
    env.set("TMPDIR", (temp / "tmp").string());
    env.set("CORVEL_LAUNCHER_TEST_STEAM_DIR", (temp / "steam").string());
  }

  // The interrupt is process-wide; clearing it keeps a test that stopped early from cancelling the
  // next test's flow.
  void TearDown() override { clearInterrupt(); }

  fs::path sampleDisc() { return testing::makeSampleDisc(temp / "disc.iso"); }

  // Runs the flow with the hub until it returns; the hub's log lands in `log`.
  int runFlow(std::unique_ptr<ClosingHub> hub, const std::string& image) {
    // Only one choice is queued; the expected logs end with a second chooseInstall after the
    // cancel box.
    hub->installChoices.push_back({true, image, (temp / "game").string()});
    // The raw pointer is taken before release() hands ownership to the flow.
    ScriptedHub* view = hub.get();
    ::testing::internal::CaptureStdout();
    const int code = runInstallFlow(StartOptions{}, testing::packageFolder(),
                                    std::unique_ptr<InstallerUi>(hub.release()), view, false, false, {});
    ::testing::internal::GetCapturedStdout();
    return code;
  }

  std::vector<std::string> log;
};

TEST_F(InstallCancel, ClosingDuringTheConversionEndsTheConverterAndRemovesTheTemporaryFolder) {
  // A converter that writes a little and never ends, found on the search path.
  writeFile(temp / "bin/dolphin-tool", "#!/bin/sh\necho $$ > \"" + (temp / "converter.pid").string() +
                                           "\"\nprintf partial > \"$5\"\nexec sleep 600\n");
  fs::permissions(temp / "bin/dolphin-tool", fs::perms::owner_all);
  env.set("PATH", (temp / "bin").string() + ":/usr/bin:/bin");
  // A 0x58-byte header beginning with the bytes "RVZ\x01", followed by the sample disc's first
  // 0x80 bytes; the test expects the launcher to send this file to the converter.
  std::string rvz(0x58, '\0');
  rvz.replace(0, 4, "RVZ\x01", 4);
  rvz[0x4B] = 1;
  writeFile(temp / "game.rvz", rvz + readFile(sampleDisc()).substr(0, 0x80));

  // True once a disc.iso exists under temp/tmp and the script has written its pid, so the close
  // arrives while the converter is running; the error_code walk avoids throwing if the folder
  // changes mid-scan.
  const auto converterWorking = [&] {
    std::error_code error;
    for (fs::recursive_directory_iterator it(temp / "tmp", error), end; !error && it != end; it.increment(error)) {
      if (it->path().filename() == "disc.iso" && fs::exists(temp / "converter.pid")) return true;
    }
    return false;
  };
  // The script sleeps 600 seconds, so finishing within 60 seconds shows the converter was ended
  // rather than waited for.
  const auto start = std::chrono::steady_clock::now();
  auto hub = std::make_unique<ClosingHub>("Converting disc", converterWorking, log);
  // A cancel is not a failure of the flow: it shows the box, offers the setup again and returns 0.
  EXPECT_EQ(runFlow(std::move(hub), (temp / "game.rvz").string()), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(log, (std::vector<std::string>{"chooseInstall", "close during Converting disc", kCancelledBox,
                                           "chooseInstall"}));
  EXPECT_FALSE(interruptRequested());  // handled: the window stays usable
  const pid_t converter = static_cast<pid_t>(std::stol(readFile(temp / "converter.pid")));
  // kill with signal 0 only checks for the process; failing with ESRCH means it no longer exists.
  EXPECT_TRUE(::kill(converter, 0) != 0 && errno == ESRCH);
  // If the converter survived, it is killed here so the 600-second sleep does not outlive the
  // test.
  if (::kill(converter, 0) == 0) ::kill(converter, SIGKILL);
  EXPECT_TRUE(fs::is_empty(temp / "tmp"));
  EXPECT_FALSE(fs::exists(temp / "game/assets"));
}

TEST_F(InstallCancel, ClosingDuringTheDiscCheckStopsIt) {
  const std::string disc = sampleDisc().string();
  // The condition is always true, so the close comes at the first "Checking disc" progress.
  EXPECT_EQ(runFlow(std::make_unique<ClosingHub>("Checking disc", [] { return true; }, log), disc), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"chooseInstall", "close during Checking disc", kCancelledBox,
                                           "chooseInstall"}));
  EXPECT_FALSE(interruptRequested());
  EXPECT_FALSE(fs::exists(temp / "game/assets"));
}

TEST_F(InstallCancel, AClosingThatComesAfterTheDataIsInPlaceChangesNothing) {
  const std::string disc = sampleDisc().string();
  EXPECT_EQ(runFlow(std::make_unique<ClosingHub>("Finishing", [] { return true; }, log), disc), 0);
  // Three entries (chooseInstall, the close, showComplete): no cancel box and no second setup,
  // because a close this late is ignored.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "close during Finishing");
  // rfind with position 0 matches only at the start, so this is a starts-with check.
  EXPECT_EQ(log[2].rfind("showComplete: " + (temp / "game").string(), 0), 0u);
  EXPECT_FALSE(interruptRequested());
  EXPECT_TRUE(fs::is_regular_file(temp / "game/corvel.exe"));
}

}  // namespace
}  // namespace tovrik::launcher
