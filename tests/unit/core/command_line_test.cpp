/*
 * Tests for the command line parser, its usage text, the last-resort error handler and how the
 * launcher finds its own folder. The parse helper builds an argv the way a C main receives it,
 * runs parseCommandLine, and keeps whatever it wrote to its output and error streams, so each test
 * can check the parsed options, the exit code and the text. EnvironmentGuard sets variables, or
 * clears them when given std::nullopt, for the tests that read the environment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "core/command_line.h"
#include "core/launcher_main.h"
#include "support/environment_guard.h"
#include "support/system.h"

namespace tovrik::launcher {
namespace {

// The parse result together with everything the parser wrote to its output and error streams.
struct Parsed {
  ParsedCommandLine result;
  std::string out;
  std::string err;
};

// The program name goes first, as argv[0], since the usage text names it. argv points into the
// strings of `arguments`, so that vector must outlive the call, and the null pointer at the end is
// C's argv[argc], which argc does not count.
Parsed parse(std::vector<std::string> arguments, const OnlineOptionReader& online = {}) {
  arguments.insert(arguments.begin(), "corvel-launcher.exe");
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::ostringstream out;
  std::ostringstream err;
  Parsed parsed{parseCommandLine(static_cast<int>(arguments.size()), argv.data(), online, out, err), "", ""};
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

// --rom b.iso replaces a.iso, and --data-dir, given after --install-dir, fills the same
// installFolder field. With the default empty reader, the online value is kept as given.
TEST(ParseCommandLine, ReadsEveryOptionAndLaterOccurrencesWin) {
  const Parsed p = parse({"--rom", "a.iso", "--rom", "b.iso", "--install-dir", "first", "--data-dir", "second",
                          "--skip-verify", "--extract-only", "--dolphin-tool", "/opt/dt", "--moved-from", "/old",
                          "--online", "host", "--coop-save", "save/coop/x", "--play"});
  ASSERT_FALSE(p.result.finished);
  const StartOptions& o = p.result.options;
  EXPECT_EQ(o.discImage, "b.iso");
  EXPECT_EQ(o.installFolder, "second");
  EXPECT_TRUE(o.installFolderGiven);
  EXPECT_TRUE(o.skipVerify);
  EXPECT_TRUE(o.extractOnly);
  EXPECT_EQ(o.converterProgram, "/opt/dt");
  EXPECT_EQ(o.movedFrom, "/old");
  EXPECT_EQ(o.onlineValue, "host");
  EXPECT_EQ(o.coopSaveFolder, "save/coop/x");
  EXPECT_TRUE(o.play);
  EXPECT_EQ(p.out, "");
}

// A value option takes the next argument even when it looks like an option or is empty: "--play"
// becomes the disc image without setting play, and an empty folder still counts as given.
TEST(ParseCommandLine, ValueOptionsTakeTheNextArgumentWhateverItIs) {
  const Parsed p = parse({"--rom", "--play", "--install-dir", "", "--online", "--version"});
  ASSERT_FALSE(p.result.finished);
  EXPECT_EQ(p.result.options.discImage, "--play");
  EXPECT_FALSE(p.result.options.play);
  EXPECT_EQ(p.result.options.installFolder, "");
  EXPECT_TRUE(p.result.options.installFolderGiven);
  EXPECT_EQ(p.result.options.onlineValue, "--version");
}

// --version or --help stops the parse with exit code 0, even when a bogus argument follows it. An
// unknown argument met first gives exit code 2 and the usage. Option names must match exactly:
// "--ROM", a single dash and an "=" form are all unknown. In every case the text goes to the
// output stream, and the error stream stays empty.
TEST(ParseCommandLine, EndsEarlyWithTheRightCodeAndText) {
  const std::string usage = usageText("corvel-launcher.exe");
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
  } cases[] = {
      {{"--version"}, 0, std::string(kVersionLine) + "\n"},
      {{"--version", "--bogus"}, 0, std::string(kVersionLine) + "\n"},
      {{"--bogus", "--version"}, 2, usage},
      {{"--help"}, 0, usage},
      {{"-h", "--version"}, 0, usage},
      {{"--install-dir"}, 2, usage},
      {{"--rom"}, 2, usage},
      {{"--play", "--online"}, 2, usage},
      {{""}, 2, usage},
      {{"--ROM", "x"}, 2, usage},
      {{"-rom", "x"}, 2, usage},
      {{"--play="}, 2, usage},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.arguments);
    EXPECT_TRUE(p.result.finished) << c.arguments[0];
    EXPECT_EQ(p.result.exitCode, c.exitCode) << c.arguments[0];
    EXPECT_EQ(p.out, c.out) << c.arguments[0];
    EXPECT_EQ(p.err, "");
  }
}

// A flag needs no value, so it may be the last argument.
TEST(ParseCommandLine, FlagsAsLastArgumentAreAccepted) {
  const Parsed p = parse({"--install-dir", "d", "--skip-verify"});
  EXPECT_FALSE(p.result.finished);
  EXPECT_TRUE(p.result.options.skipVerify);
}

// The reader turns the given value into the stored one. When it refuses, its message goes to the
// error stream with a newline and the exit code is 2; the later --version is never reached, so
// nothing goes to the output stream.
TEST(ParseCommandLine, OnlineValuesGoThroughTheReader) {
  OnlineOptionReader reader = [](const std::string& value, std::string& net, std::string& error) {
    if (value == "bad") {
      error = "That is not an online value.";
      return false;
    }
    net = "net:" + value;
    return true;
  };
  Parsed ok = parse({"--online", "host"}, reader);
  EXPECT_FALSE(ok.result.finished);
  EXPECT_EQ(ok.result.options.onlineValue, "net:host");

  Parsed bad = parse({"--online", "bad", "--version"}, reader);
  EXPECT_TRUE(bad.result.finished);
  EXPECT_EQ(bad.result.exitCode, 2);
  EXPECT_EQ(bad.err, "That is not an online value.\n");
  EXPECT_EQ(bad.out, "");
}

// Each system's usage text names its own way of choosing files, and the one-argument form uses the
// system the tests were built for.
TEST(UsageText, SaysHowABareStartFindsFilesInEachSystemsWords) {
  const std::string windows = usageText("corvel-launcher.exe", UsageSystem::Windows);
  const std::string linuxForm = usageText("corvel-launcher.exe", UsageSystem::Linux);
  EXPECT_EQ(windows.find("zenity"), std::string::npos) << windows;
  EXPECT_EQ(windows.find("kdialog"), std::string::npos) << windows;
  EXPECT_NE(windows.find("the system's file dialogs"), std::string::npos) << windows;
  EXPECT_NE(linuxForm.find("(needs zenity or kdialog)"), std::string::npos) << linuxForm;
#ifdef _WIN32
  EXPECT_EQ(usageText("corvel-launcher.exe"), windows);
#else
  EXPECT_EQ(usageText("corvel-launcher.exe"), linuxForm);
#endif
}

// The program name appears exactly as given, spaces and "./" included, right after the version
// line. --data-dir and --moved-from are parsed but kept out of the usage.
TEST(UsageText, NamesTheProgramAsGivenAndTheDefaultPort) {
  const std::string usage = usageText("./odd name");
  EXPECT_EQ(usage.rfind(std::string(kVersionLine) + "\nUsage: ./odd name [--rom FILE.iso] [--install-dir DIR] "
                                                     "[--extract-only]\n",
                        0),
            0u);
  EXPECT_NE(usage.find("the default port is 47800. Whose save"), std::string::npos);
  // The doubled backslashes in the literal stand for single ones in the text.
  EXPECT_NE(usage.find("(save\\coop\\<date>)"), std::string::npos);
  EXPECT_EQ(usage.find("--data-dir"), std::string::npos);
  EXPECT_EQ(usage.find("--moved-from"), std::string::npos);
  const std::string lastLine = "In game, F1 opens the settings; the VR tab is the last one.\n";
  ASSERT_GE(usage.size(), lastLine.size());
  EXPECT_EQ(usage.substr(usage.size() - lastLine.size()), lastLine);
}

// With TOVRIK_TEST_HIDDEN set to 1, the message goes only to the given stream. A thrown exception
// becomes exit code 1 under a fixed heading, and a normal return value is passed through with
// nothing written.
TEST(LastResort, WritesTheMessageAndReturnsOne) {
  testing::EnvironmentGuard env{{"TOVRIK_TEST_HIDDEN", "1"}};
  std::ostringstream errors;
  const int code = runWithLastResort([]() -> int { throw std::runtime_error("disk on fire"); }, errors);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(errors.str(), "The launcher ran into a problem and has to close:\n\ndisk on fire\n");

  std::ostringstream quiet;
  EXPECT_EQ(runWithLastResort([] { return 7; }, quiet), 7);
  EXPECT_EQ(quiet.str(), "");
}

TEST(LastResort, HiddenSetToZeroStillShowsTheBox) {
  // Where a box needs a display there is none here, and the box falls back to standard error,
  // which shows that it was asked for; a Windows box is found on the screen, read and closed.
  testing::EnvironmentGuard env{{"TOVRIK_TEST_HIDDEN", "0"}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
  const std::string text = "The launcher ran into a problem and has to close:\n\nboom";
  // The closer runs on its own thread, started before the call, so it can find and close the box
  // while runWithLastResort waits on it.
  std::future<std::optional<std::string>> box =
      std::async(std::launch::async, [] { return testing::closeMessageBox("Project Vantrel", 30000); });
  std::ostringstream errors;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(runWithLastResort([]() -> int { throw std::runtime_error("boom"); }, errors), 1);
  const std::string shownOnStandardError = ::testing::internal::GetCapturedStderr();
  // Which evidence the test checks depends on how message boxes work here: on standard error, the
  // fallback prints the title, a blank line, then the text.
  if (testing::messageBoxesNeedADisplay()) {
    EXPECT_EQ(shownOnStandardError, "Project Vantrel\n\n" + text + "\n");
  } else {
    EXPECT_EQ(box.get(), std::optional<std::string>(text));
  }
}

// CORVEL_EXECUTABLE_PATH is read before TOVRIK_EXECUTABLE_PATH, and the launcher folder is the
// parent of the path found.
TEST(LauncherFolder, EnvironmentOverridesComeFirst) {
  testing::EnvironmentGuard env{{"CORVEL_EXECUTABLE_PATH", "/a/b/corvel-launcher.exe"},
                                {"TOVRIK_EXECUTABLE_PATH", "/c/d/x.exe"}};
  EXPECT_EQ(findLauncherFolder(), "/a/b");
  env.set("CORVEL_EXECUTABLE_PATH", std::nullopt);
  EXPECT_EQ(findLauncherFolder(), "/c/d");
  env.set("TOVRIK_EXECUTABLE_PATH", std::nullopt);
  // Without an override it is this very test program.
  EXPECT_EQ(launcherExecutablePath().stem(), "unit_tests");
  EXPECT_TRUE(std::filesystem::is_regular_file(launcherExecutablePath())) << launcherExecutablePath();
}

// Both variables are cleared first, so each one is tested alone. A bare file name gives the
// current folder, while "sub/…" gives the relative "sub", not an absolute path.
TEST(LauncherFolder, ABareFileNameMeansTheCurrentFolder) {
  for (const char* variable : {"CORVEL_EXECUTABLE_PATH", "TOVRIK_EXECUTABLE_PATH"}) {
    testing::EnvironmentGuard env{{"CORVEL_EXECUTABLE_PATH", std::nullopt}, {"TOVRIK_EXECUTABLE_PATH", std::nullopt}};
    env.set(variable, "corvel-launcher.exe");
    EXPECT_EQ(findLauncherFolder(), std::filesystem::current_path()) << variable;
    env.set(variable, "sub/corvel-launcher.exe");
    EXPECT_EQ(findLauncherFolder(), "sub") << variable;
  }
}

}  // namespace
}  // namespace tovrik::launcher
