/*
 * ReadBackWorker's state sits behind one mutex: the extraction moves it forward with begin,
 * written and closed, and whichever thread reads drives step until end records the result. Each
 * file gets a new job_ number, so a step that let go of the lock and finds a newer job on its
 * return drops what it did. closed must come before finish, since until then the final reopening
 * never becomes work.
 */
#include "install/read_back.h"

#include <algorithm>
#include <system_error>

#include "common/status.h"
#include "platform/interrupt.h"

namespace tovrik::launcher {

ReadBackWorker::ReadBackWorker(Mode mode) : buffer_(kPieceSize) {
  // In CallerThread mode thread_ stays unjoinable, which written and finish take as the sign that
  // the caller does the reading.
  if (mode == Mode::CallerThread) return;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: finish reads each file back on the caller's thread instead.
  }
}

ReadBackWorker::~ReadBackWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // run checks stop_ before any further step, so a file half read back is left as it is.
    stop_ = true;
  }
  workArrived_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ReadBackWorker::begin(const std::filesystem::path& path, std::uint64_t size, const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The new job number makes a step still running for the previous file discard its result, and
    // makes hasWork see a file to open.
    ++job_;
    active_ = true;
    path_ = path;
    name_ = name;
    size_ = size;
    written_ = 0;
    verified_ = 0;
    closed_ = false;
    ended_ = false;
    failed_ = false;
    failure_.clear();
  }
  workArrived_.notify_all();
}

void ReadBackWorker::written(std::uint64_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  written_ = bytes;
  if (!thread_.joinable()) return;
  workArrived_.notify_all();
  // With kDistance 4 MiB and four 1 MiB pieces, written 10 MiB and verified 1 MiB is 9 MiB behind,
  // more than 8 MiB, so the writer waits until verified reaches 2 MiB.
  workDone_.wait(lock, [&] { return ended_ || written_ - verified_ <= kDistance + kMaxPiecesBehind * kPieceSize; });
}

void ReadBackWorker::closed() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  workArrived_.notify_all();
}

bool ReadBackWorker::finish(Sha256Digest& digest, std::string& error) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (thread_.joinable()) {
    workDone_.wait(lock, [&] { return ended_; });
  } else {
    while (hasWork()) step(lock);
  }
  active_ = false;
  if (failed_) return fail(error, failure_);
  digest = digest_;
  return true;
}

std::uint64_t ReadBackWorker::readable() const {
  if (closed_) return size_;
  // Written 5 MiB gives 1 MiB readable, and a 3 MiB file gives nothing until it is closed.
  return written_ > kDistance ? std::min(written_ - kDistance, size_) : 0;
}

bool ReadBackWorker::hasWork() const {
  // Work is a file not yet opened, readable bytes not yet hashed, or, once all is hashed and the
  // file is closed, the final reopening.
  return active_ && !ended_ && (openedJob_ != job_ || verified_ < readable() || (verified_ >= size_ && closed_));
}

void ReadBackWorker::end(bool failed, const std::string& failure) {
  failed_ = failed;
  failure_ = failure;
  ended_ = true;
  file_.close();
  workDone_.notify_all();
}

void ReadBackWorker::step(std::unique_lock<std::mutex>& lock) {
  const std::uint64_t job = job_;
  if (openedJob_ != job) {
    openedJob_ = job;
    const std::filesystem::path path = path_;
    lock.unlock();
    std::error_code ignored;
    const bool opened = file_.open(path, LinkRule::Refuse, ignored);
    sha256Init(hash_);
    lock.lock();
    if (job != job_) return;  // dropped for a newer file meanwhile
    if (!opened) end(true, "Could not read " + name_ + " back to verify it.");
    return;
  }
  if (verified_ >= size_) {
    const std::filesystem::path path = path_;
    lock.unlock();
    file_.close();
    InputFile again;
    std::error_code ignored;
    const bool opened = again.open(path, LinkRule::Refuse, ignored);
    // A fresh handle tells whether the file still holds size_ bytes: a shorter file fails, a
    // longer one passes.
    const std::uint64_t length = opened ? again.size() : 0;
    again.close();
    lock.lock();
    if (job != job_) return;
    if (!opened) return end(true, "Could not read " + name_ + " back to verify it.");
    if (length < size_) {
      return end(true, "Could not read all of " + name_ + " back to verify it.");
    }
    digest_ = sha256Final(hash_);
    return end(false, {});
  }

  const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(readable() - verified_, buffer_.size()));
  const std::uint64_t at = verified_;
  lock.unlock();
  // A stop request is checked before each piece and ends the file with kExtractionCancelled.
  const bool cancelled = interruptRequested();
  bool complete = false;
  if (!cancelled) {
    std::size_t got = 0;
    std::error_code ignored;
    complete = file_.readAt(at, buffer_.data(), piece, got, ignored) && got == piece;
    if (complete) sha256Update(hash_, buffer_.data(), piece);
  }
  lock.lock();
  if (job != job_) return;
  if (cancelled) return end(true, kExtractionCancelled);
  if (!complete) return end(true, "Could not read all of " + name_ + " back to verify it.");
  verified_ += piece;
  workDone_.notify_all();
}

void ReadBackWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    workArrived_.wait(lock, [&] { return stop_ || hasWork(); });
    if (stop_) return;
    step(lock);
  }
}

}  // namespace tovrik::launcher
