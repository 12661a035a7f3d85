// The release file from the web site: read with every text cleaned and cut to its limit, or
// refused with a reason; the version it names compares with the launcher's without fault.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "update/release_check.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

namespace {

bool clean(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return text.empty() || text.back() != ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tovrik::fuzz::textOf(data, size);
  ReleaseInfo info;
  info.version = "unchanged";
  std::string error;
  if (readReleaseFile(text, info, error)) {
    require(info.date.size() <= 20 && info.downloadPage.size() <= 200 && info.packageFile.size() <= 120,
            "a text longer than its limit");
    require(clean(info.date) && clean(info.downloadPage) && clean(info.packageFile), "a text kept a control byte");
    require(info.packageDigest.empty() || info.packageDigest.size() == 64, "a digest that is not 64 digits");
    require(!versionNumbers(info.version).empty(), "a version without numbers was accepted");
    require(!isNewerVersion(info.version, info.version), "a version is newer than itself");
    isNewerVersion(info.version, kLauncherVersion);
  } else {
    require(!error.empty(), "a refused release file came without a reason");
    require(info.version == "unchanged", "a refused release file changed the result");
  }
  // The version rules take any text.
  isNewerVersion(text, kLauncherVersion);
  require(cleanDisplayText(text, 40).size() <= 40, "a cleaned text longer than its limit");
  return 0;
}
