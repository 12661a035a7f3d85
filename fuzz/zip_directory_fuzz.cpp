// The zip's central directory, read before anything is unpacked: a summary or a reason, never a
// read outside the file, and never more entries than the directory's own count.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "update/download_archive.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = tovrik::fuzz::writeScratchFile("download.zip", tovrik::fuzz::textOf(data, size));
  const ArchiveSummary summary = readZipDirectory(path);
  if (summary.error.empty()) {
    require(summary.entries <= 0xFFFF, "more entries than a zip's count can name");
    require(summary.unpackedBytes <= summary.entries * 0xFFFFFFFFull, "more bytes than the entries can hold");
  } else {
    require(summary.entries == 0 && summary.unpackedBytes == 0 && !summary.hasLink, "a refused zip came with a summary");
  }
  return 0;
}
