#include "ui/text_fit.h"

namespace tovrik::launcher {

std::string fitTextToWidth(const std::string& text, float maxWidth, const TextWidth& width) {
  if (width(text) <= maxWidth) return text;
  for (size_t i = 1; i < text.size(); ++i) {
    // Never start inside a UTF-8 sequence: continuation bytes are skipped.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    std::string candidate = "..." + text.substr(i);
    if (width(candidate) <= maxWidth) return candidate;
  }
  return "...";
}

}  // namespace tovrik::launcher

namespace tovrik::launcher {
namespace {

bool startsCharacter(const std::string& text, size_t i) {
  return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}

// Splits one word wider than a line into pieces that fit: after the last path separator that
// fits, else after as many characters as fit (at least one).
void breakLongWord(const std::string& word, float maxWidth, const TextWidth& width, std::vector<std::string>& lines) {
  size_t start = 0;
  while (start < word.size()) {
    size_t fits = start;        // end of the longest piece that fits
    size_t separator = start;   // end of the longest fitting piece ending in a separator
    for (size_t end = start + 1; end <= word.size(); ++end) {
      if (!startsCharacter(word, end)) continue;
      if (width(word.substr(start, end - start)) > maxWidth) break;
      fits = end;
      if (word[end - 1] == '/' || word[end - 1] == '\\') separator = end;
    }
    if (fits == word.size()) {
      lines.push_back(word.substr(start));
      return;
    }
    size_t end = separator > start ? separator : fits;
    if (end == start) {  // not even one character fits: it goes on a line of its own
      end = start + 1;
      while (!startsCharacter(word, end)) ++end;
    }
    lines.push_back(word.substr(start, end - start));
    start = end;
  }
}

// Starts a line with `word`, breaking it first when it is wider than a line.
void startLine(const std::string& word, float maxWidth, const TextWidth& width, std::vector<std::string>& lines,
               std::string& line) {
  if (width(word) <= maxWidth) {
    line = word;
    return;
  }
  breakLongWord(word, maxWidth, width, lines);
  line = lines.back();
  lines.pop_back();
}

void wrapParagraph(const std::string& paragraph, float maxWidth, const TextWidth& width,
                   std::vector<std::string>& lines) {
  std::string line;
  bool started = false;
  size_t i = 0;
  while (true) {
    const size_t blank = paragraph.find(' ', i);
    const std::string word = paragraph.substr(i, blank == std::string::npos ? std::string::npos : blank - i);
    if (!started) {
      startLine(word, maxWidth, width, lines, line);
      started = true;
    } else if (width(line + " " + word) <= maxWidth) {
      line += " " + word;
    } else {
      lines.push_back(line);
      startLine(word, maxWidth, width, lines, line);
    }
    if (blank == std::string::npos) break;
    i = blank + 1;
  }
  lines.push_back(line);
}

}  // namespace

std::string wrapTextToWidth(const std::string& text, float maxWidth, const TextWidth& width) {
  if (!(maxWidth > 0)) return text;
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t newline = text.find('\n', start);
    wrapParagraph(text.substr(start, newline == std::string::npos ? std::string::npos : newline - start), maxWidth,
                  width, lines);
    if (newline == std::string::npos) break;
    start = newline + 1;
  }
  std::string wrapped;
  for (size_t i = 0; i < lines.size(); ++i) wrapped += (i == 0 ? "" : "\n") + lines[i];
  return wrapped;
}

}  // namespace tovrik::launcher
