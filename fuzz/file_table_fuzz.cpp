// Extraction of a disc's file table (the input is the whole plain disc) into a scratch folder:
// whatever the table says, nothing may be written outside the target folder, no link may appear,
// and the paths the progress callback sees stay inside it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "install/file_table.h"

using namespace tovrik::launcher;
using tovrik::fuzz::finding;
using tovrik::fuzz::require;
namespace fs = std::filesystem;

namespace {

bool isInside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // run/ holds the target folder and a sentinel file; after extraction it must hold just those.
  const fs::path run = tovrik::fuzz::scratchFolder() / "run";
  const fs::path target = run / "target";
  std::error_code error;
  fs::remove_all(run, error);
  fs::create_directories(run, error);
  tovrik::fuzz::writeScratchFile("run/sentinel", "untouched");

  std::istringstream disc(std::string(tovrik::fuzz::textOf(data, size)), std::ios::binary);
  std::string message;
  const auto onEntry = [&](std::uint32_t index, std::uint32_t total, const std::string& path) {
    require(index >= 1 && index <= total, "an entry index outside the table");
    const fs::path relative(path);
    require(!relative.empty() && !relative.is_absolute(), "an entry path that is not relative: " + path);
    for (const fs::path& part : relative) require(part != ".." && part != ".", "an entry path that leaves the target: " + path);
  };
  const bool extracted = extractFileTable(disc, size, size, target, message, onEntry, true);
  require(extracted || !message.empty(), "a failed extraction came without a reason");

  for (const fs::directory_entry& entry : fs::directory_iterator(run)) {
    const std::string name = entry.path().filename().string();
    if (name != "target" && name != "sentinel") finding("the extraction wrote " + entry.path().string() + " outside the target folder");
  }
  std::string sentinel;
  std::getline(std::ifstream(run / "sentinel"), sentinel);
  require(sentinel == "untouched", "the extraction changed a file beside the target folder");
  if (fs::exists(target)) {
    require(fs::is_directory(fs::symlink_status(target)), "the target is not a folder");
    for (auto it = fs::recursive_directory_iterator(target); it != fs::recursive_directory_iterator(); ++it) {
      const fs::file_status status = it->symlink_status();
      require(fs::is_regular_file(status) || fs::is_directory(status), "the extraction made something other than files and folders: " + it->path().string());
      require(isInside(fs::weakly_canonical(it->path()), fs::weakly_canonical(target)), "an entry outside the target: " + it->path().string());
    }
  }
  return 0;
}
