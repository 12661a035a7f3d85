/*
 * Buffer pointers go from free_ to the caller, into tasks_ as pieces, and back to free_ once
 * perform has hashed them, with a null task closing each file. The deque is first in, first out,
 * which keeps pieces in the order handed. borrow and takeDigest both wait on taskDone_, for a
 * returned buffer or for digestReady_.
 */
#include "install/write_hasher.h"

#include <system_error>

namespace tovrik::launcher {

WriteHasher::WriteHasher(Mode mode) : pool_(kBuffers, std::vector<char>(kPieceSize)) {
  // pool_ is never resized after this, so these pointers stay valid while the hasher lives.
  for (auto& buffer : pool_) free_.push_back(buffer.data());
  sha256Init(hash_);
  if (mode == Mode::CallerThread) return;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: hand hashes each piece on the caller's thread instead.
  }
}

WriteHasher::~WriteHasher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  taskArrived_.notify_all();
  if (thread_.joinable()) thread_.join();
}

char* WriteHasher::borrow() {
  std::unique_lock<std::mutex> lock(mutex_);
  taskDone_.wait(lock, [&] { return !free_.empty(); });
  char* buffer = free_.back();
  free_.pop_back();
  return buffer;
}

void WriteHasher::hand(char* buffer, std::size_t length) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) return perform(lock, {buffer, length});
  tasks_.push_back({buffer, length});
  lock.unlock();
  taskArrived_.notify_all();
}

void WriteHasher::endFile() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Cleared before queuing, so takeDigest waits for this file's digest and never returns an
  // earlier one.
  digestReady_ = false;
  if (!thread_.joinable()) return perform(lock, {});
  tasks_.push_back({});
  lock.unlock();
  taskArrived_.notify_all();
}

Sha256Digest WriteHasher::takeDigest() {
  std::unique_lock<std::mutex> lock(mutex_);
  taskDone_.wait(lock, [&] { return digestReady_; });
  digestReady_ = false;
  return digest_;
}

void WriteHasher::perform(std::unique_lock<std::mutex>& lock, const Task& task) {
  if (task.buffer == nullptr) {
    digest_ = sha256Final(hash_);
    // Starting afresh at once readies the digest of the next file, whose pieces may already be
    // queued.
    sha256Init(hash_);
    digestReady_ = true;
  } else {
    lock.unlock();
    sha256Update(hash_, task.buffer, task.length);
    lock.lock();
    free_.push_back(task.buffer);
  }
  taskDone_.notify_all();
}

void WriteHasher::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    taskArrived_.wait(lock, [&] { return stop_ || !tasks_.empty(); });
    // stop_ is checked before the queue, so tasks still queued at destruction never run.
    if (stop_) return;
    const Task task = tasks_.front();
    tasks_.pop_front();
    perform(lock, task);
  }
}

}  // namespace tovrik::launcher
