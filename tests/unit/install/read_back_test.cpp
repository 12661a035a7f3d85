/*
 * Tests ReadBackWorker, in both its modes, which reads a file back while and after it is written
 * and gives its SHA-256 for checking. The writer calls begin with the path, the size and a display
 * name, then written with the total bytes so far after each piece, then closed, and finally finish
 * for the digest or an error. One worker is reused across several files, each taking the whole
 * begin-to-finish sequence. The failure tests cover a file cut short, a missing file, a removed
 * file, something other than the written file at its name, and a stop request.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "disc/sha256.h"
#include "install/read_back.h"
#include "platform/interrupt.h"
#include "support/named_pipe.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::TempFolder;
using Mode = ReadBackWorker::Mode;

// Every test runs each case in both modes.
constexpr Mode kModes[] = {Mode::OwnThread, Mode::CallerThread};

const char* modeName(Mode mode) { return mode == Mode::OwnThread ? "own thread" : "caller's thread"; }

// The digest of the bytes as written, made with the same SHA-256 calls, to compare with the digest
// that finish gives.
Sha256Digest digestOf(const std::string& bytes) {
  Sha256 hash;
  sha256Init(hash);
  sha256Update(hash, bytes.data(), bytes.size());
  return sha256Final(hash);
}

std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  // The i / 4096 term keeps repeating blocks from matching: byte 0 is 0, while byte 4096 is
  // (536576 + 1) & 0xFF = 1.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
  return bytes;
}

// Writes `bytes` to `path` in pieces the way the extraction does, telling the worker after each;
// `beforeClosed` runs after the file is closed and before the worker hears of it.
void writeFollowed(ReadBackWorker& worker, const std::filesystem::path& path, const std::string& bytes,
                   const std::function<void()>& beforeClosed = {}) {
  std::ofstream out;
  // Unbuffered, set before open, so each piece is in the file before written reports it and the
  // worker can read that far.
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(out.is_open());
  // The display name is what the error messages show, for example "data.bin".
  worker.begin(path, bytes.size(), path.filename().string());
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t piece = std::min(bytes.size() - done, ReadBackWorker::kPieceSize);
    out.write(bytes.data() + done, static_cast<std::streamsize>(piece));
    done += piece;
    // The running total, not the piece size.
    worker.written(done);
  }
  out.close();
  // Runs between the close and closed, so a change here is what the worker meets when it reads the
  // rest.
  if (beforeClosed) beforeClosed();
  worker.closed();
}

TEST(ReadBackWorker, ReadsBackWhatWasWrittenFileAfterFile) {
  for (const Mode mode : kModes) {
    TempFolder folder;
    ReadBackWorker worker(mode);
    // The first is read back partly while it is written, the others once they are closed.
    for (const std::size_t size : {std::size_t{9 * 1048576 + 5}, std::size_t{0}, std::size_t{1048576}, std::size_t{7}}) {
      const std::string bytes = patterned(size);
      const auto path = folder / ("file" + std::to_string(size));
      writeFollowed(worker, path, bytes);
      Sha256Digest digest{};
      std::string error;
      ASSERT_TRUE(worker.finish(digest, error)) << modeName(mode) << ": " << error;
      EXPECT_EQ(digest, digestOf(bytes)) << modeName(mode) << ", " << size << " bytes";
    }
  }
}

TEST(ReadBackWorker, FilesThatCannotBeReadBackWhole) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> change;  // after the file is written and closed
    std::string error;
  };
  const std::vector<Case> cases = {
      {"cut short", [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 1048576 + 100); },
       "Could not read all of data.bin back to verify it."},
  };
  for (const Mode mode : kModes) {
    for (const Case& test : cases) {
      TempFolder folder;
      ReadBackWorker worker(mode);
      const auto path = folder / "data.bin";
      writeFollowed(worker, path, patterned(2 * 1048576), [&] { test.change(path); });
      Sha256Digest digest{};
      std::string error;
      EXPECT_FALSE(worker.finish(digest, error)) << modeName(mode) << ", " << test.what;
      EXPECT_EQ(error, test.error) << modeName(mode) << ", " << test.what;
    }
  }

  // A file that is not there to begin with.
  for (const Mode mode : kModes) {
    TempFolder folder;
    ReadBackWorker worker(mode);
    // The file is never created, yet the worker is told that 10 bytes were written.
    worker.begin(folder / "missing.bin", 10, "missing.bin");
    worker.written(10);
    worker.closed();
    Sha256Digest digest{};
    std::string error;
    EXPECT_FALSE(worker.finish(digest, error)) << modeName(mode);
    EXPECT_EQ(error, "Could not read missing.bin back to verify it.") << modeName(mode);
  }
}

// Only Linux lets another program remove a file that the read-back may hold open.
TEST(ReadBackWorker, AFileRemovedBeforeItsReadBackPosix) {
  for (const Mode mode : kModes) {
    TempFolder folder;
    ReadBackWorker worker(mode);
    const auto path = folder / "data.bin";
    // Removed after the close and before the worker hears of it.
    writeFollowed(worker, path, patterned(2 * 1048576), [&] { std::filesystem::remove(path); });
    Sha256Digest digest{};
    std::string error;
    EXPECT_FALSE(worker.finish(digest, error)) << modeName(mode);
    EXPECT_EQ(error, "Could not read data.bin back to verify it.") << modeName(mode);
  }
}

// The files read back are the extraction's own: what stands at a file's name instead (a link, even
// to a file with the very bytes written, or a named pipe) is not read back, and nothing waits on it.
TEST(ReadBackWorker, WhatIsNotTheWrittenFileIsNotReadBackPosix) {
  const std::string bytes = patterned(1048576 + 3);
  struct Stand {
    const char* what;
    std::function<void(const std::filesystem::path& name)> make;
  };
  const Stand stands[] = {
      {"a link to a file with the same bytes",
       [&](const std::filesystem::path& name) {
         tovrik::testing::writeFile(name.parent_path() / "copy.bin", bytes);
         std::filesystem::create_symlink(name.parent_path() / "copy.bin", name);
       }},
      {"a named pipe", [](const std::filesystem::path& name) { tovrik::testing::makeNamedPipe(name); }},
  };
  for (const Mode mode : kModes) {
    for (const Stand& stand : stands) {
      TempFolder folder;
      const auto path = folder / "data.bin";
      // The stand is made before begin, and nothing is ever written to it.
      stand.make(path);
      ReadBackWorker worker(mode);
      Sha256Digest digest{};
      std::string error;
      // Starts as true, so the check below fails if the callable never ran.
      bool finished = true;
      // The callable runs the whole sequence, including finish, and ended records whether it
      // returned.
      const bool ended = tovrik::testing::endsWithoutWaitingOn({path}, [&] {
        worker.begin(path, bytes.size(), "data.bin");
        worker.written(bytes.size());
        worker.closed();
        finished = worker.finish(digest, error);
      });
      EXPECT_TRUE(ended) << modeName(mode) << ", " << stand.what;
      EXPECT_FALSE(finished) << modeName(mode) << ", " << stand.what;
      EXPECT_EQ(error, "Could not read data.bin back to verify it.") << modeName(mode) << ", " << stand.what;
    }
  }
}

TEST(ReadBackWorker, AStopRequestEndsTheReadBack) {
  struct ForgetRequest {
    // Clears the stop request even when an assertion ends the test early, so later tests do not
    // see it.
    ~ForgetRequest() { clearInterrupt(); }
  } forget;
  for (const Mode mode : kModes) {
    TempFolder folder;
    ReadBackWorker worker(mode);
    const auto path = folder / "data.bin";
    // Requested before the file is written, so both modes meet the stop during the read-back.
    requestInterrupt();
    writeFollowed(worker, path, patterned(2 * 1048576));
    Sha256Digest digest{};
    std::string error;
    EXPECT_FALSE(worker.finish(digest, error)) << modeName(mode);
    EXPECT_EQ(error, kExtractionCancelled) << modeName(mode);
    // Cleared after each mode, so the next one starts with a fresh request.
    clearInterrupt();
  }
}

}  // namespace
}  // namespace tovrik::launcher
