// Steam's text key-value encoding (loginusers.vdf and its other settings files): quoted keys,
// each followed by a quoted value or by a block of further entries in braces, with "//" line
// comments. The reader is lenient inside strings (a backslash only protects the next byte;
// nothing is translated) and strict about structure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

struct TextVdfNode {
  std::string key;                    // without quotes
  std::string value;                  // the quoted value; empty for a block
  std::vector<TextVdfNode> children;  // the block's entries in file order; empty for a value
  bool isBlock = false;
};

// Reads a whole file into its root list. False, with `root` left as it was, for a character
// where a key was expected, a key without a value, an unclosed block, a "}" at the top level or
// more than 16 nested blocks. Keys need not be unique.
bool readTextVdf(std::string_view bytes, std::vector<TextVdfNode>& root);

}  // namespace tovrik::launcher
