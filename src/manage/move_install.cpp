#include "manage/move_install.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "common/text.h"
#include "manage/folder_rules.h"
#include "manage/shortcuts.h"
#include "platform/process.h"
#include "platform/self.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

void finishFailed(MoveJob& job, std::string text) {
  {
    std::lock_guard<std::mutex> hold(job.lock);
    job.error = std::move(text);
  }
  job.state.exchange(MoveJob::Failed);
}

bool isNonEmptyFolder(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return false;
  return fs::directory_iterator(folder, error) != fs::directory_iterator();
}

}  // namespace

bool checkInstallMovable(const fs::path& installFolder, std::string& message) {
  const std::vector<std::string> foreign = listForeignEntries(installFolder, 3);
  if (foreign.empty()) return true;
  message = "This folder also holds files that aren't Project Vantrel's (" + joinQuotedNames(foreign) +
            "), so Move Install would take them along. Install again into a new folder instead (your saves are in "
            "save\\card0).";
  return false;
}

fs::path moveTestDestination(const fs::path& installFolder, std::string& message) {
  message.clear();
  fs::path target;
  if (!resolveMoveTarget(installFolder, pathFromText(environmentValue("CORVEL_LAUNCHER_TEST_MOVE_TO")), target,
                         message))
    target.clear();
  std::printf("move: to %s%s\n", pathText(target).c_str(), message.empty() ? "" : (" (" + message + ")").c_str());
  std::fflush(stdout);
  return target;
}

void moveInstallFolder(MoveJob& job, const fs::path& from, const fs::path& to) {
  std::error_code ignored;
  fs::create_directories(to.parent_path(), ignored);
  std::error_code renameError;
  fs::rename(from, to, renameError);
  if (!renameError) {
    job.progress.exchange(1.0f);
    job.state.exchange(MoveJob::Done);
    return;
  }
  copyInstallFolder(job, from, to);
}

void copyInstallFolder(MoveJob& job, const fs::path& from, const fs::path& to) {
  // A failed copy removes the new folder with everything in it, so it must not already hold
  // anything of the user's (the folder rules chose it empty; this keeps it so if that changed).
  if (isNonEmptyFolder(to))
    return finishFailed(job, "Could not create the new folder: " +
                                 std::make_error_code(std::errc::directory_not_empty).message());
  const auto failAndRemove = [&](std::string text) {
    std::error_code ignored;
    fs::remove_all(to, ignored);
    finishFailed(job, std::move(text));
  };

  // Counting first makes the progress a true share of the work.
  std::error_code error;
  std::size_t count = 0;
  for (fs::recursive_directory_iterator it(from, error), end; !error && it != end; it.increment(error)) ++count;
  if (error) return failAndRemove("Could not read the install folder: " + error.message());

  fs::create_directories(to, error);
  if (error) return failAndRemove("Could not create the new folder: " + error.message());

  std::size_t done = 0;
  for (fs::recursive_directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
    const fs::path target = to / it->path().lexically_relative(from);
    std::error_code step;
    if (it->is_symlink(step)) {
      fs::copy_symlink(it->path(), target, step);
    } else if (it->is_directory(step)) {
      fs::create_directories(target, step);
    } else if (!step) {
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, step);
    }
    if (step) return failAndRemove("Could not copy " + pathText(it->path().filename()) + ": " + step.message());
    ++done;
    job.progress.exchange(std::min(1.0f, static_cast<float>(done) / static_cast<float>(count)));
  }
  if (error) return failAndRemove("Could not copy the install folder: " + error.message());

  job.progress.exchange(1.0f);
  job.copied.exchange(true);
  job.state.exchange(MoveJob::Done);
}

std::shared_ptr<MoveJob> startMoveInstall(const fs::path& from, const fs::path& to) {
  auto job = std::make_shared<MoveJob>();
  job->state.exchange(MoveJob::Running);
  std::thread([job, from, to] { moveInstallFolder(*job, from, to); }).detach();
  return job;
}

void finishMoveInstall(const MoveJob& job, const fs::path& from, const fs::path& to,
                       const std::string& launcherFileName, bool byTest, std::string& message) {
  const fs::path newLauncher = to / launcherFileName;
  moveShortcuts(from / launcherFileName, newLauncher);
  const bool copied = job.copied.load();
  if (byTest) {
    std::printf("move: done (%s); would open %s\n", copied ? "copied" : "renamed", pathText(newLauncher).c_str());
    std::fflush(stdout);
    exitProcess(5);
  }
  std::vector<std::string> arguments;
  if (copied) arguments = {"--moved-from", pathText(from)};
  startAndExit(newLauncher, arguments);
  message = "Moved to " + pathText(to) + ". Open the launcher from there.";
}

}  // namespace tovrik::launcher
