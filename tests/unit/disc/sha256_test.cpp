/*
 * Checks SHA-256 on both engines: fixed digests around the block padding boundaries, equal digests
 * however the input is split across sha256Update calls, and a context that can be used again after
 * sha256Init. Each digest follows sha256Init, any number of sha256Update calls, sha256Final, then
 * sha256Hex. Further tests check that Fastest uses the accelerated path exactly when
 * sha256AcceleratedAvailable says so, that both engines agree on random messages, and the hex text
 * layout.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "disc/sha256.h"

namespace tovrik::launcher {
namespace {

// Hashes the whole message in one update on the chosen engine and returns the lowercase hex text.
std::string digestOf(const std::string& message, Sha256Engine engine) {
  Sha256 context;
  sha256Init(context, engine);
  sha256Update(context, message.data(), message.size());
  return sha256Hex(sha256Final(context));
}

// Every behaviour runs on both engines: the portable code and, where the processor has them, the
// SHA extensions (Fastest falls back to the portable code on a processor without them).
class Sha256Engines : public ::testing::TestWithParam<Sha256Engine> {};

TEST_P(Sha256Engines, KnownVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      // 55 bytes leave room for the padding in one block; 56 need a second one.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& test : cases) {
    // Only the length is streamed, since the messages run up to a million bytes.
    EXPECT_EQ(digestOf(test.message, GetParam()), test.digest) << "length " << test.message.size();
  }
}

TEST_P(Sha256Engines, SplitDoesNotChangeTheDigest) {
  // The fixed seed 1234 makes the megabyte of random data the same on every run.
  std::vector<unsigned char> data(1048576);
  std::mt19937 random(1234);
  for (auto& byte : data) byte = static_cast<unsigned char>(random());

  Sha256 whole;
  sha256Init(whole, GetParam());
  sha256Update(whole, data.data(), data.size());
  const Sha256Digest expected = sha256Final(whole);

  // 1000 unequal pieces: lengths 0 to 2096, so every fill state of the block is crossed.
  Sha256 pieces;
  sha256Init(pieces, GetParam());
  std::size_t offset = 0;
  for (int i = 0; i < 999; ++i) {
    // Lengths run (i * 37) mod 2097: i = 0 gives an empty update, i = 1 gives 37, and i = 57 gives
    // 2109 - 2097 = 12.
    const std::size_t length = (static_cast<std::size_t>(i) * 37) % 2097;
    sha256Update(pieces, data.data() + offset, length);
    offset += length;
  }
  // Guards that the 999 pieces stop short of the end, so the final update gets a non-empty
  // remainder.
  ASSERT_LT(offset, data.size());
  sha256Update(pieces, data.data() + offset, data.size() - offset);
  EXPECT_EQ(sha256Final(pieces), expected);
}

TEST_P(Sha256Engines, ContextCanBeReusedAfterInit) {
  Sha256 context;
  sha256Init(context, GetParam());
  sha256Update(context, "something else", 14);
  sha256Final(context);
  // sha256Init must drop the previous message's buffered bytes and length; otherwise "abc" would
  // not give its own digest.
  sha256Init(context, GetParam());
  sha256Update(context, "abc", 3);
  EXPECT_EQ(sha256Hex(sha256Final(context)), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

INSTANTIATE_TEST_SUITE_P(Both, Sha256Engines, ::testing::Values(Sha256Engine::Portable, Sha256Engine::Fastest),
                         [](const auto& engine) {
                           // Turns each parameter into a readable suffix for the test names.
                           return std::string(engine.param == Sha256Engine::Portable ? "Portable" : "Fastest");
                         });

TEST(Sha256, FastestUsesTheShaExtensionsExactlyWhenTheProcessorHasThem) {
  Sha256 fastest;
  sha256Init(fastest, Sha256Engine::Fastest);
  // Fastest is accelerated exactly when the processor offers the SHA extensions; Portable never
  // is.
  EXPECT_EQ(fastest.accelerated, sha256AcceleratedAvailable());
  Sha256 portable;
  sha256Init(portable, Sha256Engine::Portable);
  EXPECT_FALSE(portable.accelerated);
}

TEST(Sha256, EnginesAgreeOnRandomMessages) {
  std::mt19937 random(99);
  for (int round = 0; round < 200; ++round) {
    // Random lengths from 0 to 4999 cross block boundaries in every position.
    std::string message(random() % 5000, '\0');
    for (char& c : message) c = static_cast<char>(random());
    EXPECT_EQ(digestOf(message, Sha256Engine::Portable), digestOf(message, Sha256Engine::Fastest))
        << "length " << message.size();
  }
}

TEST(Sha256, HexFormIsLowerCaseHighNibbleFirst) {
  Sha256Digest digest{};
  digest[0] = 0xAB;
  digest[1] = 0x0F;
  digest[31] = 0xF0;
  // Bytes 2 to 30 are 29 zero bytes, giving 58 '0' characters. 0x0F gives "0f", so each byte keeps
  // its leading zero.
  EXPECT_EQ(sha256Hex(digest), "ab0f" + std::string(58, '0') + "f0");
}

}  // namespace
}  // namespace tovrik::launcher
