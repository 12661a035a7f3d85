#include "manage/move_install.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "common/text.h"
#include "manage/folder_rules.h"
#include "manage/shortcuts.h"
#include "platform/environment.h"
#include "platform/file_facts.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/interrupt.h"
#include "platform/process.h"
#include "platform/replace_file.h"
#include "platform/self.h"
#include "platform/system_error.h"
#include "platform/test_hooks.h"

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
  if (!isFolder(folder)) return false;
  bool found = false;
  listFolder(folder, [&](const ListedEntry&) { return !(found = true); });
  return found;
}

void say(const std::string& line) {
  std::printf("move: %s\n", line.c_str());
  std::fflush(stdout);
}

// What earlier runs left when they were stopped by force: extractions in the installation (they
// would travel with it) and a copy of a move into the new folder (the move replaces it).
void removeAbandonedWork(const fs::path& from, const fs::path& to) {
  for (const auto& removed : removeAbandonedPartialInstalls(from))
    say("removed the unfinished install folder " + quotedPath(removed) + " left by an install that was stopped");
  std::error_code error;
  if (isAbandonedMove(to) && removeAbandonedMove(to, error))
    say("removed the unfinished copy " + quotedPath(to) + " left by a move that was stopped");
}

// The files that make a folder an installation (for the folder rules and the start-up decision)
// are copied last, so that a copy stopped by force is never taken for one.
bool definesAnInstallation(const fs::path& relative) {
  return relative == fs::path("assets") / ".tovrik-assets" || relative == "corvel.exe" || relative == "corvel";
}

bool writeMoveMarker(const fs::path& folder, bool madeTheFolder, std::error_code& error) {
  const std::string text = std::to_string(currentProcessId()) + "\n" + (madeTheFolder ? "made\n" : "");
  return replaceFileWhole(folder / kUnfinishedMoveMarker, text, nullptr, &error);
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
  std::printf("move: to %s%s\n", pathForMessage(target).c_str(), message.empty() ? "" : (" (" + message + ")").c_str());
  std::fflush(stdout);
  return target;
}

void moveInstallFolder(MoveJob& job, const fs::path& from, const fs::path& to) {
  removeAbandonedWork(from, to);
  std::error_code ignored;
  createFolders(to.parent_path(), ignored);
  std::error_code renameError;
  if (renamePath(from, to, renameError)) {
    job.progress.exchange(1.0f);
    job.state.exchange(MoveJob::Done);
    return;
  }
  copyInstallFolder(job, from, to);
}

void copyInstallFolder(MoveJob& job, const fs::path& from, const fs::path& to, const FileCopy& copyFile) {
  // Ctrl-C, a termination request or the window's close stops the copy, which then removes what
  // it made; a signal ends the process only after that.
  InterruptScope interruptible;
  // A failed copy removes what it put into the new folder, so it must not already hold anything
  // of the user's (the folder rules chose it empty; this keeps it so if that changed).
  if (isNonEmptyFolder(to))
    return finishFailed(job, "Could not create the new folder: " +
                                 systemErrorText(std::make_error_code(std::errc::directory_not_empty)));
  // A folder the player chose empty is emptied again on failure, never removed: only one the
  // copy made goes.
  bool madeTheFolder = false;
  const auto failAndRemove = [&](std::string text) {
    std::error_code ignored;
    if (madeTheFolder) {
      removeTree(to, ignored);
    } else {
      emptyFolder(to, ignored);
    }
    finishFailed(job, std::move(text));
  };

  // Counting first makes the progress a true share of the work.
  std::error_code error;
  std::size_t count = 0;
  walkTree(from, [&](const ListedEntry&) { return ++count, true; }, error);
  if (error) return failAndRemove("Could not read the install folder: " + systemErrorText(error));

  if (!createFolders(to, error, &madeTheFolder))
    return failAndRemove("Could not create the new folder: " + systemErrorText(error));
  // Written before the first entry and removed after the last: a copy stopped by force is then
  // known for what it is, by the next move and by the folder rules.
  if (!writeMoveMarker(to, madeTheFolder, error))
    return failAndRemove("Could not create the new folder: " + systemErrorText(error));

  std::size_t done = 0;
  const auto countDone = [&] {
    ++done;
    job.progress.exchange(std::min(1.0f, static_cast<float>(done) / static_cast<float>(count)));
    killPoint("move:entry-copied");
  };
  const auto copyOne = [&](const ListedEntry& source, const fs::path& target, std::error_code& step) {
    if (source.link) {
      copyLink(source.path, target, step);
    } else if (source.folder) {
      createFolders(target, step);
    } else if (!source.regularFile) {
      // A pipe or a device is no file of an installation (and opening a pipe would wait forever).
      step = std::make_error_code(std::errc::not_supported);
    } else {
      // Under a temporary name first, renamed once whole, as the finishing step of an install does:
      // a copy stopped at any moment never leaves a partial file under its own name.
      fs::path partial = target;
      partial += ".part";
      if (!copyFile(source.path, partial, step) && !step) step = std::make_error_code(std::errc::io_error);
      if (!step) killPoint("move:written " + pathText(target.filename()));
      if (!step) renamePath(partial, target, step);
      if (step) {
        std::error_code ignored;
        removePath(partial, ignored);
      }
    }
  };
  std::vector<ListedEntry> last;
  std::string failure;
  walkTree(from, [&](const ListedEntry& entry) {
    if (interruptRequested()) return failure = kMoveCancelled, false;
    const fs::path relative = entry.path.lexically_relative(from);
    if (definesAnInstallation(relative) && !entry.link && entry.regularFile) {
      last.push_back(entry);
      return true;
    }
    std::error_code step;
    copyOne(entry, to / relative, step);
    if (step) return failure = "Could not copy " + pathForMessage(entry.path.filename()) + ": " + systemErrorText(step), false;
    countDone();
    return true;
  }, error);
  if (!failure.empty()) return failAndRemove(failure);
  if (error) return failAndRemove("Could not copy the install folder: " + systemErrorText(error));
  for (const ListedEntry& entry : last) {
    if (interruptRequested()) return failAndRemove(kMoveCancelled);
    std::error_code step;
    copyOne(entry, to / entry.path.lexically_relative(from), step);
    if (step) return failAndRemove("Could not copy " + pathForMessage(entry.path.filename()) + ": " + systemErrorText(step));
    countDone();
  }
  if (interruptRequested()) return failAndRemove(kMoveCancelled);
  if (!removePath(to / kUnfinishedMoveMarker, error))
    return failAndRemove("Could not copy the install folder: " + systemErrorText(error));

  job.progress.exchange(1.0f);
  job.copied.exchange(true);
  job.state.exchange(MoveJob::Done);
}

std::shared_ptr<MoveJob> startMoveInstall(const fs::path& from, const fs::path& to) {
  auto job = std::make_shared<MoveJob>();
  job->state.exchange(MoveJob::Running);
  // A stop asked for earlier work that has ended (a window closed during an update's progress)
  // must not cancel this one: a signal outside any work would have ended the launcher instead.
  clearInterrupt();
  try {
    std::thread([job, from, to] { moveInstallFolder(*job, from, to); }).detach();
  } catch (const std::system_error& failure) {
    finishFailed(*job, std::string("Could not start the move: ") + systemErrorText(failure.code()) + ".");
  }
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
  // The old folder is the launcher's own, whose name was checked at start; were it not exact, the
  // new launcher would be told nothing and leave the old folder alone rather than remove another.
  std::string fromText;
  std::string ignored;
  if (copied && exactPathText(from, fromText, ignored)) arguments = {"--moved-from", fromText};
  startAndExit(newLauncher, arguments);
  message = "Moved to " + pathForMessage(to) + ". Open the launcher from there.";
}

}  // namespace tovrik::launcher
