#include "platform/process.h"

#include <optional>
#include <string>
#include <type_traits>

#include "common/utf.h"

namespace tovrik::launcher {
namespace {

// The program's path in UTF-16. On Windows these are the path's own units, whatever they hold:
// they name the file, and the child's command line is UTF-16 too. Elsewhere (the rules' tests)
// the path's bytes must be UTF-8. A template, so that only the form of this system is compiled.
template <typename Native>
std::optional<std::u16string> programUnits(const Native& native) {
  if constexpr (std::is_same_v<typename Native::value_type, char>) {
    return utf16Refusing(native);
  } else {
    return std::u16string(native.begin(), native.end());
  }
}

// Appends a piece in double quotes, escaped so that the Windows command-line parser
// (CommandLineToArgvW, the C run-time) gives it back unchanged: a double quote inside gets a
// backslash, and a run of backslashes is doubled where it stands before a quote, the closing one
// included. Backslashes anywhere else are taken literally by the parser and copied as they are.
void appendQuoted(std::u16string_view wide, std::u16string& commandLine) {
  commandLine += u'"';
  size_t backslashes = 0;
  for (const char16_t c : wide) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') backslashes = backslashes * 2 + 1;
    commandLine.append(backslashes, u'\\');
    backslashes = 0;
    commandLine += c;
  }
  commandLine.append(backslashes * 2, u'\\');
  commandLine += u'"';
}

}  // namespace

std::optional<std::u16string> buildCommandLine(const std::filesystem::path& program,
                                               const std::vector<std::string>& arguments) {
  const std::optional<std::u16string> programText = programUnits(program.native());
  if (!programText) return std::nullopt;
  std::u16string commandLine;
  appendQuoted(*programText, commandLine);
  for (const std::string& argument : arguments) {
    // An argument that is not UTF-8 would reach the child changed: it could name another file.
    const std::optional<std::u16string> wide = utf16Refusing(argument);
    if (!wide) return std::nullopt;
    commandLine += u' ';
    appendQuoted(*wide, commandLine);
  }
  return commandLine;
}

}  // namespace tovrik::launcher
