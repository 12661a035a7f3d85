/*
 * Checks that WriteHasher, in both its own-thread and caller-thread modes, gives for each file the
 * same SHA-256 as hashing the file's bytes in one call. Bytes reach it through the borrow, fill
 * and hand cycle of handInPieces; endFile closes a file and takeDigest returns that file's digest.
 * The cases cover empty, short and multi-piece files, a next file that starts before the previous
 * digest is taken, and the buffer pool being lent out without repeats and refilled by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "disc/sha256.h"
#include "install/write_hasher.h"

namespace tovrik::launcher {
namespace {

using Mode = WriteHasher::Mode;

// Every case loops over both modes, so the same expectations bind the threaded and the inline
// path.
constexpr Mode kModes[] = {Mode::OwnThread, Mode::CallerThread};

const char* modeName(Mode mode) { return mode == Mode::OwnThread ? "own thread" : "caller's thread"; }

// Reference digest made in a single update, so any fault in splitting or ordering pieces shows as
// a mismatch.
Sha256Digest digestOf(const std::string& bytes) {
  Sha256 hash;
  sha256Init(hash);
  sha256Update(hash, bytes.data(), bytes.size());
  return sha256Final(hash);
}

std::string patterned(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  // Bytes depend on position and seed, so two files never hash alike by chance; for example i =
  // 4096 with seed 1 gives (536576 + 1 + 1) & 0xFF = 2.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096 + seed) & 0xFF);
  return bytes;
}

// Hands `bytes` over in pieces as the extraction does: borrow, fill, hand.
void handInPieces(WriteHasher& hasher, const std::string& bytes, std::size_t from = 0) {
  // Starts at `from` so a caller that already handed the first piece does not hand it twice; a
  // zero-length file hands nothing at all.
  for (std::size_t done = from; done < bytes.size();) {
    const std::size_t piece = std::min(bytes.size() - done, WriteHasher::kPieceSize);
    char* buffer = hasher.borrow();
    std::memcpy(buffer, bytes.data() + done, piece);
    hasher.hand(buffer, piece);
    done += piece;
  }
}

TEST(WriteHasher, EachFileGetsTheDigestOfItsOwnPieces) {
  for (const Mode mode : kModes) {
    WriteHasher hasher(mode);
    // Sizes of zero, three bytes and five megabytes plus 17 cover an empty file, a single short
    // piece and a short last piece.
    const std::vector<std::string> files = {patterned(5 * 1048576 + 17, 1), patterned(0, 2), patterned(1048576, 3),
                                            patterned(3, 4)};
    for (std::size_t i = 0; i < files.size(); ++i) {
      handInPieces(hasher, files[i]);
      hasher.endFile();
      EXPECT_EQ(hasher.takeDigest(), digestOf(files[i])) << modeName(mode) << ", file " << i;
    }
  }
}

TEST(WriteHasher, TheNextFileMayBeginBeforeTheDigestIsTaken) {
  for (const Mode mode : kModes) {
    WriteHasher hasher(mode);
    const std::string first = patterned(2 * 1048576 + 1, 5);
    const std::string second = patterned(1048576 + 9, 6);
    handInPieces(hasher, first);
    hasher.endFile();
    // The second file's first piece goes in before the first file's digest is taken.
    char* buffer = hasher.borrow();
    std::memcpy(buffer, second.data(), WriteHasher::kPieceSize);
    hasher.hand(buffer, WriteHasher::kPieceSize);
    // The digest of the ended file must stay apart from the second file's running hash, which
    // already holds one piece.
    EXPECT_EQ(hasher.takeDigest(), digestOf(first)) << modeName(mode);
    handInPieces(hasher, second, WriteHasher::kPieceSize);
    hasher.endFile();
    EXPECT_EQ(hasher.takeDigest(), digestOf(second)) << modeName(mode);
  }
}

TEST(WriteHasher, LendsEveryBufferOnceAndGetsThemBack) {
  for (const Mode mode : kModes) {
    WriteHasher hasher(mode);
    for (int round = 0; round < 3; ++round) {
      std::set<char*> lent;
      // Borrowing all kBuffers without handing any back; the set's size shows no buffer was lent
      // twice.
      for (std::size_t i = 0; i < WriteHasher::kBuffers; ++i) lent.insert(hasher.borrow());
      EXPECT_EQ(lent.size(), WriteHasher::kBuffers) << modeName(mode);
      // Handed back through hashing, so the next round can borrow them all again.
      for (char* buffer : lent) hasher.hand(buffer, 1);
    }
    hasher.endFile();
    // The buffers are never written to, so this expects each one-byte piece, three per buffer over
    // the rounds, to be a zero byte.
    EXPECT_EQ(hasher.takeDigest(), digestOf(std::string(3 * WriteHasher::kBuffers, '\0'))) << modeName(mode);
  }
}

}  // namespace
}  // namespace tovrik::launcher
