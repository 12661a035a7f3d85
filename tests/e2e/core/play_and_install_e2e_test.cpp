// The launcher's run modes end to end: command-line and text installs of the sample disc, play
// starts with the stand-in game, and the start-up checks and housekeeping.
#include <gtest/gtest.h>

#include "common/text.h"
#include "platform/system_error.h"
#include "support/command_line_fixture.h"

namespace tovrik::launcher {
namespace {

using testing::packageFolder;
using testing::readFile;
using testing::RunResult;
using testing::writeFile;
namespace fs = std::filesystem;

// Every check of a run's output below goes through this substring test, so other lines the
// launcher prints around the expected one never make a test fail; an empty piece always counts as
// found.
bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Gives the tests of this file the CommandLineTest fixture under a name of their own and adds
// nothing to it.
class LauncherRun : public testing::CommandLineTest {};

TEST_F(LauncherRun, InstallsAPlainImageFromTheCommandLine) {
  // The blank in the image's name checks that a path holding a space reaches the installer whole
  // through --rom.
  const fs::path disc = sampleDisc("disc with blank.iso");
  // The quoted form puts a backslash before each quote and backslash; Windows allows no quote in a
  // name, and its paths are full of backslashes.
  const bool windowsNames = fs::path::preferred_separator == '\\';
  // On a POSIX system the folder name holds real quote characters, so the escaping in the
  // "Installed in:" line is exercised; on Windows only the blank is tested.
  const fs::path folder = temp / (windowsNames ? "install here" : "install \"here\"");
  // --data-dir names the target folder here where the other tests use --install-dir; the checks
  // below show that both lead to an installation in that folder, and --extract-only is why no "To
  // play" line may appear.
  const RunResult run = launchPackage({"--rom", disc.string(), "--data-dir", folder.string(), "--extract-only"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "Disc image: ISO image\n"));
  EXPECT_TRUE(contains(run.out, "Checking the image... ok.\n"));
  // The progress line is rewritten in place with a carriage return before each update; the test
  // needs one update that reads 100%.
  EXPECT_TRUE(contains(run.out, "\r[100%] "));
  std::string quoted = "\"";
  // Builds the expected quoted path: each backslash and quote gets a backslash before it, so a
  // folder ending in install "here" is written install \"here\", and the quote added after the
  // loop on the next line closes it.
  for (const char c : pathText(folder)) quoted += (c == '\\' || c == '"') ? std::string("\\") + c : std::string(1, c);
  EXPECT_TRUE(contains(run.out, "Installed in: " + quoted + "\"\n")) << run.out;
  if (!windowsNames) {
    // A literal spelling of the same POSIX ending that does not depend on the loop above, so a
    // mistake made in both the loop and the launcher would still be caught.
    EXPECT_TRUE(contains(run.out, "/install \\\"here\\\"\"\n")) << run.out;
  }
  EXPECT_FALSE(contains(run.out, "To play"));
  // The marker file in assets records the game ID and revision of the disc it was installed from.
  EXPECT_EQ(readFile(folder / "assets" / ".tovrik-assets"), "GTVE01 revision=1\n");
  // The game program is copied byte for byte from the package folder into the installation.
  EXPECT_EQ(readFile(folder / "corvel.exe"), readFile(packageFolder() / "corvel.exe"));
  EXPECT_TRUE(fs::is_regular_file(folder / "corvel-launcher.exe"));
  EXPECT_EQ(run.err, "");
}

// Two runs share this test: a whole CISO that installs, and the same format cut short, which must
// be refused with and without the reference check.
TEST_F(LauncherRun, InstallsACisoAndRefusesOneCutShortEvenWhenTheCheckIsSkipped) {
  const RunResult ciso = launchPackage(
      {"--rom", sampleDisc("disc.ciso", {"--ciso"}).string(), "--install-dir", (temp / "a").string(), "--extract-only"});
  ASSERT_EQ(ciso.exitCode, 0) << ciso.out << ciso.err;
  EXPECT_TRUE(contains(ciso.out, "Disc image: CISO image, "));
  EXPECT_TRUE(contains(ciso.out, "No reference-dump check for CISO/NKit images (they cannot match it by "
                                 "construction): structure checked, every extracted file is verified.\n"));
  EXPECT_TRUE(fs::is_regular_file(temp / "a" / "assets" / "dataDir" / "parms" / "gamePrms.bin"));

  // --cut removes that many bytes from the end of the generated file, so the image is short of the
  // size its own map requires.
  const fs::path cut = sampleDisc("cut.ciso", {"--ciso", "--cut", "40000"});
  const RunResult refused = launchPackage({"--rom", cut.string(), "--install-dir", (temp / "b").string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(contains(refused.err, "Installation error: This disc image is incomplete: it is "));
  EXPECT_TRUE(contains(refused.err, "It was probably cut short while copying or downloading. Copy it again from "
                                    "the original.\n"));
  // The refusal comes before any asset is written, so a failed install leaves no half-filled
  // assets folder behind.
  EXPECT_FALSE(fs::exists(temp / "b" / "assets"));

  // Skipping the reference check does not install zeros in place of the missing tail.
  const RunResult skipped =
      launchPackage({"--rom", cut.string(), "--install-dir", (temp / "b").string(), "--skip-verify", "--extract-only"});
  // --skip-verify skips only the reference-dump check; the completeness check still runs and still
  // ends the run with exit code 1.
  EXPECT_EQ(skipped.exitCode, 1) << skipped.out;
  EXPECT_TRUE(contains(skipped.err, "Installation error: This disc image is incomplete: it is "));
  EXPECT_FALSE(fs::exists(temp / "b" / "assets"));
}

// Installing over a finished installation keeps its data, runs only the finishing step, and says so.
TEST_F(LauncherRun, AFolderWithDataOnlyRunsTheFinishingStepAndSaysWhatItDid) {
  // The finished installation comes from installed(); overwriting corvel.exe afterwards makes its
  // game differ from the package's, so the finishing step has something to replace.
  const fs::path folder = installed("game");
  writeFile(folder / "corvel.exe", "older game");
  // No --rom is given at all: the data already in the folder is what lets this run succeed without
  // a disc.
  const RunResult again = launchPackage({"--install-dir", folder.string(), "--extract-only"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_FALSE(contains(again.out, "Disc image:"));
  EXPECT_FALSE(contains(again.out, "Installed in:"));
  EXPECT_TRUE(contains(again.out, "Already installed in " + quotedPath(folder) +
                                      ": the game data there was kept and the disc image was not read. Replaced "
                                      "corvel.exe"))
      << again.out;
  // The replaced game is kept beside the new one as corvel.exe.old rather than deleted.
  EXPECT_EQ(readFile(folder / "corvel.exe.old"), "older game");
  EXPECT_EQ(readFile(folder / "corvel.exe"), readFile(packageFolder() / "corvel.exe"));
}

TEST_F(LauncherRun, InstallsIntoTheLaunchersOwnFolderWithoutCopying) {
  const fs::path own = temp / "own";
  fs::create_directories(own);
  // Both programs are copied so that the launcher runs from a folder that already holds the very
  // files an install would copy.
  fs::copy_file(packageFolder() / "corvel-launcher.exe", own / "corvel-launcher.exe");
  fs::copy_file(packageFolder() / "corvel.exe", own / "corvel.exe");
  const RunResult run = launch(own / "corvel-launcher.exe",
                               {"--rom", sampleDisc("d.iso").string(), "--install-dir", own.string(), "--extract-only"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // No .old copy is made, because the program is not replaced by itself.
  EXPECT_FALSE(fs::exists(own / "corvel.exe.old"));
  EXPECT_TRUE(fs::is_regular_file(own / "assets" / ".tovrik-assets"));
}

TEST_F(LauncherRun, WithoutExtractOnlyItSaysWhereTheGameIsAndStartsNothing) {
  const RunResult run = launchPackage({"--rom", sampleDisc("d.iso").string(), "--install-dir", (temp / "g").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "To play, open corvel-launcher in " + (temp / "g").string() +
                                    " (to play in VR, start SteamVR first).\n"));
  EXPECT_FALSE(contains(run.out, "stand-in game:"));

  // The test hook CORVEL_LAUNCHER_TEST_PRESS=install makes the launcher report what it would open
  // after installing instead of opening it.
  const RunResult press = launchPackage({"--rom", sampleDisc("d.iso").string(), "--install-dir", (temp / "h").string()},
                                        {{"CORVEL_LAUNCHER_TEST_PRESS", "install"}});
  EXPECT_TRUE(contains(press.out, "install: done; would open " + (temp / "h" / "corvel-launcher.exe").string() + "\n"));
}

// A launcher inside an installation still installs when given --rom and --install-dir, rather than
// starting its game.
TEST_F(LauncherRun, AnInstalledLauncherGivenInstallOptionsInstalls) {
  const fs::path folder = installed("game");
  const fs::path disc = sampleDisc("again.iso");
  const fs::path other = temp / "other";
  const RunResult run = launch(folder / "corvel-launcher.exe",
                               {"--rom", disc.string(), "--install-dir", other.string(), "--extract-only"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "Installed in: " + quotedPath(other) + "\n")) << run.out;
  EXPECT_FALSE(contains(run.out, "stand-in game:"));
  EXPECT_TRUE(fs::is_regular_file(other / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
  // The new installation's programs match those of the launcher that made it, which here is the
  // installed copy.
  EXPECT_EQ(readFile(other / "corvel-launcher.exe"), readFile(folder / "corvel-launcher.exe"));
  EXPECT_EQ(readFile(other / "corvel.exe"), readFile(folder / "corvel.exe"));

  // Without --extract-only it says where the game is, and starts nothing.
  const fs::path third = temp / "third";
  const RunResult install = launch(folder / "corvel-launcher.exe", {"--rom", disc.string(), "--install-dir", third.string()});
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  EXPECT_TRUE(contains(install.out, "To play, open corvel-launcher in " + third.string())) << install.out;
  EXPECT_FALSE(contains(install.out, "stand-in game:"));
  EXPECT_TRUE(fs::is_regular_file(third / "corvel-launcher.exe"));
}

// The European disc is identified but refused, because the package lacks the game build for it;
// the error text is compared whole.
TEST_F(LauncherRun, RefusesTheEuropeanDiscWithoutItsGameBuild) {
  const RunResult run =
      launchPackage({"--rom", sampleDisc("pal.iso", {"--region", "pal"}).string(), "--install-dir", (temp / "p").string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "Installation error: This is the European disc. This Project Vantrel package (0.3.0) only has the game for "
            "Tovrik USA Rev. 1, so it cannot install this disc (it needs corvel-pal.exe).\n");
  // As with the incomplete image, the refusal leaves no assets folder in the target.
  EXPECT_FALSE(fs::exists(temp / "p" / "assets"));
}

TEST_F(LauncherRun, PlayPassesTheGamesExitCodeThroughAndCleansUpAtStart) {
  const fs::path folder = installed("game");
  // Both .old files are what an update leaves behind; a play start must remove them.
  writeFile(folder / "corvel.exe.old", "left by an update");
  writeFile(folder / "corvel-launcher.exe.old", "left by an update");
  // CORVEL_STANDIN_EXIT_CODE makes the game end with code 3, and the launcher must end with that
  // same code.
  const RunResult run = launch(folder / "corvel-launcher.exe", {"--play"}, {{"CORVEL_STANDIN_EXIT_CODE", "3"}});
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_TRUE(contains(run.out, "stand-in game: cwd=" + folder.string() + "\n"));
  EXPECT_FALSE(fs::exists(folder / "corvel.exe.old"));
  EXPECT_FALSE(fs::exists(folder / "corvel-launcher.exe.old"));
}

// A corvel.exe that is no program (a damaged download, a file an antivirus emptied) is reported
// with the system's own words, whole: no placeholder of a system message reaches the player.
TEST_F(LauncherRun, AGameThatIsNoProgramIsReportedInTheSystemsWords) {
  const fs::path folder = installed("game");
  writeFile(folder / "corvel.exe", "this is no program\n");
  const RunResult run = launch(folder / "corvel-launcher.exe", {"--play"});
  EXPECT_EQ(run.exitCode, 1);
  const std::string opening = "The game could not be started: " + pathText(folder / "corvel.exe") + "\n\n" +
                              systemName() + " says: ";
  // rfind with position 0 tests that the error text starts with the opening, naming the program
  // and then the system's own message.
  EXPECT_EQ(run.err.rfind(opening, 0), 0u) << run.err;
  // No '%' may remain anywhere in the error, so no unfilled placeholder of the system message is
  // shown.
  EXPECT_EQ(run.err.find('%'), std::string::npos) << run.err;
  EXPECT_TRUE(contains(run.err, ").\n\nIf an antivirus blocked corvel.exe, allow it there and press Play again.\n"))
      << run.err;
}

TEST_F(LauncherRun, OnlineAndCoopStartsHandTheGameItsVariables) {
  const fs::path folder = installed("game");
  // A co-op save is a folder holding card0; one without it is rejected further down.
  const fs::path save = folder / "save" / "coop" / "2026-11-02_20-15";
  fs::create_directories(save / "card0");
  const RunResult run = launch(folder / "corvel-launcher.exe", {"--online", "join:192.168.1.20", "--coop-save",
                                                                 save.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The join address is given without a port, and the launcher hands it to the game with :47800
  // appended.
  EXPECT_TRUE(contains(run.out, "Starting the game online: TOVRIK_NET=join:192.168.1.20:47800\n"));
  EXPECT_TRUE(contains(run.out, "Playing the co-op save " + save.string() + "\n"));
  EXPECT_TRUE(contains(run.out, "stand-in game: TOVRIK_NET=join:192.168.1.20:47800\n"));
  EXPECT_TRUE(contains(run.out, "stand-in game: TOVRIK_COOP_SAVE=" + save.string() + "\n"));
  // The launcher's own lines come before the game's.
  EXPECT_LT(run.out.find("Starting the game online"), run.out.find("stand-in game: cwd="));

  fs::create_directories(folder / "save" / "coop" / "not-a-save");
  const RunResult noCard = launch(folder / "corvel-launcher.exe", {"--coop-save", (folder / "save" / "coop" / "not-a-save").string()});
  // Exit code 2 marks a wrong option value, which is refused before anything starts.
  EXPECT_EQ(noCard.exitCode, 2);
  EXPECT_EQ(noCard.err, "--coop-save needs a co-op save's folder, the one that holds card0 (save\\coop\\<date>).\n");
}

TEST_F(LauncherRun, StartOptionsOutsideAnInstallationAreRefused) {
  // The package folder holds no installation, so every start option is refused with exit code 1;
  // when both are given, the message names --play.
  const RunResult play = launchPackage({"--coop-save", "x", "--online", "host", "--play"});
  EXPECT_EQ(play.exitCode, 1);
  EXPECT_EQ(play.err, "--play starts the installed game: run the launcher in the folder you installed to.\n");
  const RunResult online = launchPackage({"--coop-save", "x", "--online", "host"});
  EXPECT_EQ(online.err, "--online starts the installed game: run the launcher in the folder you installed to.\n");
}

TEST_F(LauncherRun, MovedFromCleanUpRemovesOnlyAnOwnOldInstallation) {
  const fs::path folder = installed("new");
  const fs::path old = installed("old");
  const fs::path keep = installed("keep");
  // A file the launcher did not install marks keep as more than its own old installation, so it
  // must survive.
  writeFile(keep / "holiday.jpg", "the user's picture");

  // A start that names only the old folder opens the hub; without a window it plays instead.
  const RunResult run = launch(folder / "corvel-launcher.exe", {"--moved-from", old.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The test run has no window, so the hub fails to open, says so on standard error, and the run
  // still ends with exit code 0.
  EXPECT_TRUE(contains(run.err, "Could not open the launcher window ("));
  EXPECT_FALSE(fs::exists(old));

  // A folder that holds a foreign file is left in place, and so is the launcher's own folder when
  // --moved-from names it.
  launch(folder / "corvel-launcher.exe", {"--moved-from", keep.string()});
  EXPECT_TRUE(fs::exists(keep / "holiday.jpg"));
  launch(folder / "corvel-launcher.exe", {"--moved-from", folder.string()});
  EXPECT_TRUE(fs::exists(folder / "assets" / ".tovrik-assets"));
}

TEST_F(LauncherRun, TheTextInstallerAsksOnATerminalAndExplainsItselfOnAPipePosix) {
  // Before anything is installed (afterwards a bare start opens the installation it made).
  const RunResult piped = launchPackage({}, {});
  EXPECT_EQ(piped.exitCode, 1);
  EXPECT_TRUE(contains(piped.err, "The graphical installer needs Zenity or KDialog.\nInstall zenity (Debian/Ubuntu: "
                                  "sudo apt install zenity; Arch: sudo pacman -S zenity)\nor run corvel-launcher from "
                                  "a terminal to use the text installer.\n"));

  // The true argument runs the launcher on a terminal, as the test name says, and the last
  // argument is what gets typed; an empty line for the image ends the run with exit code 1.
  const RunResult noImage = launch(packageFolder() / "corvel-launcher.exe", {}, {}, true, "\n");
  EXPECT_EQ(noImage.exitCode, 1);
  EXPECT_TRUE(contains(noImage.out, "No disc image was chosen."));

  const fs::path disc = sampleDisc("disc.iso");
  const fs::path folder = temp / "typed folder";
  const RunResult typed =
      launch(packageFolder() / "corvel-launcher.exe", {}, {}, true, disc.string() + "\n" + folder.string() + "\n");
  EXPECT_EQ(typed.exitCode, 0) << typed.out;
  EXPECT_TRUE(contains(typed.out, "Text installer (no Zenity or KDialog found)."));
  EXPECT_TRUE(contains(typed.out, "Path to your Tovrik disc image (.iso/.gcm/.ciso): "));
  // The offered default lies under temp/home, the home folder of the test run.
  EXPECT_TRUE(contains(typed.out, "Install folder [" + (temp / "home" / ".local" / "share" / "TovrikVR").string() + "]: "));
  EXPECT_TRUE(contains(typed.out, "To play, open corvel-launcher in " + folder.string()));
  EXPECT_TRUE(fs::is_regular_file(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
}

}  // namespace
}  // namespace tovrik::launcher
