// Compressed images converted by the real dolphin-tool install exactly like the plain image; a
// converter that fails, writes nothing, stalls or is interrupted is reported (or ends with the
// launcher) and leaves nothing behind; an image that is plainly no GameCube disc never reaches it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "support/command_line_fixture.h"
#include "support/process_state.h"

namespace tovrik::launcher {
namespace {

using testing::packageFolder;
using testing::readFile;
using testing::RunResult;
using testing::writeFile;
namespace fs = std::filesystem;

const fs::path kDolphinTool = "/usr/games/dolphin-tool";

// Every file of the tree with its bytes, by relative path.
std::map<std::string, std::string> treeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    tree[name] = entry.is_regular_file() ? readFile(entry.path()) : "<folder>";
  }
  return tree;
}

class ConversionInstall : public testing::CommandLineTest {
 protected:
  // A run with the test's own temporary folder, and time for a slow conversion.
  RunResult run(const fs::path& program, const std::vector<std::string>& arguments, const testing::Environment& extra = {}) {
    testing::Environment environment = {{"TMPDIR", (temp / "tmp").string()}};
    for (const auto& [name, value] : extra) environment[name] = value;
    fs::create_directories(temp / "tmp");
    testing::RunRequest converting = request(program, arguments, environment);
    converting.timeoutSeconds = 300;
    return testing::runProgram(converting);
  }

  fs::path plainDisc() {
    const fs::path disc = temp / "disc.iso";
    if (!fs::exists(disc)) sampleDisc("disc.iso");
    return disc;
  }

  // The head of an RVZ image holding the sample disc, as far as the launcher reads it before
  // converting: enough for a fake converter to be handed the file.
  fs::path rvzOfTheSampleDisc(const std::string& name) {
    std::string head(0x58, '\0');
    head.replace(0, 4, "RVZ\x01", 4);
    head[0x4B] = 1;  // a GameCube disc
    writeFile(temp / name, head + readFile(plainDisc()).substr(0, 0x80) + std::string(4096, '\x33'));
    return temp / name;
  }

  // A fake converter on PATH: it records its arguments, its process id and its parent's, then runs
  // `body` (its output ISO is "$5").
  std::string fakeConverterPath(const std::string& body) {
    writeFile(temp / "bin/dolphin-tool",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (temp / "args").string() + "\"\necho $$ > \"" +
                  (temp / "converter.pid").string() + "\"\necho $PPID > \"" + (temp / "launcher.pid").string() +
                  "\"\n" + body);
    fs::permissions(temp / "bin/dolphin-tool", fs::perms::owner_all);
    return (temp / "bin").string() + ":/usr/bin:/bin";
  }

  std::vector<std::string> recordedArguments() {
    std::vector<std::string> lines;
    std::string text = readFile(temp / "args");
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

  // Ended and reaped: neither running nor a zombie, after a short grace for its last reaping.
  bool processGone(const fs::path& pidFile) {
    const pid_t pid = static_cast<pid_t>(std::stol(readFile(pidFile)));
    for (int i = 0; i < 100; ++i) {
      if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);  // do not leave it behind when the check fails
    return false;
  }
};

// Writes a little, then never ends and never writes again: what dolphin-tool does with an image
// it does not expect.
constexpr const char* kHangs = "printf partial > \"$5\"\nexec sleep 600\n";

TEST_F(ConversionInstall, RvzWiaAndGczInstallLikeThePlainImage) {
  if (!fs::exists(kDolphinTool)) GTEST_SKIP() << "dolphin-tool (Debian package dolphin-emu) is not installed";
  const fs::path disc = plainDisc();
  const RunResult plain =
      run(packageFolder() / "corvel-launcher.exe", {"--rom", disc.string(), "--install-dir", (temp / "plain").string(),
                                                    "--extract-only"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const auto expected = treeOf(temp / "plain/assets");

  struct Form {
    const char* name;
    std::vector<std::string> options;
  } forms[] = {{"game.RVZ", {"-f", "rvz", "-b", "131072", "-c", "zstd", "-l", "5"}},
               {"game.wia", {"-f", "wia", "-b", "2097152", "-c", "lzma", "-l", "5"}},
               {"game.gcz", {"-f", "gcz", "-b", "32768"}}};
  for (const Form& form : forms) {
    std::vector<std::string> convert = {"convert", "-u", (temp / "maker").string(), "-i", disc.string(),
                                        "-o", (temp / form.name).string()};
    convert.insert(convert.end(), form.options.begin(), form.options.end());
    const RunResult made = run(kDolphinTool, convert);
    ASSERT_EQ(made.exitCode, 0) << form.name << made.out << made.err;

    const fs::path folder = temp / (std::string("from ") + form.name);
    const RunResult installed =
        run(packageFolder() / "corvel-launcher.exe", {"--rom", (temp / form.name).string(), "--install-dir",
                                                      folder.string(), "--dolphin-tool", kDolphinTool.string(),
                                                      "--extract-only"});
    ASSERT_EQ(installed.exitCode, 0) << form.name << installed.out << installed.err;
    EXPECT_NE(installed.out.find("Converting the disc to a temporary ISO...\n"), std::string::npos);
    EXPECT_NE(installed.out.find("Checking the image... ok.\n"), std::string::npos) << form.name;
    EXPECT_EQ(treeOf(folder / "assets"), expected) << form.name;
    // The temporary ISO went with its folder, and with it the converter's settings.
    EXPECT_TRUE(fs::is_empty(temp / "tmp")) << form.name;
    EXPECT_FALSE(fs::exists(temp / "home/.local/share/dolphin-emu")) << form.name;
  }
}

TEST_F(ConversionInstall, AConverterFoundOnThePathThatFailsOrWritesNothingIsReported) {
  const std::string path = fakeConverterPath("exit 3\n");
  rvzOfTheSampleDisc("game.rvz");
  RunResult failed = run(packageFolder() / "corvel-launcher.exe",
                         {"--rom", (temp / "game.rvz").string(), "--install-dir", (temp / "g").string()},
                         {{"PATH", path}});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.err, "Installation error: Disc conversion failed (dolphin-tool exit 3). Check free space in the "
                        "temporary folder and try your disc image in Dolphin.\n");

  fakeConverterPath(": > \"$5\"\nexit 0\n");
  failed = run(packageFolder() / "corvel-launcher.exe",
               {"--rom", (temp / "game.rvz").string(), "--install-dir", (temp / "g").string()}, {{"PATH", path}});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.err,
            "Installation error: The converter did not produce an ISO. Check free space and your disc image.\n");
  EXPECT_TRUE(fs::is_empty(temp / "tmp"));
  EXPECT_FALSE(fs::exists(temp / "g/assets"));

  // Without any converter the command line is told how to give one.
  failed = run(packageFolder() / "corvel-launcher.exe",
               {"--rom", (temp / "game.rvz").string(), "--install-dir", (temp / "g").string()},
               {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(failed.err, "Installation error: Compressed images need dolphin-tool from a Dolphin installation. Choose it "
                        "when prompted, or select an ISO/GCM. For command-line installs, use --dolphin-tool PATH.\n");
}

TEST_F(ConversionInstall, TheConverterKeepsItsSettingsInThePrivateFolder) {
  const std::string path = fakeConverterPath("cp \"" + plainDisc().string() + "\" \"$5\"\nexit 0\n");
  const RunResult installed =
      run(packageFolder() / "corvel-launcher.exe",
          {"--rom", rvzOfTheSampleDisc("game.rvz").string(), "--install-dir", (temp / "g").string(), "--extract-only"},
          {{"PATH", path}});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  const std::vector<std::string> arguments = recordedArguments();
  ASSERT_EQ(arguments.size(), 9u) << readFile(temp / "args");
  EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + 3),
            (std::vector<std::string>{"convert", "-i", (temp / "game.rvz").string()}));
  const fs::path iso = arguments[4];
  EXPECT_EQ(arguments[3], "-o");
  EXPECT_EQ(iso.parent_path().parent_path(), temp / "tmp");
  EXPECT_EQ(iso.parent_path().filename().string().rfind("corvel-disc-", 0), 0u);
  EXPECT_EQ(std::vector<std::string>(arguments.begin() + 5, arguments.end()),
            (std::vector<std::string>{"-f", "iso", "-u", (iso.parent_path() / "user").string()}));
  EXPECT_TRUE(fs::is_empty(temp / "tmp"));
}

TEST_F(ConversionInstall, AConverterThatStallsIsEndedAndReported) {
  const std::string path = fakeConverterPath(kHangs);
  const auto start = std::chrono::steady_clock::now();
  const RunResult stalled =
      run(packageFolder() / "corvel-launcher.exe",
          {"--rom", rvzOfTheSampleDisc("game.rvz").string(), "--install-dir", (temp / "g").string()},
          {{"PATH", path}, {"CORVEL_LAUNCHER_TEST_CONVERTER_STALL_SECONDS", "1"}});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(stalled.exitCode, 1);
  EXPECT_NE(stalled.out.find("Converting the disc to a temporary ISO...\n"), std::string::npos);
  EXPECT_EQ(stalled.err,
            "Installation error: The disc conversion stopped making progress: dolphin-tool wrote nothing for 1 "
            "seconds, so the launcher ended it. Your disc image may be damaged or hold a disc that is not a GameCube "
            "disc; check it in Dolphin.\n");
  EXPECT_TRUE(processGone(temp / "converter.pid"));
  EXPECT_TRUE(fs::is_empty(temp / "tmp"));
  EXPECT_FALSE(fs::exists(temp / "g/assets"));
}

TEST_F(ConversionInstall, CtrlCDuringTheConversionEndsTheConverterAndCleansUp) {
  const std::string path = fakeConverterPath(kHangs);
  const fs::path image = rvzOfTheSampleDisc("game.rvz");
  RunResult interrupted;
  std::thread launcher([&] {
    interrupted = run(packageFolder() / "corvel-launcher.exe",
                      {"--rom", image.string(), "--install-dir", (temp / "g").string()}, {{"PATH", path}});
  });
  // Once the converter has written its first bytes, Ctrl-C reaches the launcher (only the
  // launcher: a terminal would signal the converter too, which would prove less).
  const auto converterWorking = [&] {
    if (!fs::exists(temp / "launcher.pid")) return false;
    std::error_code error;
    for (fs::recursive_directory_iterator it(temp / "tmp", error), end; !error && it != end; it.increment(error)) {
      if (it->path().filename() == "disc.iso") return true;
    }
    return false;
  };
  for (int i = 0; i < 1500 && !converterWorking(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const bool working = converterWorking();
  EXPECT_TRUE(working);
  if (working) ::kill(static_cast<pid_t>(std::stol(readFile(temp / "launcher.pid"))), SIGINT);
  launcher.join();

  EXPECT_FALSE(interrupted.timedOut);
  EXPECT_EQ(interrupted.exitCode, 128 + SIGINT) << interrupted.out << interrupted.err;
  EXPECT_TRUE(processGone(temp / "converter.pid"));
  EXPECT_TRUE(fs::is_empty(temp / "tmp"));
  EXPECT_FALSE(fs::exists(temp / "g/assets"));
}

TEST_F(ConversionInstall, KillingTheLauncherEndsTheConverterAndWhatItStarted) {
  // A converter behind a wrapper: the real work runs in a program the converter started.
  const std::string path = fakeConverterPath("sleep 600 &\necho $! > \"" + (temp / "worker.pid").string() +
                                             "\"\nprintf partial > \"$5\"\nwait\n");
  const fs::path image = rvzOfTheSampleDisc("game.rvz");
  RunResult killed;
  std::thread launcher([&] {
    killed = run(packageFolder() / "corvel-launcher.exe",
                 {"--rom", image.string(), "--install-dir", (temp / "g").string()}, {{"PATH", path}});
  });
  const long worker = testing::waitForIdFile((temp / "worker.pid").string(), std::chrono::seconds(60));
  const long converter = testing::waitForIdFile((temp / "converter.pid").string(), std::chrono::seconds(1));
  const long launcherId = testing::waitForIdFile((temp / "launcher.pid").string(), std::chrono::seconds(1));
  if (launcherId > 0) ::kill(static_cast<pid_t>(launcherId), SIGKILL);  // as kill -9 would
  launcher.join();

  ASSERT_GT(worker, 0) << killed.out << killed.err;
  ASSERT_GT(converter, 0);
  EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.out << killed.err;
  EXPECT_TRUE(testing::processEndsWithin(converter, std::chrono::seconds(5))) << "the converter outlived the launcher";
  EXPECT_TRUE(testing::processEndsWithin(worker, std::chrono::seconds(5)))
      << "the program the converter started outlived the launcher";
  ::kill(static_cast<pid_t>(worker), SIGKILL);
  ::kill(static_cast<pid_t>(converter), SIGKILL);
}

TEST_F(ConversionInstall, ImagesThatArePlainlyNoGameCubeDiscNeverReachTheConverter) {
  const std::string path = fakeConverterPath("exit 0\n");
  // A Wii disc header (its magic word at 0x18, none at 0x1C) in a file named like a GCZ image.
  std::string wii = readFile(plainDisc());
  wii.replace(0, 6, "RSPE01");
  wii.replace(0x18, 8, std::string("\x5D\x1C\x9E\xA3\0\0\0\0", 8));
  writeFile(temp / "wii.gcz", wii);
  const RunResult refused = run(packageFolder() / "corvel-launcher.exe",
                                {"--rom", (temp / "wii.gcz").string(), "--install-dir", (temp / "g").string()},
                                {{"PATH", path}});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "Installation error: Unrecognised disc: RSPE01, revision 1.\n\nSupported discs:\n"
                         "  - Tovrik USA Rev. 1 (GTVE01, revision 1)\n"
                         "  - Tovrik Europa (En, Fr, De, Es, It) (GTVP01, revision 0)\n");
  EXPECT_EQ(refused.out.find("Converting"), std::string::npos);
  EXPECT_FALSE(fs::exists(temp / "args"));  // the converter never ran
  EXPECT_TRUE(fs::is_empty(temp / "tmp"));
}

}  // namespace
}  // namespace tovrik::launcher
