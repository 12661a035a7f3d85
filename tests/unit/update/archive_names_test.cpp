// An archive's entries laid out as tar writes them: the first entry that lands where an earlier
// one went is found, whatever spelling of its name leads there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/archive_names.h"

namespace tovrik::launcher {
namespace {

// One entry as the test hands it to ArchiveNames::add: its name as stored in the archive and
// whether it is added as a folder.
struct Entry {
  std::string name;
  bool folder = false;
};

TEST(ArchiveNames, TheFirstEntryThatLandsOnAnEarlierOneIsFound) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    int clash;  // the index of the entry refused; -1: none
  };
  // Entries are in archive order, and the expected index is the first entry add refuses. The -1
  // cases show that a folder may be named again in another case, that ß does not fold to ss, and
  // that "./" and "." both stand for the archive's own folder without clashing with what follows.
  const Case cases[] = {
      {"a file named twice", {{"corvel-launcher.exe"}, {"corvel-launcher.exe"}}, 1},
      {"ASCII letters in two cases", {{"Corvel-Launcher.exe"}, {"corvel-launcher.exe"}}, 1},
      {"Latin letters in two cases", {{"vr/É.txt"}, {"vr/é.txt"}}, 1},
      {"Cyrillic letters in two cases", {{"Я.txt"}, {"я.txt"}}, 1},
      {"a \".\" step", {{"vr/actions.json"}, {"vr/./actions.json"}}, 1},
      {"an empty step", {{"vr/actions.json"}, {"vr//actions.json"}}, 1},
      {"a backslash", {{"vr/actions.json"}, {"vr\\actions.json"}}, 1},
      {"a leading \"./\"", {{"./corvel.exe"}, {"corvel.exe"}}, 1},
      {"a trailing dot or blank, which Windows drops", {{"readme.txt"}, {"readme.txt. "}}, 1},
      {"a file, then a file below it", {{"vr"}, {"vr/actions.json"}}, 1},
      {"a file below a folder, then the folder as a file", {{"VR/actions.json"}, {"vr"}}, 1},
      {"a folder, then a file of its name", {{"vr/", true}, {"vr"}}, 1},
      {"a file, then a folder of its name", {{"vr"}, {"vr/", true}}, 1},
      {"the clash after good entries", {{"./", true}, {"a/x"}, {"b/x"}, {"A/y"}, {"B/X"}}, 4},
      {"a folder named again, in another case", {{"vr/", true}, {"vr/a"}, {"VR/", true}, {"Vr/b"}}, -1},
      {"the same name in two folders", {{"a/x"}, {"b/x"}}, -1},
      {"sharp s and ss", {{"ß"}, {"ss"}}, -1},
      {"the archive's own folder", {{"./", true}, {".", true}, {"corvel.exe"}}, -1},
  };
  for (const Case& c : cases) {
    // A fresh ArchiveNames for each case, so no name carries over from an earlier case.
    ArchiveNames names;
    int clash = -1;
    // The loop stops at the first refusal, so clash keeps that entry's index. In the five-entry
    // case, add accepts indexes 0 to 3 and refuses 4, because "B/X" lands where "b/x" went once
    // case is ignored.
    for (size_t i = 0; i < c.entries.size() && clash < 0; ++i) {
      if (!names.add(c.entries[i].name, c.entries[i].folder)) clash = static_cast<int>(i);
    }
    EXPECT_EQ(clash, c.clash) << c.what;
  }
}

}  // namespace
}  // namespace tovrik::launcher
