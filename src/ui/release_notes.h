// The notes renderer's reading of release notes and other short texts: headings ("# ", "## "),
// bullets ("- ", "* ", nested by two leading spaces a level), paragraphs joined across lines, and
// inline marks ("**", backquotes, [label](address) links) removed. No SDL or ImGui here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

struct NoteBlock {
  enum class Kind { Paragraph, Heading, Bullet };
  Kind kind = Kind::Paragraph;
  int level = 0;     // heading: 1 or 2; bullet: indent level
  std::string text;  // with the inline marks removed; an empty paragraph draws nothing
};

// Removes every "**" and backquote, and turns each [label](address) into its label.
std::string removeInlineMarks(std::string_view text);

std::vector<NoteBlock> parseNotes(std::string_view text);

}  // namespace tovrik::launcher
