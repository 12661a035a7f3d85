/*
 * Reads note text into blocks for drawing: parseNotes walks it one line at a time, sorts each line
 * into heading, bullet or paragraph line, and passes the kept text through removeInlineMarks. A
 * paragraph line that follows a non-empty paragraph or bullet is added to it after a space, so one
 * block can span several lines. A blank line adds an empty paragraph, which stops that joining.
 */
#include "ui/release_notes.h"

namespace tovrik::launcher {

std::string removeInlineMarks(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // Both stars go at once; a single "*" is kept.
    if (text.compare(i, 2, "**") == 0) {
      i += 2;
      continue;
    }
    if (text[i] == '`') {
      ++i;
      continue;
    }
    if (text[i] == '[') {
      const size_t close = text.find(']', i + 1);
      // Only a "[" whose "]" is followed at once by "(" and a later ")" is a link; otherwise the
      // "[" is copied as text. The label is cleaned recursively and the address dropped:
      // "[**v2**](x)" gives "v2".
      if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == '(') {
        const size_t end = text.find(')', close + 2);
        if (end != std::string_view::npos) {
          out += removeInlineMarks(text.substr(i + 1, close - i - 1));
          i = end + 1;
          continue;
        }
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

std::vector<NoteBlock> parseNotes(std::string_view text) {
  std::vector<NoteBlock> blocks;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    const bool lastLine = end == text.size();
    start = end + 1;
    // Drops a carriage return so that CRLF text reads like LF text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ') ++spaces;
    line.remove_prefix(spaces);

    NoteBlock block;
    if (line.starts_with("## ")) {
      block.kind = NoteBlock::Kind::Heading;
      block.level = 2;
      block.text = removeInlineMarks(line.substr(3));
    } else if (line.starts_with("# ")) {
      block.kind = NoteBlock::Kind::Heading;
      block.level = 1;
      block.text = removeInlineMarks(line.substr(2));
    } else if (line.starts_with("- ") || line.starts_with("* ")) {
      block.kind = NoteBlock::Kind::Bullet;
      // Two spaces a level, rounded down: four spaces give level 2, three give level 1.
      block.level = static_cast<int>(spaces / 2);
      block.text = removeInlineMarks(line.substr(2));
    } else if (!line.empty()) {
      NoteBlock* previous = blocks.empty() ? nullptr : &blocks.back();
      if (previous != nullptr && previous->kind != NoteBlock::Kind::Heading && !previous->text.empty()) {
        previous->text += " " + removeInlineMarks(line);
        if (lastLine) break;
        continue;
      }
      block.text = removeInlineMarks(line);
    } else if (lastLine) {
      break;  // the text's final line feed ends the last block; nothing follows it
    }
    blocks.push_back(std::move(block));
    if (lastLine) break;
  }
  return blocks;
}

}  // namespace tovrik::launcher
