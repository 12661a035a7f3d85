#include "platform/process.h"

#include "common/text.h"

namespace tovrik::launcher {
namespace {

// Strict UTF-8 to UTF-16: overlong forms, surrogates and code points past U+10FFFF are errors.
bool appendUtf16(std::string_view text, std::u16string& out) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    char32_t point = 0;
    size_t length = 0;
    if (lead < 0x80) {
      point = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      point = lead & 0x1F;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      point = lead & 0x0F;
      length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      point = lead & 0x07;
      length = 4;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    static constexpr char32_t smallestForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallestForLength[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    if (point >= 0x10000) {
      point -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (point >> 10));
      out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    } else {
      out += static_cast<char16_t>(point);
    }
    i += length;
  }
  return true;
}

// Appends a piece in double quotes, escaped so that the Windows command-line parser
// (CommandLineToArgvW, the C run-time) gives it back unchanged: a double quote inside gets a
// backslash, and a run of backslashes is doubled where it stands before a quote, the closing one
// included. Backslashes anywhere else are taken literally by the parser and copied as they are.
bool appendQuoted(std::string_view piece, std::u16string& commandLine) {
  std::u16string wide;
  if (!appendUtf16(piece, wide)) return false;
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
  return true;
}

}  // namespace

std::optional<std::u16string> buildCommandLine(const std::filesystem::path& program,
                                               const std::vector<std::string>& arguments) {
  std::u16string commandLine;
  if (!appendQuoted(pathText(program), commandLine)) return std::nullopt;
  for (const std::string& argument : arguments) {
    commandLine += u' ';
    if (!appendQuoted(argument, commandLine)) return std::nullopt;
  }
  return commandLine;
}

}  // namespace tovrik::launcher
