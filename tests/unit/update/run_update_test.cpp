/*
 * Drives the whole update flow, runUpdate, against a temporary installation of the old version and
 * an unpacked new one. A ScriptedHub stands in for the window: it answers questions from a list
 * and logs the questions, file choices and stages it sees. Environment variables name the download
 * or installation folder, the cache, the shortcut folders and the button to press, so no real
 * dialog opens. The tests cover two modes: choosing a zip from the installed launcher, checked
 * against a .sha256 beside it or the release digest, and pointing an unpacked launcher at the
 * installation. Each refused or failed run must leave the old files in place and no cache/update
 * folder behind.
 */
#include <gtest/gtest.h>

#include "disc/known_discs.h"
#include "disc/sha256.h"
#include "manage/launcher_conf.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/shortcut_file.h"
#include "support/cache_folder.h"
#include "support/environment_guard.h"
#include "support/file_size_limit.h"
#include "support/scripted_hub.h"
#include "support/temp_folder.h"
#include "update/update_from_download.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::readFile;
using tovrik::testing::ScriptedHub;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

const std::string kHost = "project-vantrel.example";
const std::string kOpenCorvelMessage =
    "That isn't a Project Vantrel download. Choose the newer Project Vantrel you downloaded from " + kHost +
    ". (An Open Corvel download would replace the VR game with the flat one.)";

// Hashes the file's whole contents with the project's SHA-256 helpers and returns the hex text the
// update code prints and compares.
std::string digestOf(const fs::path& file) {
  const std::string bytes = readFile(file);
  Sha256 context;
  sha256Init(context);
  sha256Update(context, bytes.data(), bytes.size());
  return sha256Hex(sha256Final(context));
}

// An installation of the old version, a download of the new one, and hooks that keep every
// question and file inside the test's folder.
struct UpdateFixture : ::testing::Test {
  // Declared first, because install, content and zip are initialised from root in declaration
  // order.
  TempFolder root;
  EnvironmentGuard env;
  fs::path install = root / "Project Vantrel";
  fs::path content = root / "content" / "ProjectVantrel-0.3.1";
  fs::path zip = root / "downloads" / "ProjectVantrel-0.3.1.zip";
  ScriptedHub hub;
  fs::path cache;

  void SetUp() override {
    // Inherited launcher and test variables are unset, so the developer's own environment cannot
    // steer the flow.
    for (const auto& [name, value] : environmentVariables()) {
      if (name.rfind("CORVEL_LAUNCHER_", 0) == 0 || name.rfind("TOVRIK_TEST_", 0) == 0) env.set(name, std::nullopt);
    }
    cache = tovrik::testing::useCacheBelow(env, root / "cache");
    env.set("CORVEL_LAUNCHER_TEST_SHORTCUTS", "home");
    env.set("CORVEL_LAUNCHER_TEST_PRESS", "update");
    // Both display variables are unset so the run sees no graphical session.
    env.set("DISPLAY", std::nullopt);
    env.set("WAYLAND_DISPLAY", std::nullopt);

    writeFile(install / "corvel.exe", "old game");
    writeFile(install / "corvel-launcher.exe", "old launcher");
    // The marker inside "assets" is part of what makes this folder count as an installation. The
    // save written below is checked again after each update to show it was untouched.
    writeFile(install / "assets" / ".tovrik-assets", "GTVE01 revision=1\n");
    writeFile(install / "assets" / "dataDir" / "parms" / "gamePrms.bin", "parameters");
    writeFile(install / "save" / "card0" / "slot.sav", "the user's save");

    writeFile(content / "corvel.exe", "new game");
    writeFile(content / "corvel-launcher.exe", "new launcher");
    writeFile(content / "openvr_api.dll", "openvr");
    writeFile(content / "vr" / "actions.json", "{}");
  }

  // Any earlier zip is removed first, so cases that call this again start from a fresh archive.
  // Archiving "." from the parent folder puts "./" and the ProjectVantrel-0.3.1 folder at the top
  // of the zip.
  void makeZip() {
    fs::create_directories(zip.parent_path());
    fs::remove(zip);
    std::string output;
    std::string error;
    ASSERT_TRUE(runCaptured(systemTarProgram(),
                            {"--format", "zip", "-cf", zip.string(), "-C", content.parent_path().string(), "."}, {},
                            output, error))
        << error;
  }

  // With chooseDownload, the launcher runs from the installation and asks for a download.
  // Otherwise it runs from content, the unpacked download, and asks for the installation. Stdout
  // is captured into out.
  int run(bool chooseDownload = true) {
    ::testing::internal::CaptureStdout();
    const int result = runUpdate(hub, chooseDownload ? install : content, chooseDownload);
    out = ::testing::internal::GetCapturedStdout();
    return result;
  }

  void expectOldVersion() {
    EXPECT_EQ(readFile(install / "corvel.exe"), "old game");
    EXPECT_EQ(readFile(install / "corvel-launcher.exe"), "old launcher");
    EXPECT_FALSE(fs::exists(cache / "update"));
  }

  void expectNewVersion(const std::string& launcher = "new launcher") {
    EXPECT_EQ(readFile(install / "corvel.exe"), "new game");
    EXPECT_EQ(readFile(install / "corvel-launcher.exe"), launcher);
    // The previous launcher is kept beside the new one as .old.
    EXPECT_EQ(readFile(install / "corvel-launcher.exe.old"), "old launcher");
    EXPECT_EQ(readFile(install / "save" / "card0" / "slot.sav"), "the user's save");
    EXPECT_EQ(readFile(install / "assets" / ".tovrik-build"), "corvel\n");
    EXPECT_FALSE(fs::exists(cache / "update"));
  }

  std::string out;
};

const std::string kChooseText =
    "ask: Updating Project Vantrel | Choose the newer Project Vantrel you downloaded from " + kHost +
    ": the .zip file as it is, no need to extract it (if you did, choose the corvel-launcher.exe in that folder). "
    "Your saves, settings, packs and game data stay as they are.\n\nThis is Project Vantrel 0.3.0 (Open Corvel 0.9.2 "
    "base).";

// Answers of 0 pick the first button of each question: choose the download, install it, restart.
TEST_F(UpdateFixture, AZipMatchingItsSha256InUpperCaseIsInstalledAfterOneQuestion) {
  makeZip();
  const std::string digest = digestOf(zip);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Written in the sha256sum layout, digest, two blanks, file name, with the digest in upper case
  // to show that case is ignored when comparing.
  writeFile(fs::path(zip) += ".sha256", upper + "  ProjectVantrel-0.3.1.zip\n");
  env.set("CORVEL_LAUNCHER_TEST_UPDATE_FILE", zip.string());
  hub.answers = {0, 0, 0};

  EXPECT_EQ(run(), 0);
  expectNewVersion();
  EXPECT_EQ(out, "update from " + zip.string() + ": sha256 " + digest +
                     " matches only the .sha256 beside it (intact; not proof of origin)\n"
                     "update: installed; would restart " + (install / "corvel-launcher.exe").string() + "\n");
  ASSERT_EQ(hub.log.size(), 4u);
  EXPECT_EQ(hub.log[0], kChooseText + " -> Choose the download");
  // The number passed to waitForRelease is compared as logged; its meaning is not checked here.
  EXPECT_EQ(hub.log[1], "waitForRelease: 6");
  EXPECT_EQ(hub.log[2].rfind("ask: Install this download? | The file is whole: it matches the .sha256 file", 0), 0u);
  EXPECT_EQ(hub.log[3], "ask: Project Vantrel updated | The new version is installed. The launcher restarts now to "
                        "use it. -> Restart");
  EXPECT_EQ(hub.stages, (std::vector<std::string>{"Checking the download", "Extracting the download",
                                                  "Installing the update"}));
}

// Without a test path the download is asked for through the hub, which shows the window's own
// chooser or the system's dialog; an empty answer (cancelled) changes nothing.
TEST_F(UpdateFixture, TheDownloadIsAskedForThroughTheHub) {
  makeZip();
  writeFile(fs::path(zip) += ".sha256", digestOf(zip) + "  ProjectVantrel-0.3.1.zip\n");
  // With no chosenPaths, chooseFile gives an empty answer, which is taken as a cancel, so only two
  // entries are logged and nothing changes.
  hub.answers = {0};
  EXPECT_EQ(run(), 0);
  expectOldVersion();
  ASSERT_EQ(hub.log.size(), 2u);
  EXPECT_EQ(hub.log[1], "chooseFile: Choose the Project Vantrel download | *.zip corvel-launcher.exe");

  hub.log.clear();
  hub.chosenPaths = {zip.string()};
  hub.answers = {0, 0, 0};
  EXPECT_EQ(run(), 0);
  expectNewVersion();
  ASSERT_GE(hub.log.size(), 2u);
  EXPECT_EQ(hub.log[1], "chooseFile: Choose the Project Vantrel download | *.zip corvel-launcher.exe");
}

TEST_F(UpdateFixture, TheReleaseDigestInstallsWithoutAQuestionAndOffersShortcuts) {
  makeZip();
  // A release digest from the hub makes the install question unnecessary, so only two answers are
  // needed.
  hub.release = ReleaseInfo{};
  hub.release->packageDigest = digestOf(zip);
  env.set("CORVEL_LAUNCHER_TEST_UPDATE_FILE", zip.string());
  // Two shortcut folders separated by '|'. The final question then offers both shortcuts, and the
  // files and the "shortcuts=added" setting show they were created.
  env.set("CORVEL_LAUNCHER_TEST_SHORTCUTS", (root / "desk").string() + "|" + (root / "menu").string());
  hub.answers = {0, 0};

  EXPECT_EQ(run(), 0);
  expectNewVersion();
  EXPECT_NE(out.find(": sha256 " + hub.release->packageDigest + " is the one " + kHost + " lists\n"), std::string::npos)
      << out;
  ASSERT_EQ(hub.log.size(), 3u);
  EXPECT_EQ(hub.log[2], "ask: Project Vantrel updated | The new version is installed. The launcher restarts now to "
                        "use it. [x] Add a desktop shortcut [x] Add to the Start menu -> Restart");
  EXPECT_TRUE(fs::exists(root / "desk" / shortcutFileName()));
  EXPECT_TRUE(fs::exists(root / "menu" / shortcutFileName()));
  EXPECT_EQ(readLauncherConf(install, "shortcuts"), "added");
}

TEST_F(UpdateFixture, ADamagedOrUncheckedDownloadChangesNothing) {
  makeZip();
  std::string wrong = digestOf(zip);
  // Changes only the first hex digit, so the .sha256 keeps its length but differs. This file holds
  // the digest alone, with no file name.
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  writeFile(fs::path(zip) += ".sha256", wrong + "\n");
  env.set("CORVEL_LAUNCHER_TEST_UPDATE_FILE", zip.string());
  hub.answers = {0, 0};  // "Choose another" ends the flow for a path from the test variables
  EXPECT_EQ(run(), 0);
  expectOldVersion();
  EXPECT_NE(out.find(" DIFFERS from the .sha256 beside it\n"), std::string::npos) << out;
  ASSERT_EQ(hub.log.size(), 3u);
  EXPECT_EQ(hub.log[2], "ask: This download is damaged | Its checksum doesn't match the .sha256 file beside it: it "
                        "was cut short or changed. Download it again from " + kHost +
                        ".\n\nNothing was changed. (error) -> Choose another");

  // Without a .sha256 the user is asked; Cancel leaves everything as it was.
  fs::remove(fs::path(zip) += ".sha256");
  hub.log.clear();
  // The second answer, 1, picks Cancel on the install question.
  hub.answers = {0, 1};
  EXPECT_EQ(run(), 0);
  expectOldVersion();
  ASSERT_EQ(hub.log.size(), 3u);
  EXPECT_EQ(hub.log[2], "ask: Install this download? | The launcher can't check this file: the update check doesn't "
                        "list it (it may be another version, or the check is off) and there is no .sha256 file beside "
                        "it. Install it only if you downloaded it from " + kHost + ". -> Cancel");

  // Closing the window during a question ends the launcher.
  hub.log.clear();
  // -1 stands for a closed window: the run returns 1 after the first question.
  hub.answers = {-1};
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(hub.log.size(), 1u);
}

TEST_F(UpdateFixture, DownloadsThatAreNotThisProductAreRefused) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string chosen;
    std::string message;
  } cases[] = {
      {"the running installation's own launcher", [] {}, (install / "corvel-launcher.exe").string(),
       "That is this installation. Choose the newer Project Vantrel you downloaded."},
      {"a download without vr/actions.json", [&] { fs::remove_all(content / "vr"); }, "zip", kOpenCorvelMessage},
      {"a download without openvr_api.dll", [&] { fs::remove(content / "openvr_api.dll"); }, "zip", kOpenCorvelMessage},
      {"a zip without any launcher", [&] { fs::remove(content / "corvel-launcher.exe"); }, "zip",
       "That file has no Project Vantrel launcher in it: choose the Project Vantrel download itself."},
      {"another file", [&] { writeFile(root / "notes.txt", "x"); }, (root / "notes.txt").string(),
       "That isn't a Project Vantrel download. Choose the .zip file you downloaded from " + kHost + "."},
  };
  for (const Case& c : cases) {
    // SetUp runs again so files removed by an earlier case's prepare are written back; the "zip"
    // placeholder then builds the archive after prepare has run.
    SetUp();
    c.prepare();
    std::string chosen = c.chosen;
    if (chosen == "zip") {
      makeZip();
      chosen = zip.string();
    }
    env.set("CORVEL_LAUNCHER_TEST_UPDATE_FILE", chosen);
    hub.log.clear();
    hub.answers = {0, 0, 0};
    EXPECT_EQ(run(), 0) << c.what;
    expectOldVersion();
    ASSERT_FALSE(hub.log.empty()) << c.what;
    EXPECT_EQ(hub.log.back(), "ask: Choose another download | " + c.message + " (error) -> Choose again") << c.what;
  }
}

TEST_F(UpdateFixture, AnUnpackedLauncherUpdatesTheInstallationItIsPointedAt) {
  // The second mode: this launcher is the download, the user chooses the installation.
  env.set("CORVEL_LAUNCHER_TEST_UPDATE_DIR", install.string());
  // Answer 1 is the button that closes the final message; this mode prints nothing to stdout.
  hub.answers = {1};
  EXPECT_EQ(run(false), 0);
  expectNewVersion();
  ASSERT_EQ(hub.log.size(), 1u);
  EXPECT_EQ(hub.log[0], "ask: Project Vantrel updated | The game in " + install.string() +
                            " is up to date.\nYour saves, settings and packs are untouched.\n\nIts launcher opens "
                            "next: to play in VR, start SteamVR first, then press Play. -> Close");
  EXPECT_EQ(out, "");

  // The download's own folder, or a folder without an installation, is refused.
  for (const auto& [chosen, message] : std::vector<std::pair<fs::path, std::string>>{
           {content, "That is the folder of this download. Choose the folder where the game is installed."},
           {root / "downloads", "That folder has no Project Vantrel installation. Choose the folder where you "
                                "installed the game: it has an \"assets\" folder inside."}}) {
    // The folders are created so that the refusal is about what they hold, not about their
    // absence.
    fs::create_directories(chosen);
    env.set("CORVEL_LAUNCHER_TEST_UPDATE_DIR", chosen.string());
    hub.log.clear();
    hub.answers = {0};
    EXPECT_EQ(run(false), 0);
    ASSERT_EQ(hub.log.size(), 1u);
    EXPECT_EQ(hub.log[0], "ask: Choose another folder | " + message + " (error) -> Choose again");
  }
}

TEST_F(UpdateFixture, AFailedCopyAsksToTryAgain) {
  // Without the game build, the copy stops with missingGameMessage and the old game stays.
  fs::remove(content / "corvel.exe");  // the package lacks the game build
  env.set("CORVEL_LAUNCHER_TEST_UPDATE_DIR", install.string());
  hub.answers = {0};
  EXPECT_EQ(run(false), 0);
  EXPECT_EQ(readFile(install / "corvel.exe"), "old game");
  ASSERT_EQ(hub.log.size(), 1u);
  EXPECT_EQ(hub.log[0], "ask: Update did not finish | " + missingGameMessage("corvel") + " (error) -> Try again");
}

TEST_F(UpdateFixture, AFullDiskLeavesThePreviousLauncherWholePosix) {
  // The new launcher's copy is refused part-way, as a full disk refuses it (the process's file size
  // limit, which only the launcher passes). A link to the full device left at its temporary name is
  // removed, never written through.
  const std::string newLauncher = "new launcher" + std::string(8192, '.');
  // The new launcher is over 8192 bytes, twice the 4096-byte file size limit set below, so its
  // copy is stopped part-way.
  writeFile(content / "corvel-launcher.exe", newLauncher);
  writeFile(install / "corvel-launcher.exe.old", "launcher before the old one");
  // A .part name already linked to /dev/full must be removed rather than written through;
  // afterwards not even the link is left.
  fs::create_symlink("/dev/full", install / "corvel-launcher.exe.part");
  env.set("CORVEL_LAUNCHER_TEST_UPDATE_DIR", install.string());
  hub.answers = {0};
  {
    const tovrik::testing::FileSizeLimit full(4096);
    EXPECT_EQ(run(false), 0);
  }
  ASSERT_EQ(hub.log.size(), 1u);
  EXPECT_EQ(hub.log[0], "ask: Update did not finish | Could not install corvel-launcher.exe: File too large "
                        "(error) -> Try again");
  EXPECT_EQ(readFile(install / "corvel.exe"), "old game");
  EXPECT_EQ(readFile(install / "corvel-launcher.exe"), "old launcher");
  // The older .old is unchanged, so a failed copy does not rotate the launchers.
  EXPECT_EQ(readFile(install / "corvel-launcher.exe.old"), "launcher before the old one");
  EXPECT_FALSE(fs::exists(fs::symlink_status(install / "corvel-launcher.exe.part")));

  // Trying again with room on the disk keeps the previous launcher, whole, as the .old.
  hub.log.clear();
  hub.answers = {1};
  EXPECT_EQ(run(false), 0);
  // With the limit lifted, the retry installs the new launcher and moves "old launcher" to .old,
  // replacing the older one.
  expectNewVersion(newLauncher);
}

}  // namespace
}  // namespace tovrik::launcher
