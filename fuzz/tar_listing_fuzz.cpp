// The tar listing read before a download that is not a zip is unpacked. The archive itself is
// read by the system's bsdtar; what the launcher reads is bsdtar's verbose listing, whose names
// come from the archive. Here a stand-in bsdtar prints the input as that listing.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "update/download_archive.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;
namespace fs = std::filesystem;

namespace {

// Puts the stand-in first on PATH once: it prints the file named by its last argument.
void installStandInTar() {
  static const bool installed = [] {
    const fs::path folder = tovrik::fuzz::scratchFolder() / "bin";
    fs::create_directories(folder);
    const fs::path tar = tovrik::fuzz::writeScratchFile("bin/bsdtar", "#!/bin/sh\nfor last; do :; done\nexec /bin/cat -- \"$last\"\n");
    fs::permissions(tar, fs::perms::owner_all);
    setenv("PATH", folder.c_str(), 1);
    return true;
  }();
  (void)installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  installStandInTar();
  const std::string_view listing = tovrik::fuzz::textOf(data, size);
  const auto path = tovrik::fuzz::writeScratchFile("download.tar.gz", listing);
  const ArchiveSummary summary = listTarArchive(path);
  if (summary.error.empty()) {
    std::uint64_t lines = 0;
    for (const char c : listing) lines += c == '\n' ? 1 : 0;
    require(summary.entries <= lines + 1, "more entries than the listing has lines");
    require(summary.unpackedBytes <= summary.entries * (maximumUnpackedBytes + 1), "the sizes' sum wrapped around");
  }
  return 0;
}
