// Times our SHA-256 against `openssl dgst -sha256` on one file, in the same run, and prints the
// ratio. Our side is the launcher's reference check itself (verifyDiscImage: 1 MiB pieces read
// into one buffer and fed whole); the same loop with the portable engine is shown beside it.
//
//   sha256_bench [--folder DIR] [--size BYTES] [--rounds N]
//
// The data file (pseudo-random bytes, 1 GiB by default) is made in DIR (default /tmp) and
// removed at the end.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "../bench_support.h"
#include "disc/known_discs.h"
#include "disc/sha256.h"
#include "platform/process.h"
#include "platform/self.h"

namespace {

using namespace tovrik::launcher;

std::string ourDigest(const std::filesystem::path& path, Sha256Engine engine) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> buffer(1048576);
  Sha256 context;
  sha256Init(context, engine);
  while (file) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    sha256Update(context, buffer.data(), static_cast<std::size_t>(file.gcount()));
  }
  return sha256Hex(sha256Final(context));
}

std::string opensslDigest(const std::filesystem::path& openssl, const std::filesystem::path& path) {
  std::string output, error;
  if (!runCaptured(openssl, {"dgst", "-sha256", "-r", path.string()}, {}, output, error)) {
    std::cerr << "openssl failed: " << error << "\n";
    std::exit(1);
  }
  return output.substr(0, 64);
}

bool makeDataFile(const std::filesystem::path& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> words(131072);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t written = 0; written < size && out;) {
    for (auto& word : words) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const auto count = std::min<std::uint64_t>(size - written, words.size() * 8);
    out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(count));
    written += count;
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = "/tmp";
  std::uint64_t size = 1ull << 30;
  int rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--folder") folder = argv[i + 1];
    else if (option == "--size") size = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--rounds") rounds = std::atoi(argv[i + 1]);
  }
  const std::filesystem::path openssl = findProgram("openssl");
  if (openssl.empty()) {
    std::cerr << "sha256_bench: openssl is not installed\n";
    return 1;
  }
  const std::filesystem::path data = folder / ("vantrel-sha256-bench-" + std::to_string(currentProcessId()) + ".bin");
  if (!makeDataFile(data, size)) {
    std::cerr << "sha256_bench: could not write " << data << "\n";
    return 1;
  }

  const std::string expected = opensslDigest(openssl, data);
  const bool sameFast = ourDigest(data, Sha256Engine::Fastest) == expected;
  const bool samePortable = ourDigest(data, Sha256Engine::Portable) == expected;
  const auto times = tovrik::bench::alternate(rounds, {
      [&] { opensslDigest(openssl, data); },
      [&] {
        std::string error;
        verifyDiscImage(data, error);  // a mismatch, after hashing the whole file
      },
      [&] { ourDigest(data, Sha256Engine::Portable); },
  });
  std::filesystem::remove(data);

  const double mib = static_cast<double>(size) / 1048576.0;
  std::printf("sha256: %.0f MiB file, warm page cache, median of %d rounds\n", mib, rounds);
  std::printf("  openssl dgst -sha256      %.3f s  %7.0f MiB/s\n", times[0], mib / times[0]);
  std::printf("  ours, verifyDiscImage     %.3f s  %7.0f MiB/s  (%s; digest %s)\n", times[1], mib / times[1],
              sha256AcceleratedAvailable() ? "SHA extensions" : "portable code", sameFast ? "matches" : "DIFFERS");
  std::printf("  ours, portable code       %.3f s  %7.0f MiB/s  digest %s\n", times[2], mib / times[2],
              samePortable ? "matches" : "DIFFERS");
  std::printf("  speed ratio ours/openssl = %.2f (target >= 1.00); portable code/openssl = %.2f\n",
              times[0] / times[1], times[0] / times[2]);
  return sameFast && samePortable ? 0 : 1;
}
