// Kill tests of the steps that put the launcher, the game and their files into an install folder:
// the finishing step of an install and the install step of an update are ended, as `kill -9`
// would end them, at each of their kill points in turn. What they leave must still run, nothing
// cut off may stand under a file's own name, and running the step again must finish the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/kill_run.h"
#include "support/run_program.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using testing::diedAt;
using testing::isolatedEnvironment;
using testing::packageFolder;
using testing::readFile;
using testing::RunRequest;
using testing::RunResult;
using testing::runKilledAt;
using testing::TempFolder;
using testing::toolsFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// The files of one package version, by their path inside the folder.
using Files = std::map<std::string, std::string>;

const char* const kVersionLine = "Project Vantrel 0.3.0 (Open Corvel 0.9.2 base)\n";

// The kill points of a finishing step that installs into a folder with the disc's data and no
// executables yet; the package below ships two libraries.
const std::vector<std::string> kFreshFinishingPoints = {
    "finish:game-staged",        "finish:launcher-staged",    "finish:library-staged#2",
    "finish:game-installed",     "finish:launcher-installed", "finish:library-installed",
    "finish:library-installed#2", "finish:old-libraries-removed", "finish:vr-copied",
    "finish:licenses-copied",    "finish:document-copied"};

// Over an installation the previous executables are also given their .old names.
std::vector<std::string> replacingPoints() {
  std::vector<std::string> points = kFreshFinishingPoints;
  points.insert(points.begin() + 3, "finish:game-kept-as-old");
  points.insert(points.begin() + 5, "finish:launcher-kept-as-old");
  return points;
}

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

class KillRun : public ::testing::Test {
 protected:
  TempFolder temp;
  fs::path disc;
  fs::path dataTemplate;  // the sample disc's installed assets, copied into each new install folder

  void SetUp() override {
    RunRequest request;
    request.program = toolsFolder() / "sample-disc";
    disc = temp / "disc.iso";
    request.arguments = {disc.string()};
    const RunResult made = testing::runProgram(request);
    ASSERT_EQ(made.exitCode, 0) << made.err;

    const fs::path extracted = temp / "extracted";
    const RunResult install = run(packageFolder() / "corvel-launcher.exe",
                                  {"--rom", disc.string(), "--install-dir", extracted.string(), "--extract-only"});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    dataTemplate = temp / "data";
    fs::create_directories(dataTemplate);
    fs::copy(extracted / "assets", dataTemplate / "assets", fs::copy_options::recursive);
  }

  RunRequest request(const fs::path& program, const std::vector<std::string>& arguments) {
    RunRequest request;
    request.program = program;
    request.arguments = arguments;
    request.environment = isolatedEnvironment(temp / "home");
    request.environment[testing::kKillAtVariable] = std::nullopt;
    request.workingFolder = temp.path();
    return request;
  }

  RunResult run(const fs::path& program, const std::vector<std::string>& arguments) {
    return testing::runProgram(request(program, arguments));
  }

  // A package folder: the built launcher and stand-in game with `mark` appended (a program still
  // runs with bytes after its end, so two versions differ and both work), two libraries, the vr
  // and LICENSES folders and a document.
  Files makePackage(const fs::path& folder, const std::string& mark) {
    const Files files = {
        {"corvel-launcher.exe", readFile(packageFolder() / "corvel-launcher.exe") + mark},
        {"corvel.exe", readFile(packageFolder() / "corvel.exe") + mark},
        {"SDL2.dll", "library " + mark},
        {"openvr_api.dll", "openvr " + mark},
        {"vr/actions.json", "actions " + mark},
        {"LICENSES/SDL2.txt", "license " + mark},
        {"README.txt", "read me " + mark},
    };
    for (const auto& [name, bytes] : files) writeFile(folder / name, bytes);
    for (const char* program : {"corvel-launcher.exe", "corvel.exe"}) {
      fs::permissions(folder / program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }
    return files;
  }

  // A fresh folder holding a copy of `from`.
  void resetFolder(const fs::path& folder, const fs::path& from) {
    fs::remove_all(folder);
    fs::copy(from, folder, fs::copy_options::recursive);
  }

  // Every package file that stands in the folder under its own name is one of the versions, whole.
  void expectOnlyWholeFiles(const fs::path& folder, const std::vector<const Files*>& versions,
                            const std::string& point) {
    for (const auto& [name, ignored] : *versions.front()) {
      if (!fs::exists(folder / name)) continue;
      const std::string bytes = readFile(folder / name);
      bool whole = false;
      for (const Files* version : versions) whole = whole || version->at(name) == bytes;
      EXPECT_TRUE(whole) << point << ": " << name << " holds " << bytes.size() << " bytes of no version";
    }
  }

  // The installation's launcher answers and starts the game; that start tidies what the cut-off
  // step left beside the executables.
  void expectRuns(const fs::path& folder, const std::string& point) {
    const RunResult version = run(folder / "corvel-launcher.exe", {"--version"});
    EXPECT_EQ(version.exitCode, 0) << point << ": " << version.err;
    EXPECT_EQ(version.out, kVersionLine) << point;
    const RunResult play = run(folder / "corvel-launcher.exe", {"--play"});
    EXPECT_EQ(play.exitCode, 0) << point << ": " << play.out << play.err;
    EXPECT_TRUE(contains(play.out, "stand-in game: cwd=" + folder.string() + "\n")) << point << ": " << play.out;
    for (const char* leftover : {"corvel.exe.old", "corvel-launcher.exe.old", "corvel.exe.part",
                                 "corvel-launcher.exe.part", "SDL2.dll.part", "openvr_api.dll.part"}) {
      EXPECT_FALSE(fs::exists(folder / leftover)) << point << ": " << leftover;
    }
  }

  // Running the finishing step again (the install command once more) completes the folder.
  void expectFinishedByRunningAgain(const fs::path& package, const fs::path& folder, const Files& version,
                                    const std::string& point) {
    const RunResult again = run(package / "corvel-launcher.exe",
                                {"--rom", disc.string(), "--install-dir", folder.string(), "--extract-only"});
    EXPECT_EQ(again.exitCode, 0) << point << ": " << again.out << again.err;
    EXPECT_FALSE(contains(again.out, "Disc image:")) << point << ": the data was already there";
    for (const auto& [name, bytes] : version) EXPECT_TRUE(readFile(folder / name) == bytes) << point << ": " << name;
    expectRuns(folder, point);
  }
};

TEST_F(KillRun, AFinishingStepKilledAnywhereLeavesOnlyWholeFiles) {
  const fs::path package = temp / "package";
  const Files files = makePackage(package, "1");
  const fs::path folder = temp / "install";
  for (const std::string& point : kFreshFinishingPoints) {
    resetFolder(folder, dataTemplate);
    ASSERT_TRUE(runKilledAt(request(package / "corvel-launcher.exe",
                                    {"--rom", disc.string(), "--install-dir", folder.string(), "--extract-only"}),
                            point));
    expectOnlyWholeFiles(folder, {&files}, point);
    // A launcher that stands there already is the finished one, and runs.
    if (fs::exists(folder / "corvel-launcher.exe") && fs::exists(folder / "corvel.exe")) expectRuns(folder, point);
    expectFinishedByRunningAgain(package, folder, files, point);
  }
}

TEST_F(KillRun, AFinishingStepOverAnInstallationKilledAnywhereLeavesItRunning) {
  const fs::path older = temp / "older";
  const fs::path newer = temp / "newer";
  const Files oldFiles = makePackage(older, "1");
  const Files newFiles = makePackage(newer, "2");
  const fs::path installedTemplate = temp / "installed";
  resetFolder(installedTemplate, dataTemplate);
  const RunResult first = run(older / "corvel-launcher.exe", {"--install-dir", installedTemplate.string(), "--extract-only"});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;

  const fs::path folder = temp / "install";
  for (const std::string& point : replacingPoints()) {
    resetFolder(folder, installedTemplate);
    ASSERT_TRUE(runKilledAt(request(newer / "corvel-launcher.exe", {"--install-dir", folder.string(), "--extract-only"}),
                            point));
    expectOnlyWholeFiles(folder, {&oldFiles, &newFiles}, point);
    expectRuns(folder, point);
    for (const auto& [name, ignored] : oldFiles) EXPECT_TRUE(fs::exists(folder / name)) << point << ": " << name;
    expectFinishedByRunningAgain(newer, folder, newFiles, point);
  }
}

TEST_F(KillRun, AnUpdateKilledAnywhereLeavesThePreviousLauncherWorking) {
  if (const std::string why = testing::missingWindowDisplay(); !why.empty()) FAIL() << "the update runs in the hub: " << why;
  const fs::path older = temp / "older";
  const fs::path download = temp / "download";
  const Files oldFiles = makePackage(older, "1");
  const Files newFiles = makePackage(download, "2");
  const fs::path installedTemplate = temp / "installed";
  resetFolder(installedTemplate, dataTemplate);
  const RunResult first = run(older / "corvel-launcher.exe", {"--install-dir", installedTemplate.string(), "--extract-only"});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  // An installation from before the build tag: the update writes it first.
  fs::remove(installedTemplate / "assets" / ".tovrik-build");

  std::vector<std::string> points = replacingPoints();
  // The launcher that updates itself runs from the file it replaces: where a running program's file
  // can only be renamed, it is moved aside rather than kept under a second name.
  if (testing::runningProgramsAreMovedAside()) {
    std::replace(points.begin(), points.end(), std::string("finish:launcher-kept-as-old"),
                 std::string("finish:launcher-moved-aside"));
  }
  points.insert(points.begin(), "update:build-tag-written");
  points.push_back("update:installed");
  const fs::path folder = temp / "install";
  for (const std::string& point : points) {
    resetFolder(folder, installedTemplate);
    const RunResult update = testing::runWindowProgram(
        folder / "corvel-launcher.exe", {}, temp / "home", temp.path(),
        {{"CORVEL_LAUNCHER_TEST_PRESS", "update"},
         {"CORVEL_LAUNCHER_TEST_ANSWER", "0,0,0"},
         {"CORVEL_LAUNCHER_TEST_UPDATE_FILE", (download / "corvel-launcher.exe").string()},
         {testing::kKillAtVariable, point}});
    ASSERT_TRUE(diedAt(update, point));
    expectOnlyWholeFiles(folder, {&oldFiles, &newFiles}, point);
    const std::string tag = readFile(folder / "assets" / ".tovrik-build");
    EXPECT_TRUE(tag == "corvel\n" || !fs::exists(folder / "assets" / ".tovrik-build")) << point << ": tag " << tag;
    if (point == "finish:launcher-moved-aside") {
      // Between the two renames no file stands under the launcher's name: the previous launcher is
      // whole under its .old name, and running the update again puts a launcher back (below).
      EXPECT_FALSE(fs::exists(folder / "corvel-launcher.exe")) << point;
      EXPECT_EQ(readFile(folder / "corvel-launcher.exe.old"), oldFiles.at("corvel-launcher.exe")) << point;
    } else {
      expectRuns(folder, point);
    }
    expectFinishedByRunningAgain(download, folder, newFiles, point);
  }

  // Not killed, the same update runs to its end.
  resetFolder(folder, installedTemplate);
  const RunResult update = testing::runWindowProgram(
      folder / "corvel-launcher.exe", {}, temp / "home", temp.path(),
      {{"CORVEL_LAUNCHER_TEST_PRESS", "update"},
       {"CORVEL_LAUNCHER_TEST_ANSWER", "0,0,0"},
       {"CORVEL_LAUNCHER_TEST_UPDATE_FILE", (download / "corvel-launcher.exe").string()}});
  EXPECT_EQ(update.exitCode, 3) << update.out << update.err;
  EXPECT_TRUE(contains(update.out, "update: installed; would restart " + (folder / "corvel-launcher.exe").string()))
      << update.out;
  for (const auto& [name, bytes] : newFiles) EXPECT_TRUE(readFile(folder / name) == bytes) << name;
}

}  // namespace
}  // namespace tovrik::launcher
