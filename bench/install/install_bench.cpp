// Times installAssets (extraction with every file hashed, written, read back and hashed again)
// against the least work on the same bytes: `cp` of the image plus `openssl dgst -sha256` of the
// image and of the copy (read, write, read back, hash twice). Also times `wit extract`, which
// neither hashes nor reads back. All in one run; prints the ratios with their targets.
//
// Each timed workload starts 3 seconds after the previous one's outputs are removed and synced:
// a virtual machine that returns free memory to its host (free page reporting) makes the first
// touch of a returned page slow, and a workload that starts while that is under way would find
// its page cache either cheap or dear by chance, which swings the writes of 1.3 GB by seconds.
//
// On a warm page cache by default. With --cold the page cache is emptied before each timed
// workload (sync, then 3 into /proc/sys/vm/drop_caches: root only), so each reads the image from
// the drive; where that is not allowed the run says so and ends with exit code 3.
//
//   install_bench IMAGE [--folder DIR] [--rounds N] [--cold]   compare (outputs go to DIR)
//   install_bench IMAGE --install-only DIR                     one install into DIR (for time -v)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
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

// Writes back dirty pages, then asks the kernel to drop its clean page cache.
bool dropPageCache(const std::filesystem::path& sync) {
  run(sync, {});
  std::ofstream control("/proc/sys/vm/drop_caches");
  control << "3\n";
  control.close();
  return static_cast<bool>(control);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: install_bench IMAGE [--folder DIR] [--rounds N] [--cold] | IMAGE --install-only DIR\n";
    return 2;
  }
  const std::filesystem::path image = std::filesystem::absolute(argv[1]);
  std::filesystem::path folder = "/tmp";
  int rounds = 3;
  bool cold = false;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--cold") {
      cold = true;
      continue;
    }
    if (i + 1 >= argc) break;
    if (option == "--install-only") {
      std::cout.setstate(std::ios::failbit);  // no progress lines
      install(image, argv[i + 1]);
      return 0;
    }
    if (option == "--folder") folder = argv[++i];
    else if (option == "--rounds") rounds = std::atoi(argv[++i]);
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
  if (cold && !dropPageCache(sync)) {
    std::printf("install, cold page cache: not run: the page cache cannot be dropped here (needs root)\n");
    return 3;
  }
  // Before each timed workload: an empty page cache when cold (a warm one was warmed by round 0),
  // and the freed memory settled.
  const auto prepare = [&] {
    if (cold) dropPageCache(sync);
    std::this_thread::sleep_for(std::chrono::seconds(3));
  };

  std::cout.setstate(std::ios::failbit);
  std::vector<double> times[3];
  // Round 0 warms the page cache and is not counted; a cold run needs no warming.
  for (int round = cold ? 1 : 0; round <= rounds; ++round) {
    prepare();
    const double reference = tovrik::bench::secondsOf([&] {
      run(cp, {image.string(), copy.string()});
      run(openssl, {"dgst", "-sha256", image.string()});
      run(openssl, {"dgst", "-sha256", copy.string()});
    });
    clean();
    prepare();
    const double extraction = tovrik::bench::secondsOf([&] { install(image, ours); });
    clean();
    prepare();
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
  std::printf("install: %s (%.0f MiB), %s page cache, median of %d rounds\n", image.filename().c_str(),
              static_cast<double>(std::filesystem::file_size(image)) / 1048576.0, cold ? "cold" : "warm", rounds);
  // The median, then every round: the writes swing with the machine's memory, and the spread shows it.
  const auto line = [](const char* label, double value, const std::vector<double>& series) {
    std::printf("  %-30s %.3f s  (rounds:", label, value);
    for (const double seconds : series) std::printf(" %.2f", seconds);
    std::printf(")\n");
  };
  line("cp + openssl dgst -sha256 x2", reference, times[0]);
  line("installAssets", extraction, times[1]);
  line("wit extract", witTime, times[2]);
  if (cold) {
    std::printf("  time ratio installAssets/(cp + 2 x openssl) = %.2f (cold: reported, no target)\n",
                extraction / reference);
  } else {
    std::printf("  time ratio installAssets/(cp + 2 x openssl) = %.2f (target <= 0.75)\n", extraction / reference);
  }
  std::printf("  time ratio installAssets/wit extract = %.2f (reported, no target: wit neither hashes nor reads back)\n",
              extraction / witTime);
  return 0;
}
