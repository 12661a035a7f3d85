// The command-line grammar: the argument loop, the version line and the usage text.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "core/start_options.h"

namespace tovrik::launcher {

inline constexpr const char* kVersionLine = "Project Vantrel 0.3.0 (Open Corvel 0.9.2 base)";

// Which system's words the usage uses where the two differ: how a bare start finds files.
enum class UsageSystem { Linux, Windows };

// The usage text, with the program name as it was given, in this system's words.
std::string usageText(const std::string& programName);
std::string usageText(const std::string& programName, UsageSystem system);

// Turns an --online value into the game's TOVRIK_NET value, or fails with the text to show.
using OnlineOptionReader = std::function<bool(const std::string& value, std::string& netValue, std::string& error)>;

struct ParsedCommandLine {
  StartOptions options;
  bool finished = false;  // the run ends here (version, usage or an error) with exitCode
  int exitCode = 0;
};

// Reads the arguments after the program name left to right. Version, usage and the --online
// parser's error are written to `out` and `err` as the run would print them.
ParsedCommandLine parseCommandLine(int argc, char** argv, const OnlineOptionReader& readOnline, std::ostream& out,
                                   std::ostream& err);

}  // namespace tovrik::launcher
