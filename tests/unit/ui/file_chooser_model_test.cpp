/*
 * Tests the file chooser model. ChooserModel lists a folder for a ChooserQuestion of kind File or
 * Folder. The caller can pick entries, go up, type a path, choose the current folder or cancel;
 * the model keeps a message about the last action that failed. nameMatchesPatterns, shownName and
 * fitPathToWidth decide which names are listed and how they are shown. chooserPlaces builds the
 * places list the model shows when it has no folder or goes up from a filesystem root. The
 * Snapshot helper records folder, entries and generation, so a refused action can be shown to
 * change nothing but the message.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/shell.h"
#include "support/environment_guard.h"
#include "support/system.h"
#include "support/temp_folder.h"
#include "ui/file_chooser_model.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;
using Kind = ChooserQuestion::Kind;

// File questions match names ending in .zip and one whole file name; folder questions carry no
// patterns. The last field is the start folder, which is empty by default and leaves the model at
// the places list.
ChooserQuestion zipQuestion(Kind kind, const fs::path& start = {}) {
  if (kind == Kind::Folder) return {kind, "Choose a folder", {}, "a folder", start};
  return {kind, "Choose a texture pack", {".zip", "corvel-launcher.exe"}, "a .zip file", start};
}

std::vector<std::string> names(const ChooserModel& model) {
  std::vector<std::string> shown;
  for (const ChooserEntry& entry : model.entries()) shown.push_back(entry.name);
  return shown;
}

// The index of the entry with this name; fails the test when there is none.
std::size_t indexOf(const ChooserModel& model, const std::string& name) {
  // When the name is missing, the result is the entry count. A following pick is then past the
  // end, which changes nothing, instead of picking some other entry.
  const std::vector<std::string> shown = names(model);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == name) return i;
  }
  ADD_FAILURE() << "no entry " << name;
  return shown.size();
}

// The folder the model stands in, its entries and its message, to compare before and after an
// action that must change nothing but the message.
struct Snapshot {
  fs::path folder;
  std::vector<std::string> entries;
  // Compared too, so a check fails if the generation moves even when folder and names stay the
  // same.
  unsigned generation;
};
Snapshot snapshot(const ChooserModel& model) { return {model.folder(), names(model), model.generation()}; }
void expectUnchanged(const ChooserModel& model, const Snapshot& before) {
  EXPECT_EQ(model.folder(), before.folder);
  EXPECT_EQ(names(model), before.entries);
  EXPECT_EQ(model.generation(), before.generation);
  // A refused action must not finish the chooser either.
  EXPECT_FALSE(model.done());
}

TEST(ChooserPatterns, NamesMatchByTheirEndingOrTheirWholeName) {
  // Here .iso and .ciso match endings, and the third pattern matches only a whole name; matching
  // ignores case.
  const std::vector<std::string> patterns = {".iso", ".ciso", "corvel-launcher.exe"};
  const struct {
    const char* name;
    bool matches;
  } cases[] = {
      {"game.iso", true},
      {"GAME.ISO", true},
      {"game.ciso", true},
      {"game.iso.part", false},
      {"gameiso", false},
      {"corvel-launcher.exe", true},
      {"Corvel-Launcher.EXE", true},
      {"old-corvel-launcher.exe", false},  // a whole name, not an ending
      {"corvel-launcher.exe.bak", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(nameMatchesPatterns(c.name, patterns), c.matches) << c.name;
  EXPECT_FALSE(nameMatchesPatterns("game.iso", {}));
  // An empty pattern matches nothing, not every name.
  EXPECT_FALSE(nameMatchesPatterns("game.iso", {""}));
}

TEST(ChooserText, NamesAndPathsFitOneLine) {
  // Control characters, including DEL, each become '?'; UTF-8 text outside ASCII is kept as it is.
  EXPECT_EQ(shownName("line\nfeed\ttab\x7F"), "line?feed?tab?");
  EXPECT_EQ(shownName("Ünïcode ディスク"), "Ünïcode ディスク");

  // One unit per byte: the cut falls after a separator while that fits.
  const TextWidth bytes = [](const std::string& text) { return static_cast<float>(text.size()); };
  const struct {
    float width;
    const char* shown;
  } cases[] = {
      {100, "/home/player/Games/Vantrel"},
      {26, "/home/player/Games/Vantrel"},
      {25, ".../player/Games/Vantrel"},
      {20, ".../Games/Vantrel"},
      {12, ".../Vantrel"},
      {8, "...ntrel"},  // the last name alone is too wide
  };
  // The full path is 26 bytes, so width 26 shows it whole. Below that, leading folders are dropped
  // behind "..." while the rest fits: 25 gives 24 bytes and 12 gives 11. At 8 even the last name
  // is cut from the front to fill exactly 8.
  for (const auto& c : cases) EXPECT_EQ(fitPathToWidth("/home/player/Games/Vantrel", c.width, bytes), c.shown) << c.width;
}

struct ChooserFolder : ::testing::Test {
  TempFolder root;

  void SetUp() override {
    // pack.zip is made a folder, to show that a name like a pattern is still listed as a folder;
    // .hidden-folder starts with a dot.
    for (const char* folder : {"b-folder", "A-folder", ".hidden-folder", "pack.zip"}) fs::create_directories(root / folder);
    // game.ZIP and alpha.zip match by ending in different case, and corvel-launcher.exe by whole
    // name. notes.txt and Beta.iso match nothing, and .dot.zip starts with a dot.
    for (const char* file : {"game.ZIP", "alpha.zip", ".dot.zip", "notes.txt", "Beta.iso", "corvel-launcher.exe"}) {
      writeFile(root / file, "x");
    }
  }

  // Builds a model with no places.
  ChooserModel at(Kind kind, const fs::path& folder) const { return ChooserModel(zipQuestion(kind, folder), {}); }
};

TEST_F(ChooserFolder, FoldersComeFirstThenTheMatchingFilesEachInNameOrder) {
  const struct {
    Kind kind;
    std::vector<std::string> names;
  } cases[] = {
      // A folder named like a pattern is a folder; names starting with '.' are left out.
      {Kind::File, {"A-folder", "b-folder", "pack.zip", "alpha.zip", "corvel-launcher.exe", "game.ZIP"}},
      {Kind::Folder, {"A-folder", "b-folder", "pack.zip"}},
  };
  for (const auto& c : cases) {
    const ChooserModel model = at(c.kind, root.path());
    ASSERT_EQ(model.folder(), root.path());
    EXPECT_EQ(names(model), c.names);
    for (const ChooserEntry& entry : model.entries()) {
      // Each entry's folder flag and path agree with the filesystem.
      EXPECT_EQ(entry.folder, fs::is_directory(entry.path)) << entry.name;
      EXPECT_EQ(entry.path, root / entry.name);
      // None of these entries is a link, unlike in the links test.
      EXPECT_FALSE(entry.link);
    }
    // A fresh listing has no message and no note about a cut.
    EXPECT_TRUE(model.message().empty());
    EXPECT_TRUE(model.listNote().empty());
  }
}

TEST_F(ChooserFolder, PickingOpensAFolderAndChoosesAFile) {
  ChooserModel model = at(Kind::File, root.path());
  // This file is written after the model listed root, so it only shows up because picking the
  // folder lists it anew.
  writeFile(root / "A-folder" / "inner.zip", "x");
  model.pick(indexOf(model, "A-folder"));
  EXPECT_EQ(model.folder(), root / "A-folder");
  EXPECT_EQ(names(model), std::vector<std::string>{"inner.zip"});
  EXPECT_FALSE(model.done());

  const Snapshot before = snapshot(model);
  // The folder holds one entry, so index 1 is past the end.
  model.pick(1);  // past the end
  expectUnchanged(model, before);

  // Picking a file ends the chooser with the file's full path as the choice.
  model.pick(0);
  ASSERT_TRUE(model.done());
  EXPECT_EQ(*model.choice(), root / "A-folder" / "inner.zip");
}

TEST_F(ChooserFolder, AListingIsCutAtTheLimitWithANote) {
  const fs::path crowded = root / "crowded";
  fs::create_directories(crowded);
  // Exactly the limit of matching files, plus one file that does not match. That file is not
  // counted, so the listing is not cut.
  for (std::size_t i = 0; i < kChooserEntryLimit; ++i) writeFile(crowded / ("f" + std::to_string(i) + ".zip"), "");
  writeFile(crowded / "not-counted.txt", "");
  const ChooserModel full = at(Kind::File, crowded);
  EXPECT_EQ(full.entries().size(), kChooserEntryLimit);
  EXPECT_TRUE(full.listNote().empty()) << full.listNote();

  writeFile(crowded / "one-more.zip", "");
  const ChooserModel cut = at(Kind::File, crowded);
  EXPECT_EQ(cut.entries().size(), kChooserEntryLimit);
  // With one match more, the listing stops at the limit and the note contains the number 5000.
  EXPECT_NE(cut.listNote().find("5000"), std::string::npos) << cut.listNote();
}

TEST_F(ChooserFolder, UpGoesToTheParentAndFromARootToThePlaces) {
  const std::vector<ChooserPlace> places = {{"Scratch", root.path()}};
  // The only place is the temporary root.
  ChooserModel model(zipQuestion(Kind::File, root / "A-folder"), places);
  ASSERT_EQ(model.folder(), root / "A-folder");
  model.up();
  EXPECT_EQ(model.folder(), root.path());

  const fs::path systemRoot = root.path().root_path();
  // open returns true for a folder that lists.
  ASSERT_TRUE(model.open(systemRoot));
  EXPECT_EQ(model.folder(), systemRoot);
  // Going up from a filesystem root leads to the places list.
  model.up();
  EXPECT_TRUE(model.atPlaces());
  EXPECT_EQ(names(model), std::vector<std::string>{"Scratch"});
  ASSERT_EQ(model.entries().size(), 1u);
  // Places are listed as folders; picking one opens its folder, as the end of this test shows.
  EXPECT_TRUE(model.entries()[0].folder);

  // At the places list there is nothing above.
  const Snapshot before = snapshot(model);
  model.up();
  expectUnchanged(model, before);
  // Picking the place opens its folder.
  model.pick(0);
  EXPECT_EQ(model.folder(), root.path());
}

TEST_F(ChooserFolder, TheStartIsTheNearestFolderThatLists) {
  const struct {
    fs::path start;
    std::optional<fs::path> opened;  // none: the places list
  } cases[] = {
      {root / "A-folder", root / "A-folder"},
      {root / "A-folder" / "", root / "A-folder"},
      {root / "new" / "deeper", root.path()},  // an install folder that is not made yet
      {root / "alpha.zip", root.path()},       // a file chosen before
      {fs::path(), std::nullopt},
      {fs::path("relative"), std::nullopt},
  };
  for (const auto& c : cases) {
    // The model climbs from the start to the nearest existing folder that lists, past missing
    // folders and past a chosen file. An empty or relative start gives it nothing to climb, so it
    // shows the places list. No case leaves a message.
    const ChooserModel model = at(Kind::File, c.start);
    EXPECT_EQ(model.atPlaces(), !c.opened) << c.start;
    if (c.opened) {
      EXPECT_EQ(model.folder(), *c.opened) << c.start;
    }
    EXPECT_TRUE(model.message().empty()) << c.start;
  }
}

TEST_F(ChooserFolder, TypedPathsOpenAFolderMakeAChoiceOrSayWhyNot) {
  // Gives the text of an absolute path under the temporary root.
  const auto text = [this](const char* relative) { return pathText(root / relative); };
  const struct {
    Kind kind;
    std::string typed;
    std::optional<fs::path> folder;  // the folder open afterwards, when it changed
    std::optional<fs::path> choice;
    std::string message;
  } cases[] = {
      {Kind::File, "  " + text("A-folder") + "\t", root / "A-folder", {}, ""},
      {Kind::File, text("b-folder") + "/", root / "b-folder", {}, ""},
      {Kind::File, text("game.ZIP"), {}, root / "game.ZIP", ""},
      {Kind::File, text("corvel-launcher.exe"), {}, root / "corvel-launcher.exe", ""},
      {Kind::File, text("notes.txt"), {}, {}, "Choose a .zip file."},
      {Kind::File, text("missing.zip"), {}, {}, "Nothing is at " + text("missing.zip") + "."},
      {Kind::File, "A-folder", root / "A-folder", {}, ""},
      {Kind::File, "A-folder/../alpha.zip", {}, root / "alpha.zip", ""},
      {Kind::Folder, text("A-folder"), root / "A-folder", {}, ""},
      {Kind::Folder, text("new-install"), {}, root / "new-install", ""},
      {Kind::Folder, "new-install", {}, root / "new-install", ""},
      {Kind::Folder, text("missing/new"), {}, {}, "Nothing is at " + pathText(root / "missing" / "new") + "."},
      {Kind::Folder, text("alpha.zip"), {}, {}, "Choose a folder."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ChooserModel model = at(c.kind, root.path());
    // Blanks around the typed text are trimmed, a trailing separator is accepted, and a relative
    // path is taken from the open folder with '..' resolved. An existing folder opens and a
    // matching file becomes the choice. A folder question chooses a missing last name under an
    // existing parent; a missing parent gives "Nothing is at".
    model.goTo(c.typed);
    // The folder stays the same unless the case names a new one.
    EXPECT_EQ(model.folder(), c.folder.value_or(root.path()));
    EXPECT_EQ(model.choice(), c.choice);
    EXPECT_EQ(model.message(), c.message);
  }

  // Blank input does nothing at all; a relative path needs a folder to start from.
  ChooserModel model = at(Kind::File, root.path());
  const Snapshot before = snapshot(model);
  for (const char* blank : {"", "   ", "\t\r\n"}) {
    model.goTo(blank);
    expectUnchanged(model, before);
    EXPECT_TRUE(model.message().empty());
  }
  // Bytes that are no UTF-8: a missing name where paths are bytes (Linux), text that is no path
  // where they are UTF-16 (Windows); no choice either way.
  model.goTo("\xFF\xFE.zip");
  EXPECT_EQ(model.folder(), root.path());
  EXPECT_FALSE(model.done());
  EXPECT_FALSE(model.message().empty());

  // At the places list there is no folder to resolve relative text against.
  ChooserModel atPlaces = at(Kind::File, {});
  atPlaces.goTo("A-folder");
  // The model stays at the places list and says what it needs.
  EXPECT_TRUE(atPlaces.atPlaces());
  EXPECT_EQ(atPlaces.message(), "Type a whole path, or open a folder first.");
}

TEST_F(ChooserFolder, OnlyAFolderQuestionChoosesTheCurrentFolder) {
  ChooserModel folderModel = at(Kind::Folder, root / "A-folder");
  // A folder question takes the open folder as its choice.
  folderModel.chooseCurrent();
  ASSERT_TRUE(folderModel.done());
  EXPECT_EQ(*folderModel.choice(), root / "A-folder");

  ChooserModel atPlaces = at(Kind::Folder, {});
  // At the places list there is no current folder to choose.
  atPlaces.chooseCurrent();
  EXPECT_FALSE(atPlaces.done());
  EXPECT_EQ(atPlaces.message(), "Open a folder first.");

  ChooserModel fileModel = at(Kind::File, root / "A-folder");
  // A file question does not finish through chooseCurrent.
  fileModel.chooseCurrent();
  EXPECT_FALSE(fileModel.done());

  // Cancelling is reported on its own and does not count as done, so callers must check both.
  fileModel.cancel();
  EXPECT_TRUE(fileModel.cancelled());
  EXPECT_FALSE(fileModel.done());
}

TEST_F(ChooserFolder, WhatCannotBeListedKeepsTheListingAndSaysSo) {
  ChooserModel model = at(Kind::File, root.path());
  const Snapshot before = snapshot(model);
  // A file and a missing path both fail to open; the message names the path, and nothing else
  // changes.
  for (const fs::path& unlistable : {root / "alpha.zip", root / "missing"}) {
    EXPECT_FALSE(model.open(unlistable));
    expectUnchanged(model, before);
    EXPECT_EQ(model.message(), "This folder can't be read: " + pathText(unlistable));
  }
  // A folder gone since it was listed.
  fs::remove_all(root / "b-folder");
  // b-folder is still in the listing made before it was removed.
  model.pick(indexOf(model, "b-folder"));
  expectUnchanged(model, before);
  EXPECT_EQ(model.message(), "This folder can't be read: " + pathText(root / "b-folder"));
  // The next action that works clears the message.
  model.pick(indexOf(model, "A-folder"));
  EXPECT_EQ(model.folder(), root / "A-folder");
  EXPECT_TRUE(model.message().empty());
}

TEST_F(ChooserFolder, AFolderWithoutReadPermissionKeepsTheListingPosix) {
  const fs::path locked = root / "A-folder";
  writeFile(locked / "inside.zip", "x");
  fs::permissions(locked, fs::perms::none);
  std::error_code error;
  // The folder is readable if it lists entries or lists without error. Permissions are restored
  // first, so the folder is not left locked whatever happens next.
  if (fs::directory_iterator(locked, error) != fs::directory_iterator() || !error) {
    // Root reads folders whatever their permissions: the test runs again unprivileged.
    fs::permissions(locked, fs::perms::owner_all);
    // If an unprivileged run can still read it, nothing is left to try.
    if (tovrik::testing::runningUnprivileged()) FAIL() << "the folder is readable even unprivileged";
    const auto run = tovrik::testing::rerunUnprivileged("ChooserFolder.AFolderWithoutReadPermissionKeepsTheListingPosix");
    // Skipped when no unprivileged rerun can be made; run.why says why.
    if (!run.ran) GTEST_SKIP() << run.why;
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }
  ChooserModel model = at(Kind::File, root.path());
  const Snapshot before = snapshot(model);
  model.pick(indexOf(model, "A-folder"));
  expectUnchanged(model, before);
  EXPECT_EQ(model.message(), "This folder can't be read: " + pathText(locked));
  // Restored so the temporary folder can be removed afterwards.
  fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(ChooserFolder, LinksAreFollowedOnlyWhenPickedPosix) {
  TempFolder elsewhere;
  fs::create_directories(elsewhere / "games");
  writeFile(elsewhere / "games" / "far.zip", "x");
  writeFile(elsewhere / "real.zip", "x");
  writeFile(elsewhere / "letter.txt", "x");
  // The links are, in order: a folder, a matching file, that same file under a name that does not
  // match, a file that does not match, and a link to nothing.
  fs::create_directory_symlink(elsewhere / "games", root / "linked-games");
  fs::create_symlink(elsewhere / "real.zip", root / "pack-link.zip");
  fs::create_symlink(elsewhere / "real.zip", root / "named-otherwise");
  fs::create_symlink(elsewhere / "letter.txt", root / "letter-link");
  fs::create_symlink(elsewhere / "gone", root / "broken");

  ChooserModel model = at(Kind::File, root.path());
  // A link whose name is not that of a wanted file may lead to a folder: it is listed with them.
  EXPECT_EQ(names(model), (std::vector<std::string>{"A-folder", "b-folder", "broken", "letter-link", "linked-games",
                                                    "named-otherwise", "pack.zip", "alpha.zip", "corvel-launcher.exe",
                                                    "game.ZIP", "pack-link.zip"}));
  for (const char* link : {"broken", "letter-link", "linked-games", "named-otherwise", "pack-link.zip"}) {
    // Every link is marked as a link, whatever it leads to.
    EXPECT_TRUE(model.entries()[indexOf(model, link)].link) << link;
  }

  const Snapshot before = snapshot(model);
  // A link to nothing keeps the listing, and the message names the link.
  model.pick(indexOf(model, "broken"));
  expectUnchanged(model, before);
  EXPECT_EQ(model.message(), "This link leads to nothing that can be opened: broken");
  // A link to a file that does not match is refused like the file itself.
  model.pick(indexOf(model, "letter-link"));
  expectUnchanged(model, before);
  EXPECT_EQ(model.message(), "Choose a .zip file.");

  // The folder is entered under the link's own path, so Up comes back here.
  model.pick(indexOf(model, "linked-games"));
  EXPECT_EQ(model.folder(), root / "linked-games");
  EXPECT_EQ(names(model), std::vector<std::string>{"far.zip"});
  // Up returns to root because the folder kept the link's path.
  model.up();
  EXPECT_EQ(model.folder(), root.path());

  // Both links to the file become choices under their own path in root, not the target's. This
  // includes the one whose name does not match.
  for (const char* file : {"pack-link.zip", "named-otherwise"}) {
    ChooserModel picking = at(Kind::File, root.path());
    picking.pick(indexOf(picking, file));
    ASSERT_TRUE(picking.done()) << file << ": " << picking.message();
    EXPECT_EQ(*picking.choice(), root / file);
  }
}

TEST_F(ChooserFolder, NamesOutsideAsciiAreListedOpenedAndChosen) {
  const fs::path folder = root / fs::path(u8"Spiele – Übersicht");
  const fs::path file = folder / fs::path(u8"ディスク.zip");
  writeFile(file, "x");
  ChooserModel model = at(Kind::File, root.path());
  // Entry names are UTF-8 text, so the listed name compares with the literal.
  model.pick(indexOf(model, "Spiele – Übersicht"));
  EXPECT_EQ(model.folder(), folder);
  EXPECT_EQ(names(model), std::vector<std::string>{"ディスク.zip"});

  ChooserModel typed = at(Kind::File, root.path());
  // Typed UTF-8 text resolves to the same file.
  typed.goTo(pathText(file));
  ASSERT_TRUE(typed.done()) << typed.message();
  EXPECT_EQ(*typed.choice(), file);
}

TEST_F(ChooserFolder, AControlCharacterInANameIsShownButTheRealNameIsChosenPosix) {
  writeFile(root / "two\nlines.zip", "x");
  ChooserModel model = at(Kind::File, root.path());
  // The name is listed with '?' in place of the newline, but the choice keeps the real name.
  model.pick(indexOf(model, "two?lines.zip"));
  ASSERT_TRUE(model.done()) << model.message();
  EXPECT_EQ(*model.choice(), root / "two\nlines.zip");
}

// ---------------------------------------------------------------------------------------------
// Places

std::vector<std::pair<std::string, fs::path>> labelled(const std::vector<ChooserPlace>& places) {
  // Turns places into label and folder pairs, so whole lists compare in one check.
  std::vector<std::pair<std::string, fs::path>> pairs;
  for (const ChooserPlace& place : places) pairs.emplace_back(place.label, place.folder);
  return pairs;
}

TEST(ChooserPlaces, TheTestRootsAreTheOnlyPlacesEachExistingOneOnce) {
  TempFolder root;
  const fs::path a = root / "a";
  const fs::path b = root / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  writeFile(root / "file", "x");
  // Roots are separated by '|'. They include a missing path, a file, and a written three ways
  // (with a trailing separator and with "."). The expected result keeps only existing folders,
  // each once, in order.
  const std::string roots = pathText(a) + "|" + pathText(root / "missing") + "|" + pathText(root / "file") + "|" +
                            pathText(b) + "|" + pathText(a / "") + "|" + pathText(a / ".") + "|" + pathText(a);
  // With this variable set, the listed roots are the only places, each labelled with its path
  // text.
  const EnvironmentGuard environment{{"CORVEL_LAUNCHER_TEST_DISC_ROOTS", roots}};
  EXPECT_EQ(labelled(chooserPlaces(root / "launcher")),
            (std::vector<std::pair<std::string, fs::path>>{{pathText(a), a}, {pathText(b), b}}));

  ChooserModel model(zipQuestion(Kind::File), chooserPlaces(root / "launcher"));
  EXPECT_TRUE(model.atPlaces());
  EXPECT_EQ(names(model), (std::vector<std::string>{pathText(a), pathText(b)}));
}

TEST(ChooserPlaces, TheUsersFoldersThenTheFileSystemRootPosix) {
  TempFolder home;
  fs::create_directories(home / "dl");
  fs::create_directories(home / "desk");
  fs::create_directories(home / "apps" / "launcher");
  // HOME and the XDG folders point into the temporary home. The config folder does not exist, the
  // test roots and documents variables are unset, and the user name has no password entry.
  const EnvironmentGuard environment{{"CORVEL_LAUNCHER_TEST_DISC_ROOTS", std::nullopt},
                                     {"HOME", pathText(home.path())},
                                     {"XDG_CONFIG_HOME", pathText(home / "no-config")},
                                     {"XDG_DOWNLOAD_DIR", pathText(home / "dl")},
                                     {"XDG_DESKTOP_DIR", pathText(home / "desk")},
                                     {"XDG_DOCUMENTS_DIR", std::nullopt},
                                     {"USER", "vantrel-test-no-such-user"},
                                     {"LOGNAME", "vantrel-test-no-such-user"}};
  // Expected order: downloads, desktop, the launcher's folder and the one above it, home, then
  // "/". Documents is absent because its variable is unset.
  EXPECT_EQ(labelled(chooserPlaces(home / "apps" / "launcher")),
            (std::vector<std::pair<std::string, fs::path>>{{"Downloads", home / "dl"},
                                                           {"The Desktop", home / "desk"},
                                                           {"The launcher's folder", home / "apps" / "launcher"},
                                                           {"The folder above the launcher", home / "apps"},
                                                           {"Home", home.path()},
                                                           {"File system", fs::path("/")}}));
}

TEST(ChooserPlaces, HomeWithoutTheVariableIsThePasswordEntryPosix) {
  // With HOME unset, the home folder still comes out as a non-empty absolute path.
  const EnvironmentGuard environment{{"HOME", std::nullopt}};
  const fs::path home = knownFolder(KnownFolder::Home);
  EXPECT_FALSE(home.empty());
  EXPECT_TRUE(home.is_absolute()) << home;
}

}  // namespace
}  // namespace tovrik::launcher
