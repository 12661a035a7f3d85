// Steam's binary shortcut list: a list that reads writes back byte for byte (the file holds other
// programs' entries, which must survive Add to Steam untouched), and the shortcut lookups work on
// whatever was read.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "steam/binary_vdf.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = tovrik::fuzz::textOf(data, size);
  BinaryVdfList root;
  root.emplace_back().name = "unchanged";
  std::string error;
  if (!readBinaryVdf(bytes, root, error)) {
    require(!error.empty(), "a refused list came without a reason");
    require(root.size() == 1 && root[0].name == "unchanged", "a refused list changed the result");
    return 0;
  }
  require(writeBinaryVdf(root) == bytes, "a list that was read does not write back byte for byte");
  if (BinaryVdfNode* shortcuts = findShortcutList(root)) {
    const std::string next = nextShortcutIndex(*shortcuts);
    require(!next.empty(), "no name for a new entry");
    findShortcutByExe(*shortcuts, "\"/games/Project Vantrel/corvel-launcher.exe\"");
    if (shortcuts->type == binary_vdf_type::Map) {
      ShortcutRequest request;
      request.appName = "Project Vantrel";
      request.program = "/games/Project Vantrel/corvel-launcher.exe";
      shortcuts->children.push_back(makeShortcutEntry(next, request));
      BinaryVdfList again;
      require(readBinaryVdf(writeBinaryVdf(root), again, error) && again == root,
              "a list with a new entry does not read back as written");
    }
  }
  return 0;
}
