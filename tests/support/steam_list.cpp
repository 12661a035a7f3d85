/*
 * Builds binary VDF test data for Steam's shortcut list. otherGamesList puts the "stamp" root node
 * first and the "shortcuts" list second. movedEntry edits a copy of one entry, addressing its
 * fields by their position in the order makeShortcutEntry gives.
 */
#include "support/steam_list.h"

#include "common/text.h"

namespace tovrik::testing {

namespace fs = std::filesystem;
using launcher::BinaryVdfList;
using launcher::BinaryVdfNode;

BinaryVdfList otherGamesList(const std::optional<BinaryVdfNode>& more) {
  BinaryVdfNode shortcuts;
  shortcuts.name = "shortcuts";
  for (int i = 0; i < 5; ++i) {
    const std::string number = std::to_string(i);
    shortcuts.children.push_back(
        launcher::makeShortcutEntry(number, {"Game " + number, "/games/" + number + ".sh", "", false}));
  }
  if (more) shortcuts.children.push_back(*more);
  BinaryVdfNode stamp;
  stamp.type = 0x07;
  stamp.name = "stamp";
  stamp.raw = std::string("\x01\x02\x03\x04\x05\x06\x07\x08");
  return {stamp, shortcuts};
}

BinaryVdfNode movedEntry(BinaryVdfNode entry, const fs::path& newInstall) {
  // make_preferred turns the separators into the platform's own, so "C:/games" becomes "C:\games"
  // on Windows and the texts compare equal with what the launcher writes.
  const fs::path folder = fs::path(newInstall).make_preferred();
  // at() throws std::out_of_range when the entry has fewer than four children; Exe is quoted,
  // while StartDir ends in a separator instead.
  entry.children.at(2).text = "\"" + launcher::pathText(folder / "corvel-launcher.exe") + "\"";
  entry.children.at(3).text = launcher::pathText(folder) + static_cast<char>(fs::path::preferred_separator);
  return entry;
}

}  // namespace tovrik::testing
