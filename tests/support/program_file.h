// What a built program's file says about itself, read from its headers as the system's loader
// reads them (Windows PE or Linux ELF): the names of its sections and, for a Windows program, its
// subsystem. Tests of release packages check these on both systems without the build's tools.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovrik::testing {

struct ProgramFile {
  bool windows = false;            // a PE program; otherwise ELF
  std::vector<std::string> sections;
  int subsystem = 0;               // PE only: 2 the windows subsystem, 3 the console subsystem
};

// The program's headers, or nothing with `error` filled when the bytes are no PE or ELF program.
std::optional<ProgramFile> readProgramFile(const std::string& bytes, std::string& error);

// The sections whose names start with ".debug" (or ".zdebug"): debug information.
std::vector<std::string> debugSections(const ProgramFile& program);

}  // namespace tovrik::testing
