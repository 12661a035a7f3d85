// The release package end to end: the build packs a development release with
// scripts/package-release.sh (this build's launcher and stand-in game, placeholder VR files), and an
// installation made by this build's launcher updates itself from that zip through the hub's Update,
// which checks the zip against the .sha256 beside it, unpacks it and copies it over the
// installation. Runs under the test's display (xvfb-run, or Wine's own on Windows).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "disc/sha256.h"
#include "support/program_file.h"
#include "support/run_program.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;
using launcher::pathText;

const char* const kVersionLine = "Project Vantrel 0.3.0 (Open Corvel 0.9.2 base)\n";

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

std::string digestOf(const std::string& bytes) {
  launcher::Sha256 context;
  launcher::sha256Init(context);
  launcher::sha256Update(context, bytes.data(), bytes.size());
  return launcher::sha256Hex(launcher::sha256Final(context));
}

class ReleasePackage : public ::testing::Test {
 protected:
  TempFolder temp;
  const fs::path zip = VANTREL_RELEASE_ZIP;
  const fs::path releaseFolder = VANTREL_RELEASE_FOLDER;

  RunResult run(const fs::path& program, const std::vector<std::string>& arguments) {
    RunRequest request;
    request.program = program;
    request.arguments = arguments;
    request.environment = isolatedEnvironment(temp / "home");
    request.workingFolder = temp.path();
    return runProgram(request);
  }
};

TEST_F(ReleasePackage, TheReleaseFolderHoldsWhatAnInstallCopiesAndTheSha256NamesTheZip) {
  const std::map<std::string, std::string> files = filesUnder(releaseFolder);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
#ifdef _WIN32
  EXPECT_EQ(names, (std::vector<std::string>{"LICENSES/README.txt", "corvel-launcher.com", "corvel-launcher.exe",
                                             "corvel.exe", "openvr_api.dll", "vr/actions.json"}));
#else
  EXPECT_EQ(names, (std::vector<std::string>{"LICENSES/README.txt", "corvel-launcher.exe", "corvel.exe",
                                             "openvr_api.dll", "vr/actions.json"}));
#endif
  // The programs as players download them: without debug information and small, while the
  // development build's own copies keep theirs.
  for (const char* program : {"corvel-launcher.exe", "corvel.exe"}) {
    std::string error;
    const std::optional<ProgramFile> built = readProgramFile(readFile(packageFolder() / program), error);
    ASSERT_TRUE(built) << program << ": " << error;
    const std::optional<ProgramFile> packed = readProgramFile(files.at(program), error);
    ASSERT_TRUE(packed) << program << ": " << error;
    EXPECT_FALSE(debugSections(*built).empty()) << program << " of the development build";
    EXPECT_EQ(debugSections(*packed), std::vector<std::string>{}) << program;
  }
#ifndef __SANITIZE_ADDRESS__
  // (A sanitizer's instrumented build is larger by design; its package says nothing of a release's.)
  EXPECT_LT(files.at("corvel-launcher.exe").size(), 8'000'000u);
#endif
  for (const char* placeholder : {"LICENSES/README.txt", "openvr_api.dll", "vr/actions.json"})
    EXPECT_TRUE(contains(files.at(placeholder), "Development placeholder")) << placeholder;

  // One line as sha256sum writes it: the digest, two blanks, the zip's name.
  const std::string zipBytes = readFile(zip);
  ASSERT_FALSE(zipBytes.empty());
  EXPECT_EQ(readFile(fs::path(zip) += ".sha256"), digestOf(zipBytes) + "  " + pathText(zip.filename()) + "\n");
}

TEST_F(ReleasePackage, OurOwnZipUpdatesAnInstallationThroughTheHub) {
  if (const std::string why = missingWindowDisplay(); !why.empty()) FAIL() << "the update runs in the hub: " << why;
  RunRequest makeDisc;
  makeDisc.program = toolsFolder() / "sample-disc";
  makeDisc.arguments = {pathText(temp / "disc.iso")};
  const RunResult disc = runProgram(makeDisc);
  ASSERT_EQ(disc.exitCode, 0) << disc.err;

  // An installation of an older build: its programs carry a mark after their end (they still
  // run), it has none of the VR files yet, and it holds the user's own files.
  const fs::path install = temp / "Project Vantrel";
  const RunResult installed = run(packageFolder() / "corvel-launcher.exe",
                                  {"--rom", pathText(temp / "disc.iso"), "--install-dir", pathText(install), "--extract-only"});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  const std::string olderLauncher = readFile(install / "corvel-launcher.exe") + "older";
  const std::string olderGame = readFile(install / "corvel.exe") + "older";
  writeFile(install / "corvel-launcher.exe", olderLauncher);
  writeFile(install / "corvel.exe", olderGame);
  writeFile(install / "save/card0/slot.sav", "the user's save");
  const std::map<std::string, std::string> assetsBefore = filesUnder(install / "assets");

  // The download, as a browser leaves it: the zip with its .sha256 beside it.
  const fs::path download = temp / "Downloads" / zip.filename();
  fs::create_directories(download.parent_path());
  fs::copy_file(zip, download);
  fs::copy_file(fs::path(zip) += ".sha256", fs::path(download) += ".sha256");
  const std::string digest = digestOf(readFile(download));

  // Update, "Choose the download", "Install it" (the .sha256 shows the file whole), "Restart".
  const RunResult update = runWindowProgram(install / "corvel-launcher.exe", {}, temp / "home", temp.path(),
                                            {{"CORVEL_LAUNCHER_TEST_PRESS", "update"},
                                             {"CORVEL_LAUNCHER_TEST_ANSWER", "0,0,0"},
                                             {"CORVEL_LAUNCHER_TEST_UPDATE_FILE", pathText(download)}});
  EXPECT_EQ(update.exitCode, 3) << update.out << update.err;
  EXPECT_TRUE(contains(update.out, "update from " + pathText(download) + ": sha256 " + digest +
                                       " matches only the .sha256 beside it (intact; not proof of origin)\n"))
      << update.out;
  EXPECT_TRUE(contains(update.out, "update: installed; would restart " + pathText(install / "corvel-launcher.exe")))
      << update.out;

  // Every file of the release stands in the installation; the older programs are kept as .old,
  // the game data and the user's files are untouched.
  for (const auto& [name, bytes] : filesUnder(releaseFolder)) {
    EXPECT_TRUE(readFile(install / launcher::pathFromText(name)) == bytes) << name << " is not the release's";
  }
  EXPECT_TRUE(readFile(install / "corvel-launcher.exe.old") == olderLauncher);
  EXPECT_TRUE(readFile(install / "corvel.exe.old") == olderGame);
  EXPECT_EQ(readFile(install / "save/card0/slot.sav"), "the user's save");
  EXPECT_TRUE(filesUnder(install / "assets") == assetsBefore);

  // The updated launcher runs, and starts the updated game.
  const RunResult version = run(install / "corvel-launcher.exe", {"--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, kVersionLine);
  const RunResult play = run(install / "corvel-launcher.exe", {"--play"});
  EXPECT_EQ(play.exitCode, 0) << play.out << play.err;
  // The game writes its lines in its system's text mode (CR LF on Windows).
  std::string played = play.out;
  played.erase(std::remove(played.begin(), played.end(), '\r'), played.end());
  EXPECT_TRUE(contains(played, "stand-in game: cwd=" + pathText(install) + "\n")) << pathText(install) << "\n" << played;
}

}  // namespace
}  // namespace tovrik::testing
