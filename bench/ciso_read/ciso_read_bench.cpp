// Times reading a CISO image as its flat disc through CisoStream (1 MiB reads, as an extraction
// does) against a plain sequential read of the same file, in the same run, and prints the ratio.
//
//   ciso_read_bench IMAGE.ciso [--rounds N]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "../bench_support.h"
#include "disc/ciso_stream.h"
#include "disc/disc_image.h"

namespace {

using namespace tovrik::launcher;

// Reads in buffer-sized chunks until a read comes up short and fails the stream; gcount still
// counts that last partial chunk, so the total is the file's size.
std::uint64_t readPlain(const std::filesystem::path& path, std::vector<char>& buffer) {
  std::ifstream file(path, std::ios::binary);
  std::uint64_t total = 0;
  while (file) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    total += static_cast<std::uint64_t>(file.gcount());
  }
  return total;
}

// Runs the same loop over the flat disc from openDiscStream, so the total should be the disc size,
// not the file size; a stream that cannot open ends the whole run with status 1.
std::uint64_t readThroughStream(const std::filesystem::path& path, std::vector<char>& buffer) {
  std::uint64_t size = 0;
  std::string error;
  auto disc = openDiscStream(path, size, error);
  if (!disc) {
    std::cerr << "ciso_read_bench: " << error << "\n";
    std::exit(1);
  }
  std::uint64_t total = 0;
  while (*disc) {
    disc->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    total += static_cast<std::uint64_t>(disc->gcount());
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: ciso_read_bench IMAGE.ciso [--rounds N]\n";
    return 2;
  }
  const std::filesystem::path image = argv[1];
  int rounds = 5;
  // The rounds option counts only as the second and third arguments, right after the image.
  if (argc >= 4 && std::string(argv[2]) == "--rounds") rounds = std::atoi(argv[3]);

  DiscImageInfo info;
  std::string error;
  // An image that opens but is not CISO leaves the error empty, which is why the fallback message
  // is needed.
  if (!openDiscImage(image, info, error) || !info.isCiso) {
    std::cerr << "ciso_read_bench: " << (error.empty() ? "not a CISO image" : error) << "\n";
    return 1;
  }
  // One 1 MiB buffer serves both workloads, so both copy into the same memory.
  std::vector<char> buffer(1048576);
  std::uint64_t plainBytes = 0, discBytes = 0;
  // The untimed warm-up round of alternate fills the page cache, which is why the output says
  // warm.
  const auto times = tovrik::bench::alternate(rounds, {
      [&] { plainBytes = readPlain(image, buffer); },
      [&] { discBytes = readThroughStream(image, buffer); },
  });
  const double mib = 1048576.0;
  std::printf("ciso read: %s, warm page cache, median of %d rounds\n", describeDiscImage(info).c_str(), rounds);
  std::printf("  plain sequential read of the file   %.3f s  (%.0f MiB, %.0f MiB/s)\n", times[0],
              static_cast<double>(plainBytes) / mib, static_cast<double>(plainBytes) / mib / times[0]);
  std::printf("  flat disc through CisoStream        %.3f s  (%.0f MiB, %.0f MiB/s)\n", times[1],
              static_cast<double>(discBytes) / mib, static_cast<double>(discBytes) / mib / times[1]);
  // Plain time over stream time, so 1.0 means equal speed; for example, 2.0 s plain against 2.1 s
  // through the stream gives 0.95.
  std::printf("  speed ratio CisoStream/plain = %.2f (target >= 0.95)\n", times[0] / times[1]);
  // The exit status also checks the stream's byte count from the last round against the disc size
  // from the header.
  return discBytes == info.discSize ? 0 : 1;
}
