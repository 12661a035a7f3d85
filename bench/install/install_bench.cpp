// Times installAssets (extraction with every file hashed, written, read back and hashed again)
// against the least work on the same bytes: `cp` of the image plus `openssl dgst -sha256` of the
// image and of the copy (read, write, read back, hash twice). Also times `wit extract`, which
// neither hashes nor reads back. All in one run, on a warm page cache; prints the ratios.
//
//   install_bench IMAGE [--folder DIR] [--rounds N]   compare (outputs go to DIR, default /tmp)
//   install_bench IMAGE --install-only DIR            one install into DIR (for /usr/bin/time -v)
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "../bench_support.h"
#include "install/install_assets.h"
#include "platform/process.h"
#include "platform/self.h"

namespace {

using namespace tovrik::launcher;

void run(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::string output, error;
  if (!runCaptured(program, arguments, {}, output, error)) {
    std::cerr << "install_bench: " << program.string() << " failed: " << error << "\n";
    std::exit(1);
  }
}

void install(const std::filesystem::path& image, const std::filesystem::path& folder) {
  std::string error;
  if (!installAssets(image, folder, error, {})) {
    std::cerr << "install_bench: " << error << "\n";
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: install_bench IMAGE [--folder DIR] [--rounds N] | IMAGE --install-only DIR\n";
    return 2;
  }
  const std::filesystem::path image = std::filesystem::absolute(argv[1]);
  std::filesystem::path folder = "/tmp";
  int rounds = 3;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--install-only") {
      std::cout.setstate(std::ios::failbit);  // no progress lines
      install(image, argv[i + 1]);
      return 0;
    }
    if (option == "--folder") folder = argv[i + 1];
    else if (option == "--rounds") rounds = std::atoi(argv[i + 1]);
  }
  const auto cp = findProgram("cp");
  const auto openssl = findProgram("openssl");
  const auto wit = findProgram("wit");
  const auto sync = findProgram("sync");
  if (cp.empty() || openssl.empty() || wit.empty() || sync.empty()) {
    std::cerr << "install_bench: needs cp, openssl, wit and sync on PATH\n";
    return 1;
  }
  const std::filesystem::path work = folder / ("vantrel-install-bench-" + std::to_string(currentProcessId()));
  std::filesystem::create_directories(work);
  const auto copy = work / "copy.iso";
  const auto ours = work / "install";
  const auto witOut = work / "wit";
  // Outputs are removed and flushed outside the timed part, so every round starts alike.
  const auto clean = [&] {
    std::filesystem::remove_all(copy);
    std::filesystem::remove_all(ours);
    std::filesystem::remove_all(witOut);
    run(sync, {});
  };

  std::cout.setstate(std::ios::failbit);
  std::vector<double> times[3];
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms the page cache and is not counted
    const double reference = tovrik::bench::secondsOf([&] {
      run(cp, {image.string(), copy.string()});
      run(openssl, {"dgst", "-sha256", image.string()});
      run(openssl, {"dgst", "-sha256", copy.string()});
    });
    clean();
    const double extraction = tovrik::bench::secondsOf([&] { install(image, ours); });
    clean();
    const double witTime = tovrik::bench::secondsOf([&] { run(wit, {"extract", "-q", image.string(), witOut.string()}); });
    clean();
    if (round == 0) continue;
    times[0].push_back(reference);
    times[1].push_back(extraction);
    times[2].push_back(witTime);
  }
  std::cout.clear();
  std::filesystem::remove_all(work);

  const double reference = tovrik::bench::median(times[0]);
  const double extraction = tovrik::bench::median(times[1]);
  const double witTime = tovrik::bench::median(times[2]);
  std::printf("install: %s (%.0f MiB), warm page cache, median of %d rounds\n", image.filename().c_str(),
              static_cast<double>(std::filesystem::file_size(image)) / 1048576.0, rounds);
  std::printf("  cp + openssl dgst -sha256 x2   %.3f s\n", reference);
  std::printf("  installAssets                  %.3f s\n", extraction);
  std::printf("  wit extract                    %.3f s\n", witTime);
  std::printf("  time ratio installAssets/(cp + 2 x openssl) = %.2f (target <= 1.25)\n", extraction / reference);
  std::printf("  time ratio installAssets/wit extract = %.2f\n", extraction / witTime);
  return 0;
}
