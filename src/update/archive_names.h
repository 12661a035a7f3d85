// The entries of a downloaded archive laid out as the unpacking will write them, to find one that
// lands where an earlier one went: tar would write the second over the first (the last copy of a
// file named twice wins) or fail half-way.
//
// tar normalises a name before it writes it: a backslash is a slash, empty and "." steps go.
// Windows also drops a step's trailing dots and blanks. Two steps of one folder are one when their
// keys are equal (platform/file_name_key.h: letter case folded as file systems fold it).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrik::launcher {

class ArchiveNames {
 public:
  // Adds an entry by its name in the archive. False when it lands where an earlier entry went: a
  // file where any entry went, or a folder where a file went (a folder is also implied by every
  // entry below it). A folder may be named again, and a name that normalises to nothing (the
  // archive's own "./") adds nothing.
  bool add(std::string_view name, bool isFolder);

 private:
  // Node 0 is the folder the archive is unpacked into.
  std::vector<bool> isFolder_{true};
  std::map<std::pair<std::size_t, std::string>, std::size_t> children_;  // (parent node, step key) -> node
};

}  // namespace tovrik::launcher
