/*
 * Gives each fuzzing process one temporary folder, writes inputs into it as files, and turns a
 * property that fails into a printed reason and an abort. scratchFolder makes the folder on its
 * first call and hands every later call the same path; writeScratchFile builds on it and reports
 * its own failed write as a finding.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "support/temp_folder.h"

namespace tovrik::fuzz {

const std::filesystem::path& scratchFolder() {
  // Destroyed at exit, which libFuzzer reaches after a run without a finding.
  static const auto folder = std::make_unique<testing::TempFolder>();
  return folder->path();
}

std::filesystem::path writeScratchFile(const std::filesystem::path& name, std::string_view bytes) {
  const std::filesystem::path path = scratchFolder() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream's state after close covers a failed open, write or close alike.
  if (!out) finding("could not write the scratch file " + path.string());
  return path;
}

void finding(const std::string& what) {
  std::fprintf(stderr, "\nfuzz finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string_view takeLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  // With no line feed the whole rest is the line and the text becomes empty: "a\nb" gives "a" and
  // leaves "b".
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

}  // namespace tovrik::fuzz
