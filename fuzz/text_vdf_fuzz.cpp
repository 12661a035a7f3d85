// Steam's text key-value files (loginusers.vdf): read into a tree no deeper than the limit, or
// refused with the output left as it was.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "steam/text_vdf.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

namespace {

int depthOf(const std::vector<TextVdfNode>& nodes) {
  int deepest = 0;
  for (const TextVdfNode& node : nodes) {
    if (node.isBlock) deepest = std::max(deepest, 1 + depthOf(node.children));
    else require(node.children.empty(), "a value with entries under it");
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<TextVdfNode> root(1);
  root[0].key = "unchanged";
  if (readTextVdf(tovrik::fuzz::textOf(data, size), root)) {
    require(depthOf(root) <= 16, "blocks nested deeper than the limit were read");
  } else {
    require(root.size() == 1 && root[0].key == "unchanged", "a refused file changed the result");
  }
  return 0;
}
