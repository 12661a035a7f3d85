// The digest of what the extraction writes, computed on a thread of its own.
//
// The extraction borrows a piece buffer, fills it from the disc, writes it, and hands it over;
// the hasher feeds the pieces to the current file's SHA-256 in the order they were handed and
// takes each buffer back when it is done with it. So the writing thread only reads and writes
// (the system's write is the costliest step), while the hashing runs on the second core. The
// buffers are few, so the hasher is never more than a few pieces behind and memory stays small.
// One file at a time: a file is ended with `endFile` and its digest taken with `takeDigest`
// before the next file's digest is needed (pieces of the next file may already be handed).
//
// When no thread can be started, each piece is hashed on the caller's thread as it is handed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "disc/sha256.h"

namespace tovrik::launcher {

class WriteHasher {
 public:
  static constexpr std::size_t kPieceSize = 1048576;
  static constexpr std::size_t kBuffers = 4;

  // Where the hashing runs: on a thread of its own, or on the caller's thread inside `hand`
  // (what happens anyway when no thread can be started).
  enum class Mode { OwnThread, CallerThread };

  explicit WriteHasher(Mode mode = Mode::OwnThread);
  // Stops the thread and waits for it; pieces not yet hashed are dropped.
  ~WriteHasher();
  WriteHasher(const WriteHasher&) = delete;
  WriteHasher& operator=(const WriteHasher&) = delete;

  // Lends a buffer of kPieceSize bytes, waiting while all of them are being hashed.
  char* borrow();

  // Hashes the buffer's first `length` bytes into the current file's digest, after every piece
  // handed before it, and then takes the buffer back.
  void hand(char* buffer, std::size_t length);

  // Ends the current file: its digest covers the pieces handed since the previous end.
  void endFile();

  // Waits until the file ended last is hashed and returns its digest.
  Sha256Digest takeDigest();

 private:
  struct Task {
    char* buffer = nullptr;  // nullptr: the end of a file
    std::size_t length = 0;
  };

  // Runs one task; called with the lock held, let go around the hashing.
  void perform(std::unique_lock<std::mutex>& lock, const Task& task);
  void run();

  std::vector<std::vector<char>> pool_;

  // Shared with the thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable taskArrived_;  // to the hasher: a task, or stop
  std::condition_variable taskDone_;     // to the extraction: a buffer came back, or a digest is ready
  bool stop_ = false;
  std::vector<char*> free_;
  std::deque<Task> tasks_;
  bool digestReady_ = false;
  Sha256Digest digest_{};

  // The hashing's own state: touched only by whichever thread hashes.
  Sha256 hash_{};

  std::thread thread_;  // last: starts after everything it uses is built
};

}  // namespace tovrik::launcher
