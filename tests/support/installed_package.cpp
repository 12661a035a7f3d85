/*
 * Locates the package's programs, writes sample discs with the sample-disc tool, runs the launcher
 * in an isolated folder, and hands out copies of one shared installation. The shared disc and
 * installation are built lazily by sharedInstallation on the first copyInstallation call:
 * sample-disc writes the disc, then the package's launcher extracts it with --extract-only and no
 * display. Every later call reuses that outcome, a failure and its reason included, and
 * copyInstallation only copies from it.
 */
#include "support/installed_package.h"

#include "support/temp_folder.h"

namespace tovrik::testing {

namespace fs = std::filesystem;

namespace {

// The plain sample disc and its installation, made at the first call and kept until the program
// ends; `why` says what went wrong when they could not be made.
struct SharedInstallation {
  // The folder that holds the shared disc, the installation and the home the install ran with.
  TempFolder folder;
  // Set only after both steps succeed; `why` is filled only on the path that leaves this false.
  bool made = false;
  std::string why;

  fs::path disc() const { return folder / "disc.iso"; }
  fs::path installation() const { return folder / "installed"; }
};

// Writes the disc and installs it; says in `why` what failed.
void make(SharedInstallation& shared) {
  RunRequest request;
  request.program = toolsFolder() / "sample-disc";
  request.arguments = {shared.disc().string()};
  const RunResult disc = runProgram(request);
  // A failed disc stops here, so no install is tried on a missing or partial disc.
  if (disc.exitCode != 0) {
    shared.why = "sample-disc ended with " + std::to_string(disc.exitCode) + ":\n" + disc.out + disc.err;
    return;
  }
  // The home is made first because the install run is handed it as its home folder.
  fs::create_directories(shared.folder / "home");
  // The final false runs the install without a display.
  const RunResult run = runWindowProgram(packageLauncher(),
                                         {"--rom", shared.disc().string(), "--install-dir",
                                          shared.installation().string(), "--extract-only"},
                                         shared.folder / "home", shared.folder.path(), {}, false);
  if (run.exitCode != 0) {
    shared.why = "the install of the sample disc ended with " + std::to_string(run.exitCode) + ":\n" + run.out + run.err;
    return;
  }
  shared.made = true;
}

const SharedInstallation& sharedInstallation() {
  static SharedInstallation shared;
  // The flag makes the build happen once, so a failure is not retried and every later caller gets
  // the same `why`.
  static bool tried = false;
  if (!tried) {
    tried = true;
    make(shared);
  }
  return shared;
}

}  // namespace

fs::path packageLauncher() { return packageFolder() / "corvel-launcher.exe"; }

fs::path packageGame() { return packageFolder() / "corvel.exe"; }

fs::path makeSampleDisc(const fs::path& path, const std::vector<std::string>& options) {
  RunRequest request;
  request.program = toolsFolder() / "sample-disc";
  request.arguments = {path.string()};
  // Options follow the path, as in `sample-disc PATH OPTIONS...`.
  request.arguments.insert(request.arguments.end(), options.begin(), options.end());
  const RunResult made = runProgram(request);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  return path;
}

RunResult runLauncherIn(const fs::path& folder, const std::vector<std::string>& arguments, const Environment& extra) {
  RunRequest request;
  request.program = packageLauncher();
  request.arguments = arguments;
  request.environment = isolatedEnvironment(folder);
  // A variable given in `extra` overwrites the isolated one of the same name.
  for (const auto& [name, value] : extra) request.environment[name] = value;
  request.workingFolder = folder;
  // argv0 makes the launcher see a bare name, as typed at a shell, rather than its full path.
  request.argv0 = "corvel-launcher.exe";
  return runProgram(request);
}

::testing::AssertionResult copyInstallation(const fs::path& folder, const fs::path& disc) {
  const SharedInstallation& shared = sharedInstallation();
  // A failed shared build fails every copy with the same reason.
  if (!shared.made) return ::testing::AssertionFailure() << shared.why;
  std::error_code error;
  // Each step runs only while `error` is clear, so the first failure is the one reported.
  if (disc.has_parent_path()) fs::create_directories(disc.parent_path(), error);
  if (!error) fs::copy_file(shared.disc(), disc, error);
  if (error) return ::testing::AssertionFailure() << "could not copy the sample disc to " << disc << ": " << error.message();
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), error);
  // copy_symlinks copies links as links instead of the files they point to.
  if (!error) fs::copy(shared.installation(), folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) {
    return ::testing::AssertionFailure() << "could not copy the installation to " << folder << ": " << error.message();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tovrik::testing
