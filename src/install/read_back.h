// The read-back check of extracted files, on a thread of its own.
//
// The extraction hands over each file as soon as it has created it and says how far it has
// written it; the worker reads those bytes back from the destination, through a handle of its
// own, and hashes them. So the read-back and hashing of one piece runs on the second core while
// the extraction reads, hashes and writes the next. The worker stays a few pieces behind at most,
// so what it reads is still in the system's cache and a file's check ends soon after its last
// write. Once the file is closed the worker opens it afresh, as a read-back after the writing
// would: a file that has gone or shrunk by then fails as it would there. One file at a time: its
// result is taken with `finish` before the next `begin`.
//
// When no thread can be started, the same reading runs on the caller's thread inside `finish`.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "disc/sha256.h"
#include "platform/file_io.h"

namespace tovrik::launcher {

// The error of an extraction stopped by a stop request (platform/interrupt.h).
inline constexpr const char* kExtractionCancelled = "The extraction was cancelled.";

class ReadBackWorker {
 public:
  // Pieces are read back in at most this many bytes.
  static constexpr std::size_t kPieceSize = 1048576;
  // While the file is open, the read-back keeps this far behind the writing: the system caches
  // files in blocks of up to 2 MiB, and reading a block while it is being filled slows the
  // writing down several times over. So it reads only blocks written whole, and the rest once
  // the file is closed (small files are read back after they are closed).
  static constexpr std::uint64_t kDistance = 4 * 1048576;
  // The writing waits when the read-back falls further behind than that by this many pieces.
  static constexpr std::uint64_t kMaxPiecesBehind = 4;

  // Where the reading runs: on a thread of its own, or on the caller's thread inside `finish`
  // (what happens anyway when no thread can be started).
  enum class Mode { OwnThread, CallerThread };

  explicit ReadBackWorker(Mode mode = Mode::OwnThread);
  // Stops the thread and waits for it, whatever state the current file is in.
  ~ReadBackWorker();
  ReadBackWorker(const ReadBackWorker&) = delete;
  ReadBackWorker& operator=(const ReadBackWorker&) = delete;

  // Starts on the file just created at `path`, which will hold `size` bytes; `name` is the file's
  // name in messages. A file begun before and not finished is dropped.
  void begin(const std::filesystem::path& path, std::uint64_t size, const std::string& name);

  // The file's first `bytes` bytes are written. Returns once the read-back is no more than
  // kMaxPiecesBehind pieces further behind than kDistance (or has stopped on an error).
  void written(std::uint64_t bytes);

  // The file is written whole and closed.
  void closed();

  // Waits until the whole file has been read back: true with the digest of what was read, or
  // false with the sentence saying why it could not be read ("Could not read ... back", or
  // kExtractionCancelled after a stop request).
  bool finish(Sha256Digest& digest, std::string& error);

 private:
  bool hasWork() const;
  // Where the read-back may read up to now.
  std::uint64_t readable() const;
  // One step of the read-back: open the file, read and hash one piece, or (once it is closed)
  // open it afresh and end it. Called with the lock held; let go around the file access.
  void step(std::unique_lock<std::mutex>& lock);
  // Ends the current file: read back whole (failed false), or stopped for `failure`.
  void end(bool failed, const std::string& failure);
  void run();

  // Shared with the thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable workArrived_;  // to the worker: a file, more bytes, or stop
  std::condition_variable workDone_;     // to the extraction: bytes read back, or the file ended
  bool stop_ = false;
  std::uint64_t job_ = 0;  // counts the files begun
  bool active_ = false;    // a file is begun and not yet taken with finish
  std::filesystem::path path_;
  std::string name_;
  std::uint64_t size_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t verified_ = 0;  // bytes read back and hashed
  bool closed_ = false;
  bool ended_ = false;          // read back whole, or stopped (failed_)
  bool failed_ = false;
  std::string failure_;
  Sha256Digest digest_{};

  // The reader's own state: touched only by whichever thread reads (the worker, or the caller
  // inside finish when there is no worker).
  std::uint64_t openedJob_ = 0;
  InputFile file_;  // the launcher's own file: a link put in its place is refused
  Sha256 hash_{};
  std::vector<char> buffer_;

  std::thread thread_;  // last: starts after everything it uses is built
};

}  // namespace tovrik::launcher
