// Streaming SHA-256 (FIPS 180-4) and the text form of a digest. One implementation serves the
// disc check, the read-back check of extracted files and the check of downloaded updates.
//
// The block function has two engines: the portable one, and one that uses the processor's SHA
// extensions (x86 SHA-NI). sha256Init picks the fast one when the running processor has it; both
// give identical digests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrik::launcher {

using Sha256Digest = std::array<std::uint8_t, 32>;

enum class Sha256Engine {
  Fastest,   // the processor's SHA extensions when present, else the portable code
  Portable,  // always the portable code
};

// A running SHA-256 computation.
struct Sha256 {
  std::array<std::uint32_t, 8> state{};  // the running hash value
  std::uint64_t bitCount = 0;            // message bits fed so far
  std::array<std::uint8_t, 64> block{};  // the partly filled message block
  std::uint64_t blockFill = 0;           // bytes held in `block` (0 to 63)
  bool accelerated = false;              // compress with the SHA extensions
};

// Sets the initial words, bit count 0 and an empty block, and chooses the block function.
void sha256Init(Sha256& context, Sha256Engine engine = Sha256Engine::Fastest);

// Feeds bytes in any split: the digest does not depend on how the input is cut. Whole blocks are
// compressed from the caller's memory without copying.
void sha256Update(Sha256& context, const void* bytes, std::size_t length);

// Pads, compresses the last block(s) and returns the digest. The context is spent afterwards and
// must be initialised again before reuse.
Sha256Digest sha256Final(Sha256& context);

// 64 lower-case hexadecimal digits, two per byte in byte order, high nibble first.
std::string sha256Hex(const Sha256Digest& digest);

// Whether the running processor has the SHA extensions the fast engine needs.
bool sha256AcceleratedAvailable();

}  // namespace tovrik::launcher
