// What the fuzz targets share: a scratch folder for the readers that take files, and the way a
// target reports a property that does not hold (a finding, which libFuzzer saves with its input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovrik::fuzz {

// A folder of this fuzzing process under the system's temporary folder, removed when it ends.
const std::filesystem::path& scratchFolder();

// Writes the bytes to `name` inside the scratch folder (replacing what was there) and returns its
// path.
std::filesystem::path writeScratchFile(const std::filesystem::path& name, std::string_view bytes);

// Prints what does not hold and aborts: libFuzzer reports the abort as a finding.
[[noreturn]] void finding(const std::string& what);

inline void require(bool holds, const std::string& what) {
  if (!holds) finding(what);
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits an input into the first line (without its line feed) and the rest; a target that needs a
// few small values and a body reads them this way, so seed files stay readable text.
std::string_view takeLine(std::string_view& text);

}  // namespace tovrik::fuzz
