// Move Install: the whole installation goes to another folder, by one rename within a volume or
// by a counted copy on a background worker, and the launcher then continues from the new place.
//
// The tab starts a job and polls it each frame; the worker touches only the file system and its
// MoveJob. A job goes 0 -> 1 when started, then to 2 (done) or 3 (failed) exactly once.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/files.h"

namespace tovrik::launcher {

struct MoveJob {
  enum State : std::int32_t { NotStarted = 0, Running = 1, Done = 2, Failed = 3 };

  std::atomic<std::int32_t> state{NotStarted};
  std::atomic<float> progress{0.0f};  // 0..1: 1 after a rename, else the share of entries copied
  std::atomic<bool> copied{false};    // the tree was copied, so the old folder still exists

  // The reason of a failed job: written under the lock before the state becomes Failed.
  std::string errorText() const {
    std::lock_guard<std::mutex> hold(lock);
    return error;
  }

  mutable std::mutex lock;
  std::string error;
};

// Pressing Move: true when the installation may be moved as a whole; otherwise false with the
// tab's message naming the entries of the folder that aren't the installation's own.
bool checkInstallMovable(const std::filesystem::path& installFolder, std::string& message);

// The automated move test: the folder in CORVEL_LAUNCHER_TEST_MOVE_TO through the move-target rule,
// with the line "move: to FOLDER" (and " (MESSAGE)" when the rule refused it) on standard output.
// Returns the folder to move to, or an empty path with the rule's message in `message`.
std::filesystem::path moveTestDestination(const std::filesystem::path& installFolder, std::string& message);

// The error of a copy stopped by Ctrl-C, a termination request or requestInterrupt().
inline constexpr const char* kMoveCancelled = "The move was cancelled.";

// The worker's body: renames `from` to `to`, or copies it when the rename is impossible. First it
// removes what stopped runs left behind: abandoned extraction folders in `from` and an abandoned
// copy of an earlier move in `to` (each with a "move: removed ..." line on standard output).
void moveInstallFolder(MoveJob& job, const std::filesystem::path& from, const std::filesystem::path& to);

// How one regular file is copied: the system's read and write calls, so that the error is the
// system's own (a full disk says so). Replaceable so that a test can make a copy fail.
using FileCopy = std::function<bool(const std::filesystem::path& source, const std::filesystem::path& destination,
                                    std::error_code& error)>;

// The copy of the worker (steps after a failed rename): every entry below `from` is copied to the
// same place below `to`, links as links; on any failure what the copy put into `to` is removed
// again, and `to` itself only when the copy made it (a folder the player chose empty stays), while
// `from` is never touched. Every failure carries the system's own error. While it runs `to` holds the unfinished-move marker (folder_rules.h), and the files that
// make a folder an installation are copied last. Each file is copied to NAME.part beside its place
// and renamed once whole, so no file under its own name is ever partial. A stop request
// (platform/interrupt.h), looked at between entries, ends it with kMoveCancelled. The kill point
// "move:written NAME" follows the copy of each file NAME before its rename, and "move:entry-copied"
// every entry. Exposed so that the copy can be exercised without a second volume.
void copyInstallFolder(MoveJob& job, const std::filesystem::path& from, const std::filesystem::path& to,
                       const FileCopy& copyFile = copyFileContents);

// Creates a running job and its detached worker, which keeps its own reference to the job.
std::shared_ptr<MoveJob> startMoveInstall(const std::filesystem::path& from, const std::filesystem::path& to);

// After a job is done: points the shortcuts at the new launcher and hands over to it (with
// --moved-from and the old folder when the tree was copied). Under the automated move test it
// prints "move: done (...); would open ..." and ends the launcher with exit code 5 instead.
// Returns only when the new launcher could not be started, with the tab's message in `message`.
// Steam's entry is the caller's to move first (moveSteamEntry of steam/add_to_steam.h).
void finishMoveInstall(const MoveJob& job, const std::filesystem::path& from, const std::filesystem::path& to,
                       const std::string& launcherFileName, bool byTest, std::string& message);

}  // namespace tovrik::launcher
