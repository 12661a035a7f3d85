// online.conf: whatever the file holds, the settings read from it are written and read back the
// same.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "online/online_config.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Separate folders keep the written file from replacing the one read, so the read-back sees only
  // what writeOnlineSettings wrote.
  const std::filesystem::path read = tovrik::fuzz::scratchFolder() / "read";
  const std::filesystem::path written = tovrik::fuzz::scratchFolder() / "written";
  std::error_code ignored;
  // Errors are ignored: the folders stay from earlier runs in the same process.
  std::filesystem::create_directories(read, ignored);
  std::filesystem::create_directories(written, ignored);
  tovrik::fuzz::writeScratchFile(std::filesystem::path("read") / kOnlineConfName, tovrik::fuzz::textOf(data, size));

  const OnlineSettings settings = readOnlineSettings(read);
  // Whatever ports the file names, the settings read keep them inside the range.
  require(settings.joinPort >= kLowestPort && settings.joinPort <= kHighestPort, "a join port outside the range");
  require(settings.hostPort >= kLowestPort && settings.hostPort <= kHighestPort, "a host port outside the range");
  require(writeOnlineSettings(written, settings), "online.conf could not be written");
  // The comparison uses OnlineSettings' own equality, so it covers every field that equality
  // covers.
  require(readOnlineSettings(written) == settings, "online.conf written and read back differs");
  return 0;
}
