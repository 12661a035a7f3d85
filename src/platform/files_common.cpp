// The file services whose rules are the same on every system.
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "common/text.h"
#include "platform/files.h"
#include "platform/system_error.h"

namespace tovrik::launcher {

std::string fileReadReason(FileRead result, const std::error_code& error, std::uintmax_t maxBytes) {
  switch (result) {
    case FileRead::Read:
    case FileRead::Missing:
      return {};
    case FileRead::NotAFile:
      return "it is not a file (a folder, a pipe or a device stands there)";
    case FileRead::TooLarge:
      return maxBytes % (1u << 20) == 0 ? "it is larger than " + std::to_string(maxBytes >> 20) + " MiB"
                                        : "it is larger than " + std::to_string(maxBytes) + " bytes";
    case FileRead::Failed:
      break;
  }
  return systemErrorText(error);
}

std::optional<std::string> readSettingsFile(const std::filesystem::path& file, std::string* problem) {
  constexpr std::uintmax_t kLargest = 1u << 20;  // a few settings; far larger is no settings file
  std::string bytes;
  std::error_code error;
  const FileRead result = readRegularFile(file, bytes, error, kLargest);
  const std::string reason = fileReadReason(result, error, kLargest);
  if (problem) *problem = reason;
  if (result == FileRead::Read) return bytes;
  if (!reason.empty()) {
    static std::mutex lock;
    static std::set<std::filesystem::path> reported;
    std::lock_guard guard(lock);
    if (reported.insert(file).second) {
      std::fprintf(stderr, "%s can't be read (%s): the launcher uses its defaults.\n", pathText(file).c_str(),
                   reason.c_str());
      std::fflush(stderr);
    }
  }
  return std::nullopt;
}

}  // namespace tovrik::launcher
