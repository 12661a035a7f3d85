/*
 * Streaming SHA-256 with two interchangeable block functions: a portable one, and on x86 builds
 * one that uses the processor's SHA extensions, chosen per context by sha256Init. sha256Update
 * buffers input into 64-byte blocks, and compress sends each full block to the chosen function.
 * sha256Final pads the message, writes the bit length and reads out the digest words. Both engines
 * update the same eight state words in the context, so the digest does not depend on which one
 * ran.
 */
#include "disc/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Only compiles the fast engine in; whether it is used is still decided at run time by
// detectShaExtensions.
#define VANTREL_SHA_X86 1
#endif

namespace tovrik::launcher {
namespace {

// The standard's initial hash words, copied into every new context by sha256Init.
constexpr std::array<std::uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The 64 round constants; 16-byte aligned so the fast engine can load four at a time.
alignas(16) constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Valid for shifts of 1 to 31 only, because a shift by 32 is undefined; every call below uses 2 to
// 25.
inline std::uint32_t rotateRight(std::uint32_t value, int bits) { return (value >> bits) | (value << (32 - bits)); }

// Message words are big-endian whatever the host's byte order, so bytes are assembled explicitly.
inline std::uint32_t loadBigEndian32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

// Compresses `blocks` consecutive 64-byte blocks, updating `state` in place; zero blocks leaves it
// unchanged.
void compressPortable(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks) {
  std::uint32_t w[64];
  for (; blocks > 0; --blocks, data += 64) {
    for (int i = 0; i < 16; ++i) w[i] = loadBigEndian32(data + 4 * i);
    // Expands the 16 loaded words into the 64-word schedule; unsigned wraparound gives the
    // required arithmetic modulo 2^32.
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t sum1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
      const std::uint32_t choose = (e & f) ^ (~e & g);
      const std::uint32_t t1 = h + sum1 + choose + kRoundConstants[i] + w[i];
      const std::uint32_t sum0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
      const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
      const std::uint32_t t2 = sum0 + majority;
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // Adds the working variables back into the state, so the next block starts from the updated
    // hash.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#ifdef VANTREL_SHA_X86

// The SHA extensions keep the eight state words in two registers ordered ABEF and CDGH; each
// sha256rnds2 runs two rounds, and msg1/msg2 extend the message schedule four words at a time.
__attribute__((target("sha,sse4.1"))) void compressAccelerated(std::uint32_t* state, const std::uint8_t* data,
                                                               std::size_t blocks) {
  // Shuffle mask that turns each group of four loaded bytes into a big-endian word, as
  // loadBigEndian32 does.
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  // Repacks the state array (A..D, E..H) into the ABEF/CDGH register pair; the shuffles at the end
  // undo this before storing.
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; blocks > 0; --blocks, data += 64) {
    // Kept so the block's result can be added back after its 64 rounds.
    const __m128i savedAbef = abef;
    const __m128i savedCdgh = cdgh;
    __m128i message[4];
    // Unrolled whole, every index below is a constant and the four message registers stay in
    // registers.
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      // Four registers hold the schedule in rotation: group g, covering rounds 4g to 4g+3, uses
      // message[g % 4].
      __m128i& current = message[group % 4];
      // Only the first four groups load message words directly; later groups use words the
      // schedule steps below produced.
      if (group < 4) {
        current = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byteSwap);
      }
      // Aligned load, which relies on the alignas(16) of kRoundConstants.
      __m128i words =
          _mm_add_epi32(current, _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
      // Groups 3 to 14 complete the words of groups 4 to 15; after group 15 nothing more is
      // needed.
      if (group >= 3 && group <= 14) {
        // Finish the schedule words of the next group: W[t-7] terms, then msg2.
        __m128i& next = message[(group + 1) % 4];
        const __m128i shifted = _mm_alignr_epi8(current, message[(group + 3) % 4], 4);
        next = _mm_sha256msg2_epu32(_mm_add_epi32(next, shifted), current);
      }
      // Moves the upper two words into the low lanes for the second pair of rounds.
      words = _mm_shuffle_epi32(words, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
      // Groups 1 to 12 start the words of group g+3, which the completion step finishes three
      // groups later.
      if (group >= 1 && group <= 12) {
        __m128i& previous = message[(group + 3) % 4];
        previous = _mm_sha256msg1_epu32(previous, current);
      }
    }
    abef = _mm_add_epi32(abef, savedAbef);
    cdgh = _mm_add_epi32(cdgh, savedCdgh);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

// The fast engine needs SSSE3 for the byte shuffle, SSE4.1 for the blend and the SHA bit itself;
// if a CPUID leaf is unavailable, it reports false.
bool detectShaExtensions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = (ecx & (1u << 9)) != 0;
  const bool sse41 = (ecx & (1u << 19)) != 0;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const bool sha = (ebx & (1u << 29)) != 0;
  return ssse3 && sse41 && sha;
}

#endif

void compress(Sha256& context, const std::uint8_t* data, std::size_t blocks) {
#ifdef VANTREL_SHA_X86
  if (context.accelerated) {
    compressAccelerated(context.state.data(), data, blocks);
    return;
  }
#endif
  compressPortable(context.state.data(), data, blocks);
}

}  // namespace

bool sha256AcceleratedAvailable() {
#ifdef VANTREL_SHA_X86
  // The processor cannot change under a running program, so asking once is enough.
  static const bool available = detectShaExtensions();
  return available;
#else
  return false;
#endif
}

// Portable always forces the portable code; Fastest falls back to it when the extensions are
// missing.
void sha256Init(Sha256& context, Sha256Engine engine) {
  context.state = kInitialState;
  context.bitCount = 0;
  context.blockFill = 0;
  context.accelerated = engine == Sha256Engine::Fastest && sha256AcceleratedAvailable();
}

// Tops up a pending partial block, compresses the remaining whole blocks, then stores the tail.
// For example, with blockFill 60 and length 200, 4 bytes complete one block, 192 are compressed as
// 3 blocks, and 4 are kept, leaving blockFill at 4.
void sha256Update(Sha256& context, const void* bytes, std::size_t length) {
  const auto* input = static_cast<const std::uint8_t*>(bytes);
  context.bitCount += static_cast<std::uint64_t>(length) * 8;
  if (context.blockFill > 0) {
    const std::size_t take = std::min<std::size_t>(64 - context.blockFill, length);
    std::memcpy(context.block.data() + context.blockFill, input, take);
    context.blockFill += take;
    input += take;
    length -= take;
    // Input too short to fill the block; length is now 0 and nothing is left to do.
    if (context.blockFill < 64) return;
    compress(context, context.block.data(), 1);
    context.blockFill = 0;
  }
  const std::size_t wholeBlocks = length / 64;
  if (wholeBlocks > 0) {
    compress(context, input, wholeBlocks);
    input += wholeBlocks * 64;
    length -= wholeBlocks * 64;
  }
  if (length > 0) {
    std::memcpy(context.block.data(), input, length);
    context.blockFill = length;
  }
}

// Padding is 0x80, then zeros, then the 64-bit big-endian bit count in bytes 56 to 63. With
// blockFill 56 the marker makes fill 57, which leaves no room for the count, so one extra
// zero-padded block is compressed first; with blockFill 55 it fits exactly.
Sha256Digest sha256Final(Sha256& context) {
  std::size_t fill = static_cast<std::size_t>(context.blockFill);
  context.block[fill++] = 0x80;
  if (fill > 56) {
    std::memset(context.block.data() + fill, 0, 64 - fill);
    compress(context, context.block.data(), 1);
    fill = 0;
  }
  std::memset(context.block.data() + fill, 0, 56 - fill);
  for (int i = 0; i < 8; ++i) context.block[56 + i] = static_cast<std::uint8_t>(context.bitCount >> (56 - 8 * i));
  compress(context, context.block.data(), 1);
  // Only the fill is reset; the state has been used up, so the context needs sha256Init before
  // reuse.
  context.blockFill = 0;

  Sha256Digest digest{};
  for (int i = 0; i < 8; ++i) {
    // Each state word is written out high byte first.
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(context.state[i] >> (24 - 8 * j));
  }
  return digest;
}

std::string sha256Hex(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

}  // namespace tovrik::launcher
