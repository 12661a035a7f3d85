/*
 * Runs the disc conversion helpers on a POSIX system: needsConversion choosing by extension,
 * findConverter searching beside the launcher and then PATH, convertToTemporaryIso managing a
 * private folder under TMPDIR, and runConverter starting a tool and watching it through a
 * ConverterWatch. Small shell scripts are run as the converter and record their arguments, process
 * id or output, so each test can check what the tool saw and did. EnvironmentGuard sets PATH,
 * TMPDIR or the stall-limit variable for a test. Tests that leave a tool running check with kill
 * that it has ended.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "disc/conversion.h"
#include "common/text.h"
#include "platform/interrupt.h"
#include "platform/self.h"
#include "support/environment_guard.h"
#include "support/process_ids.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using testing::EnvironmentGuard;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// Adds a shell line and gives the owner read, write and execute rights so the script can be run
// directly.
void writeScript(const fs::path& path, const std::string& body) {
  writeFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
}

TEST(NeedsConversion, LooksAtTheLastExtensionInAnyCase) {
  // Only the final extension counts, in any letter case; a bare name with no dot, an extension on
  // a parent folder, or .rvz before .iso does not.
  const std::pair<const char*, bool> cases[] = {
      {"game.RVZ", true}, {"a/b.wia", true}, {"c.Gcz", true},      {"game.nkit.iso", false},
      {"x.iso", false},   {"rvz", false},    {"x.rvz.iso", false}, {"dir.rvz/x.ciso", false}};
  for (const auto& [name, expected] : cases) EXPECT_EQ(needsConversion(name), expected) << name;
}

TEST(FindConverter, BesideTheLauncherWinsThenQuotedPathEntries) {
  TempFolder root;
  writeScript(root / "path one/dolphin-tool", "exit 0\n");
  // A missing entry comes first and is passed over; the quoted entry holds a space and must still
  // be found.
  EnvironmentGuard env{{"PATH", "/nonexistent:\"" + (root / "path one").string() + "\":/usr/bin"}};
  EXPECT_EQ(findConverter(root / "launcher"), root / "path one/dolphin-tool");

  // writeScript also creates the launcher folder; a DolphinTool.exe there wins over the tool on
  // PATH.
  writeScript(root / "launcher/DolphinTool.exe", "exit 0\n");
  EXPECT_EQ(findConverter(root / "launcher"), root / "launcher/DolphinTool.exe");

  // With nothing beside the launcher or on PATH, the result is an empty path.
  env.set("PATH", (root / "empty").string());
  EXPECT_EQ(findConverter(root / "elsewhere"), fs::path());
}

TEST(ConvertToTemporaryIso, KeepsTheIsoInAPrivateFolderUntilCleared) {
  TempFolder root;
  // TMPDIR points at the test's folder, so conversion folders land where the test can inspect
  // them.
  EnvironmentGuard env{{"TMPDIR", root.path().string()}};
  TemporaryConversion conversion;
  std::string error;

  // No conversion needed: nothing is made.
  const Converter mustNotRun = [](const fs::path&, const fs::path&, std::string&) -> bool {
    ADD_FAILURE() << "converter ran for a plain image";
    return false;
  };
  // A .iso needs no conversion, so success comes without calling the converter and isoPath stays
  // empty.
  EXPECT_TRUE(convertToTemporaryIso(conversion, root / "game.iso", mustNotRun, error));
  EXPECT_TRUE(conversion.isoPath.empty());

  const Converter writesIso = [](const fs::path& image, const fs::path& iso, std::string&) {
    writeFile(iso, "converted " + image.filename().string());
    return true;
  };
  ASSERT_TRUE(convertToTemporaryIso(conversion, root / "game.RVZ", writesIso, error)) << error;
  // The ISO is named disc.iso inside a corvel-disc- folder directly under TMPDIR.
  EXPECT_EQ(conversion.isoPath, conversion.folder / "disc.iso");
  EXPECT_EQ(conversion.folder.parent_path(), root.path());
  EXPECT_EQ(conversion.folder.filename().string().rfind("corvel-disc-", 0), 0u);
  EXPECT_EQ(readFile(conversion.isoPath), "converted game.RVZ");

  // A new conversion with the same record removes the previous folder first.
  const fs::path first = conversion.folder;
  ASSERT_TRUE(convertToTemporaryIso(conversion, root / "again.wia", writesIso, error));
  EXPECT_FALSE(fs::exists(first));
  const fs::path second = conversion.folder;
  // clear() deletes the folder and empties the record.
  conversion.clear();
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(conversion.folder.empty());
}

TEST(ConvertToTemporaryIso, FailuresLeaveNoFolderBehind) {
  TempFolder root;
  EnvironmentGuard env{{"TMPDIR", root.path().string()}};
  TemporaryConversion conversion;
  std::string error;

  const Converter writesNothing = [](const fs::path&, const fs::path& iso, std::string&) {
    writeFile(iso, "");
    return true;
  };
  EXPECT_FALSE(convertToTemporaryIso(conversion, root / "game.gcz", writesNothing, error));
  // An empty ISO counts as failure even though the converter returned true.
  EXPECT_EQ(error, "The converter did not produce an ISO. Check free space and your disc image.");

  const Converter fails = [](const fs::path&, const fs::path&, std::string& e) {
    e = "converter said no";
    return false;
  };
  // The converter's own message is passed through unchanged.
  EXPECT_FALSE(convertToTemporaryIso(conversion, root / "game.rvz", fails, error));
  EXPECT_EQ(error, "converter said no");
  EXPECT_TRUE(conversion.folder.empty());
  // An empty root shows that both failed attempts removed their folders.
  EXPECT_TRUE(fs::is_empty(root.path()));
}

// A conversion killed with its launcher leaves its folder (up to a whole disc); the next run that
// converts removes it and says so, and leaves alone the folder of a launcher that still runs.
TEST(ConvertToTemporaryIso, FoldersOfEndedConversionsAreSwept) {
  TempFolder root;
  EnvironmentGuard env{{"TMPDIR", root.path().string()}};
  const long ended = testing::endedProcessId();
  ASSERT_GT(ended, 0);
  // Folder names carry p, the owning launcher's process id and a number; this one belongs to a
  // process that has ended.
  const fs::path abandoned = root / ("corvel-disc-p" + std::to_string(ended) + "-77");
  const fs::path live = root / ("corvel-disc-p" + std::to_string(currentProcessId()) + "-78");
  // Without the p form the owner cannot be told, so this folder is left alone.
  const fs::path otherForm = root / "corvel-disc-123-456";
  for (const fs::path& folder : {abandoned, live, otherForm}) writeFile(folder / "disc.iso", "half a disc");

  const Converter writesIso = [](const fs::path&, const fs::path& iso, std::string&) {
    writeFile(iso, "converted");
    return true;
  };
  TemporaryConversion conversion;
  std::string error;
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(convertToTemporaryIso(conversion, root / "game.rvz", writesIso, error)) << error;
  // Only the ended process's folder is reported, as one line on standard output.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "convert: removed the temporary folder " + quotedPath(abandoned) +
                                                          " left by a conversion that was stopped\n");
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(live / "disc.iso"));
  EXPECT_TRUE(fs::exists(otherForm / "disc.iso"));
  // The new folder carries the current process id in the same p form, like the live folder that
  // was kept.
  EXPECT_EQ(conversion.folder.filename().string().rfind("corvel-disc-p" + std::to_string(currentProcessId()) + "-", 0),
            0u);
  conversion.clear();
}

// The lambda keeps ticks by reference, so the counter must outlive the returned watch.
ConverterWatch ticking(int& ticks) {
  ConverterWatch watch;
  watch.onTick = [&ticks] { ++ticks; };
  return watch;
}

TEST(RunConverter, PassesTheArgumentsAndReportsItsEnd) {
  TempFolder root;
  // The script writes each argument followed by | into args beside itself and sleeps 0.3 seconds
  // so the watch ticks more than once.
  writeScript(root / "ok-tool", "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\nsleep 0.3\nexit 0\n");
  writeScript(root / "bad-tool", "exit 3\n");
  std::string error;
  int ticks = 0;
  // The space and $HOME in the name must reach the tool unchanged, showing no shell expands the
  // arguments.
  const fs::path image = root / "my disc $HOME.rvz";
  const fs::path iso = root / "conversion/out.iso";
  ASSERT_TRUE(runConverter(root / "ok-tool", image, iso, ticking(ticks), error)) << error;
  // The converter's user folder sits beside the ISO, inside the private folder.
  EXPECT_EQ(readFile(root / "args"), "convert|-i|" + image.string() + "|-o|" + iso.string() + "|-f|iso|-u|" +
                                         (root / "conversion/user").string() + "|");
  EXPECT_GE(ticks, 2);

  // An empty watch is enough; the tool's nonzero exit code is quoted in the message.
  EXPECT_FALSE(runConverter(root / "bad-tool", image, root / "out.iso", {}, error));
  EXPECT_EQ(error,
            "Disc conversion failed (dolphin-tool exit 3). Check free space in the temporary folder and try your "
            "disc image in Dolphin.");

  // A tool that does not exist fails to start, with error 2 in the message instead of an exit
  // code.
  EXPECT_FALSE(runConverter(root / "missing-tool", image, root / "out.iso", {}, error));
  EXPECT_EQ(error, "Could not start dolphin-tool (Linux error 2). Select DolphinTool.exe from a complete Dolphin "
                   "installation.");
}

// A converter that records its process id, writes a little and then never ends.
void writeHangingConverter(const fs::path& path) {
  // $$ is written before exec, and exec keeps that process id, so pid names the sleeping process;
  // $5 is the output path in the argument order checked above.
  writeScript(path, "echo $$ > \"$(dirname \"$0\")/pid\"\nprintf partial > \"$5\"\nexec sleep 600\n");
}

bool processGone(const fs::path& pidFile) {
  // Signal 0 only checks that the process exists; ESRCH means no such process, and a child not yet
  // waited for would still be found.
  const pid_t pid = static_cast<pid_t>(std::stol(readFile(pidFile)));
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(RunConverter, AConverterWhoseOutputStopsGrowingIsEnded) {
  TempFolder root;
  writeHangingConverter(root / "hanging-tool");
  // What dolphin-tool does with a Wii image without partitions: it never creates its output.
  writeScript(root / "silent-tool", "echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 600\n");
  // Both a tool whose output stops and one that never creates it must be ended; the pid and output
  // files are removed so each run starts fresh.
  for (const char* tool : {"hanging-tool", "silent-tool"}) {
    fs::remove(root / "pid");
    fs::remove(root / "out.iso");
    ConverterWatch watch;
    watch.stallLimit = std::chrono::seconds(1);
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runConverter(root / tool, root / "game.gcz", root / "out.iso", watch, error)) << tool;
    // Both tools sleep 600 seconds, so finishing within 30 shows the launcher ended them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(error,
              "The disc conversion stopped making progress: dolphin-tool wrote nothing for 1 seconds, so the launcher "
              "ended it. Your disc image may be damaged or hold a disc that is not a GameCube disc; check it in "
              "Dolphin.");
    EXPECT_TRUE(processGone(root / "pid")) << tool;
  }
}

TEST(RunConverter, OutputThatKeepsGrowingIsNeverAStall) {
  TempFolder root;
  // About 1.8 seconds of work against a limit of one second, growing every 0.3 seconds.
  writeScript(root / "slow-tool", "for i in 1 2 3 4 5 6; do printf x >> \"$5\"; sleep 0.3; done\nexit 0\n");
  ConverterWatch watch;
  watch.stallLimit = std::chrono::seconds(1);
  std::string error;
  // Each append comes within the one-second limit although the whole run exceeds it, so the stall
  // is timed from the latest growth.
  EXPECT_TRUE(runConverter(root / "slow-tool", root / "game.rvz", root / "out.iso", watch, error)) << error;
  EXPECT_EQ(readFile(root / "out.iso"), "xxxxxx");
}

TEST(RunConverter, AnInterruptEndsTheConverter) {
  TempFolder root;
  writeHangingConverter(root / "hanging-tool");
  ConverterWatch watch;
  // As the window's close does, once the converter is at work.
  watch.onTick = [&] {
    // The interrupt is asked for only once the tool has written its output file.
    if (fs::exists(root / "out.iso")) requestInterrupt();
  };
  std::string error;
  const bool converted = runConverter(root / "hanging-tool", root / "game.wia", root / "out.iso", watch, error);
  // The flag is read before clearInterrupt, which also keeps it from reaching later tests.
  const bool stillRequested = interruptRequested();
  clearInterrupt();
  EXPECT_FALSE(converted);
  EXPECT_TRUE(stillRequested);  // the flow reads it to tell a cancel from a failure
  EXPECT_EQ(error, "The disc conversion was cancelled.");
  EXPECT_TRUE(processGone(root / "pid"));
}

TEST(ConverterStallLimit, TwoMinutesUnlessATestAsksForLess) {
  // The variable is removed first so the default of 120 seconds is seen.
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_CONVERTER_STALL_SECONDS", std::nullopt}};
  EXPECT_EQ(converterStallLimit(), std::chrono::seconds(120));
  // Zero is taken as given; an empty value, a negative one and one with a unit after it fall back
  // to 120.
  const std::pair<const char*, long> cases[] = {{"3", 3}, {"0", 0}, {"", 120}, {"-1", 120}, {"2s", 120}};
  for (const auto& [value, seconds] : cases) {
    env.set("CORVEL_LAUNCHER_TEST_CONVERTER_STALL_SECONDS", value);
    EXPECT_EQ(converterStallLimit(), std::chrono::seconds(seconds)) << value;
  }
}

}  // namespace
}  // namespace tovrik::launcher
