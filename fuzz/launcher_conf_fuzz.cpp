// launcher.conf: the input's first line is a key, its second a value, the rest the file. A write
// the file accepts reads back as written, keeps the other keys' values, and a refused write leaves
// the file as it was.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "common/text.h"
#include "fuzz_support.h"
#include "manage/launcher_conf.h"
#include "support/temp_folder.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = tovrik::fuzz::textOf(data, size);
  const std::string key(tovrik::fuzz::takeLine(text));
  const std::string value(tovrik::fuzz::takeLine(text));
  const std::filesystem::path folder = tovrik::fuzz::scratchFolder();
  const std::filesystem::path file = tovrik::fuzz::writeScratchFile(kLauncherConfName, text);

  // The keys of the file's setting lines, with their values before the write.
  std::set<std::string> keys;
  std::string_view lines = text;
  while (!lines.empty()) {
    const std::string line = trimmed(tovrik::fuzz::takeLine(lines));
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || line[0] == '#') continue;
    const std::string name = trimmed(std::string_view(line).substr(0, equals));
    if (name != key) keys.insert(name);
  }
  std::set<std::pair<std::string, std::string>> others;
  for (const std::string& other : keys) others.insert({other, readLauncherConf(folder, other)});

  if (writeLauncherConf(folder, key, value)) {
    require(readLauncherConf(folder, key) == trimmed(value), "a written value reads back otherwise");
    for (const auto& [other, before] : others) {
      require(readLauncherConf(folder, other) == before, "writing one key changed another: " + other);
    }
  } else {
    require(tovrik::testing::readFile(file) == text, "a refused write changed the file");
  }
  return 0;
}
