/*
 * Parses Steam's text key-value format into a tree of TextVdfNode. readTextVdf runs a Reader over
 * the bytes, and the Reader moves one cursor forward through them. readList recurses once for each
 * block opened by a brace, and readQuoted collects each string after its opening quote.
 */
#include "steam/text_vdf.h"

#include <cctype>

namespace tovrik::launcher {
namespace {

// The root list is level 0; the limit keeps the recursion shallow.
constexpr int kDeepestBlock = 16;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool readList(std::vector<TextVdfNode>& list, int level) {
    // A block nested 17 deep is refused, because the root list counts as level 0.
    if (level > kDeepestBlock) return false;
    while (true) {
      skipBlanksAndComments();
      // End of data or a NUL byte ends the list successfully only at the top level; inside a block
      // it means a brace was never closed.
      if (atEnd() || bytes_[position_] == '\0') return level == 0;
      if (bytes_[position_] == '}') {
        ++position_;
        // A closing brace at level 0 has nothing to close, so it fails.
        return level > 0;
      }
      if (bytes_[position_] != '"') return false;
      ++position_;
      TextVdfNode node;
      node.key = readQuoted();
      skipBlanksAndComments();
      if (atEnd()) return false;
      if (bytes_[position_] == '"') {
        ++position_;
        node.value = readQuoted();
      } else if (bytes_[position_] == '{') {
        ++position_;
        node.isBlock = true;
        if (!readList(node.children, level + 1)) return false;
      } else {
        return false;
      }
      list.push_back(std::move(node));
    }
  }

 private:
  bool atEnd() const { return position_ >= bytes_.size(); }

  void skipBlanksAndComments() {
    while (!atEnd()) {
      const char c = bytes_[position_];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++position_;
      } else if (c == '/' && position_ + 1 < bytes_.size() && bytes_[position_ + 1] == '/') {
        const auto lineEnd = bytes_.find('\n', position_);
        position_ = lineEnd == std::string_view::npos ? bytes_.size() : lineEnd;
      } else {
        return;
      }
    }
  }

  // The rest of a string whose opening quote has been consumed; a missing closing quote ends the
  // string at the end of the data.
  std::string readQuoted() {
    std::string text;
    while (!atEnd()) {
      const char c = bytes_[position_++];
      if (c == '"') break;
      if (c == '\\') {
        if (atEnd()) break;
        text += bytes_[position_++];
      } else {
        text += c;
      }
    }
    return text;
  }

  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace

bool readTextVdf(std::string_view bytes, std::vector<TextVdfNode>& root) {
  // Reading into a local list keeps `root` unchanged when parsing fails.
  std::vector<TextVdfNode> read;
  if (!Reader(bytes).readList(read, 0)) return false;
  root = std::move(read);
  return true;
}

}  // namespace tovrik::launcher
