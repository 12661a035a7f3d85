/*
 * Exercises the folder rules the launcher applies before it installs or moves: which folder counts
 * as an installation, where an install or a move really lands, which entries of an installation
 * are not its own, how leftovers of stopped extractions and moves are recognised by the process id
 * they carry, and how long a start folder may be. The helpers resolved and moved fold each rule's
 * bool-and-out-parameter result into one string, the path on success or "error: " plus the
 * message, so each case is a single comparison. The AbandonedWork fixture gives every case an
 * ended process id, a still-running sleeping process and a fresh folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "manage/folder_rules.h"
#include "platform/self.h"
#include "platform/system_error.h"
#include "support/process_ids.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::endedProcessId;
using tovrik::testing::SleepingProcess;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// The "error: " prefix keeps a wrong success and a wrong failure apart in the comparison.
std::string resolved(const std::filesystem::path& chosen) {
  std::filesystem::path folder;
  std::string error;
  return resolveInstallFolder(chosen, folder, error) ? folder.string() : "error: " + error;
}

std::string moved(const std::filesystem::path& current, const std::string& chosen) {
  std::filesystem::path target;
  std::string error;
  // The chosen folder goes through pathFromText, so cases can pass raw text with either separator,
  // changed case or dot segments.
  return resolveMoveTarget(current, pathFromText(chosen), target, error) ? target.string() : "error: " + error;
}

TEST(FolderRules, LooksLikeInstall) {
  TempFolder folder;
  EXPECT_FALSE(looksLikeInstall(folder.path()));
  // Each marker gets its own fresh folder, so exactly one marker is present when the folder is
  // judged.
  for (const char* marker : {"assets/.tovrik-assets", "corvel.exe", "corvel"}) {
    TempFolder install;
    writeFile(install / marker, "x");
    EXPECT_TRUE(looksLikeInstall(install.path())) << marker;
  }
  // The marker must be a file; a folder carrying the executable's name does not make an
  // installation.
  std::filesystem::create_directory(folder / "corvel.exe");  // a folder of that name is no game
  EXPECT_FALSE(looksLikeInstall(folder.path()));
}

TEST(FolderRules, InstallFolder) {
  TempFolder folder;
  // The layout covers an unrelated folder, an existing game, a data-only install, an older install
  // nested under "Tovrik VR", a "Project Vantrel" subfolder with other files, one holding an
  // install, an empty folder and a plain file.
  const auto photos = folder / "Photos";
  writeFile(photos / "holiday.jpg", "x");
  const auto update = folder / "update";
  writeFile(update / "corvel.exe", "x");
  const auto dataOnly = folder / "data-only";
  writeFile(dataOnly / "assets" / ".tovrik-assets", "x");
  const auto older = folder / "older";
  writeFile(older / "holiday.jpg", "x");
  writeFile(older / "Tovrik VR" / "corvel.exe", "x");
  const auto taken = folder / "taken";
  writeFile(taken / "holiday.jpg", "x");
  writeFile(taken / "Project Vantrel" / "notes.txt", "x");
  const auto reused = folder / "reused";
  writeFile(reused / "holiday.jpg", "x");
  writeFile(reused / "Project Vantrel" / "assets" / ".tovrik-assets", "x");
  std::filesystem::create_directories(folder / "empty");
  writeFile(folder / "file.txt", "x");

  EXPECT_EQ(resolved(""), "error: Choose a folder to install to.");
  // A folder that does not exist yet, even two levels deep, is taken as given.
  EXPECT_EQ(resolved(folder / "new" / "deeper"), (folder / "new" / "deeper").string());
  EXPECT_EQ(resolved(folder / "empty"), (folder / "empty").string());
  // A folder with unrelated content gets a "Project Vantrel" subfolder rather than being filled
  // directly.
  EXPECT_EQ(resolved(photos), (photos / "Project Vantrel").string());
  EXPECT_EQ(resolved(update), update.string());
  EXPECT_EQ(resolved(dataOnly), dataOnly.string());
  // An install already nested under "Tovrik VR" is chosen instead of adding a new "Project
  // Vantrel" folder.
  EXPECT_EQ(resolved(older), (older / "Tovrik VR").string());
  // An existing "Project Vantrel" subfolder is reused when it looks like an installation, and
  // refused on the next case when it holds other files.
  EXPECT_EQ(resolved(reused), (reused / "Project Vantrel").string());
  EXPECT_EQ(resolved(taken), "error: That folder already has a \"Project Vantrel\" folder with other files in it. "
                             "Choose another folder.");
  EXPECT_EQ(resolved(folder / "file.txt"), "error: That is a file, not a folder. Choose a folder to install to.");
}

TEST(FolderRules, MoveTarget) {
  TempFolder folder;
  const auto current = folder / "Games" / "Vantrel";
  writeFile(current / "corvel.exe", "x");
  writeFile(folder / "Other" / "holiday.jpg", "x");
  writeFile(folder / "Full" / "Project Vantrel" / "x.txt", "x");
  const std::string inside = "error: The new folder cannot be inside the current installation.";
  const std::string base = current.string();

  // The current installation holds corvel.exe; a target that does not exist is taken as is.
  EXPECT_EQ(moved(current, (folder / "New").string()), (folder / "New").string());
  EXPECT_EQ(moved(current, (folder / "Other").string()), (folder / "Other" / "Project Vantrel").string());
  // The move's refusal text differs from the install's: it does not mention other files.
  EXPECT_EQ(moved(current, (folder / "Full").string()),
            "error: That folder already has a \"Project Vantrel\" folder in it. Choose another one.");
  // The installation's own folder (not empty, so its "Project Vantrel" subfolder) and anything in it.
  EXPECT_EQ(moved(current, base), inside);
  EXPECT_EQ(moved(current, ""), inside);  // no folder chosen: never an empty target
  EXPECT_EQ(moved(current, base + "/"), inside);
  EXPECT_EQ(moved(current, base + "/sub"), inside);
  EXPECT_EQ(moved(current, base + "\\sub"), inside);
  // The comparison with the current folder ignores ASCII case, whether the base is lowered or the
  // parts are upper-cased.
  EXPECT_EQ(moved(current, asciiLower(base) + "/sub"), inside);
  EXPECT_EQ(moved(current, (folder / "GAMES" / "VANTREL" / "Sub").string()), inside);
  // Dot segments are resolved before comparing, so this winding path still lands inside the
  // installation.
  EXPECT_EQ(moved(current, (folder / "Games" / "." / "Vantrel" / ".." / "Vantrel" / "x").string()), inside);
  // A sibling whose name only starts the same is another folder.
  EXPECT_EQ(moved(current, base + "2"), base + "2");
}

TEST(FolderRules, ForeignEntries) {
  TempFolder folder;
  // Every one of these names, files and folders alike, is accepted as the installation's own,
  // including an upper-case extension and x.unseen.
  for (const char* own : {"Save/slot1.bin", "README.md", "corvel-launcher.exe", "Thumbs.db", "vr_captures_2024/a.png",
                          "corvel", "corvel.real", "x.unseen", "LICENSES/a", "shader_cache/b", "log.TXT"}) {
    writeFile(folder / own, "x");
  }
  EXPECT_TRUE(listForeignEntries(folder.path(), 3).empty());

  writeFile(folder / "notes", "x");
  // A single unknown file is listed by its bare name.
  EXPECT_EQ(listForeignEntries(folder.path(), 3), std::vector<std::string>{"notes"});
  std::filesystem::create_directory(folder / "Mods");
  writeFile(folder / "assets", "a file named like an own folder");
  // Folders carry a trailing backslash on every system, and the list is in byte order, so "Mods\"
  // comes before lower-case names; "assets" as a file is foreign because the own entry of that
  // name is a folder.
  EXPECT_EQ(listForeignEntries(folder.path(), 10),
            (std::vector<std::string>{"Mods\\", "assets", "notes"}));
  // Listing stops once more than the limit are found.
  EXPECT_EQ(listForeignEntries(folder.path(), 1).size(), 2u);
  // A missing folder gives an empty list, not a failure.
  EXPECT_TRUE(listForeignEntries(folder / "missing", 3).empty());
}

TEST(FolderRules, ALinkToAFolderIsAForeignFolderPosix) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "Mods");
  std::filesystem::create_directory_symlink(folder / "Mods", folder / "vr.link.txt");
  // The link is judged by the folder it leads to and gets the folder suffix, like Mods.
  EXPECT_EQ(listForeignEntries(folder.path(), 10), (std::vector<std::string>{"Mods\\", "vr.link.txt\\"}));
}

// Windows drops a name's trailing dot when the file is made; Linux keeps it, and it is the user's.
TEST(FolderRules, ANameEndingInADotIsForeignPosix) {
  TempFolder folder;
  writeFile(folder / "trailing.", "x");
  EXPECT_EQ(listForeignEntries(folder.path(), 10), std::vector<std::string>{"trailing."});
}

// Extraction folders and moves' copies left by processes that were stopped: the process id in
// their name or marker tells whether their work still goes on.
class AbandonedWork : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every case relies on these ids; ASSERT stops the case if no ended id could be found or the
    // sleeping process did not start.
    ASSERT_GT(ended, 0);
    ASSERT_GT(sleeping.id(), 0);
  }
  // The name an extraction folder carries: a fixed prefix and the decimal id of the process doing
  // it.
  static std::string partial(long id) { return "assets.partial." + std::to_string(id); }
  // A copy of a move into `folder` by the process `id` (the marker's content as given).
  static void copyBy(const std::filesystem::path& folder, const std::string& marker) {
    writeFile(folder / "corvel.exe", "x");
    writeFile(folder / "assets" / ".tovrik-assets", "x");
    // The marker's first line is the moving process's id; an optional "made" line follows in later
    // cases.
    writeFile(folder / ".project-vantrel-moving", marker);
  }

  TempFolder folder;
  // Members are built in declaration order; the sleeping process lives as long as the fixture, so
  // its id stays in use through each case.
  const long ended = endedProcessId();
  SleepingProcess sleeping;
};

TEST_F(AbandonedWork, PartialInstallNames) {
  // Only the exact lower-case prefix followed by a positive decimal id of an ended process counts
  // as abandoned; empty, non-digit, negative, zero, overflowing, suffixed, recased or prefixed
  // names do not.
  const struct {
    std::string name;
    bool abandoned;
  } cases[] = {
      {partial(ended), true},
      {partial(sleeping.id()), false},
      {partial(currentProcessId()), false},  // this process's own is never given up
      {"assets.partial.", false},
      {"assets.partial.12x", false},
      {"assets.partial.-" + std::to_string(ended), false},
      {"assets.partial.0", false},
      {"assets.partial.99999999999999999999999", false},
      {"assets.partial." + std::to_string(ended) + ".old", false},
      {"Assets.Partial." + std::to_string(ended), false},
      {"xassets.partial." + std::to_string(ended), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAbandonedPartialInstall(c.name), c.abandoned) << c.name;
}

// init runs as long as Linux does, and another user's process may refuse questions: it still runs.
TEST_F(AbandonedWork, TheFirstProcessNeverEndsPosix) {
  EXPECT_FALSE(isAbandonedPartialInstall(partial(1)));
}

TEST_F(AbandonedWork, AbandonedPartialInstallsAreOwnAndRemovable) {
  writeFile(folder / "corvel.exe", "x");
  writeFile(folder / partial(ended) / "dataDir" / "half.bin", "x");
  // An abandoned extraction counts as the installation's own, so with corvel.exe nothing is
  // foreign.
  EXPECT_TRUE(listForeignEntries(folder.path(), 3).empty());

  // One whose install still runs belongs to that install, not to this installation.
  writeFile(folder / partial(sleeping.id()) / "dataDir" / "half.bin", "x");
  writeFile(folder / partial(currentProcessId()) / "dataDir" / "half.bin", "x");
  std::vector<std::string> running = {partial(sleeping.id()) + "\\", partial(currentProcessId()) + "\\"};
  // Sorted because the listing comes back in byte order and the two ids can order either way.
  std::sort(running.begin(), running.end());
  EXPECT_EQ(listForeignEntries(folder.path(), 3), running);

  // Only the ended process's extraction is removed, and the removed paths are returned.
  EXPECT_EQ(removeAbandonedPartialInstalls(folder.path()), std::vector<std::filesystem::path>{folder / partial(ended)});
  EXPECT_FALSE(std::filesystem::exists(folder / partial(ended)));
  EXPECT_TRUE(std::filesystem::exists(folder / partial(sleeping.id()) / "dataDir" / "half.bin"));
  EXPECT_TRUE(std::filesystem::exists(folder / partial(currentProcessId()) / "dataDir" / "half.bin"));
  EXPECT_TRUE(std::filesystem::exists(folder / "corvel.exe"));
  // A second pass finds nothing, and a missing folder gives an empty list rather than a failure.
  EXPECT_TRUE(removeAbandonedPartialInstalls(folder.path()).empty());
  EXPECT_TRUE(removeAbandonedPartialInstalls(folder / "missing").empty());

  // A file of that name is no extraction: neither own nor removed.
  writeFile(folder / "files" / partial(ended), "the user's");
  // A regular file with an extraction's name is listed as foreign.
  EXPECT_EQ(listForeignEntries(folder / "files", 3), std::vector<std::string>{partial(ended)});
  EXPECT_TRUE(removeAbandonedPartialInstalls(folder / "files").empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "files" / partial(ended)));
}

TEST_F(AbandonedWork, AnUnfinishedMoveIsNoInstallation) {
  const struct {
    const char* what;
    std::string marker;
    bool abandoned;
  } cases[] = {
      {"ended", std::to_string(ended) + "\n", true},
      {"running", std::to_string(sleeping.id()) + "\n", false},
      {"this process", std::to_string(currentProcessId()) + "\n", false},
      {"being written", "", false},
      {"unreadable", "x\n", false},
  };
  for (const auto& c : cases) {
    const auto copy = folder / c.what;
    copyBy(copy, c.marker);
    // Any marker, whatever its content, makes the folder an unfinished move.
    EXPECT_TRUE(isUnfinishedMove(copy)) << c.what;
    EXPECT_EQ(isAbandonedMove(copy), c.abandoned) << c.what;
    // While the marker is there, the copy is not an installation even though it holds corvel.exe
    // and the assets marker.
    EXPECT_FALSE(looksLikeInstall(copy)) << c.what;
    // Removing the marker alone turns the copy back into an installation.
    std::filesystem::remove(copy / ".project-vantrel-moving");
    EXPECT_FALSE(isUnfinishedMove(copy)) << c.what;
    EXPECT_FALSE(isAbandonedMove(copy)) << c.what;
    EXPECT_TRUE(looksLikeInstall(copy)) << c.what;
  }
}

TEST_F(AbandonedWork, AMoveReplacesAnAbandonedCopyInsteadOfLandingInsideIt) {
  const auto current = folder / "current";
  writeFile(current / "corvel.exe", "x");

  const auto stopped = folder / "stopped";
  copyBy(stopped, std::to_string(ended) + "\n");
  // A stopped copy at the chosen folder is replaced in place instead of getting a "Project
  // Vantrel" subfolder.
  EXPECT_EQ(moved(current, stopped.string()), stopped.string());
  const auto parent = folder / "Games";
  writeFile(parent / "other game" / "x.bin", "x");
  copyBy(parent / "Project Vantrel", std::to_string(ended) + "\n");
  // The parent has other content, but its abandoned "Project Vantrel" copy is the target to
  // replace.
  EXPECT_EQ(moved(current, parent.string()), (parent / "Project Vantrel").string());

  // A copy that still goes on is something.
  const auto going = folder / "going";
  copyBy(going, std::to_string(sleeping.id()) + "\n");
  // A running copy is not abandoned, so the folder counts as non-empty and gets the subfolder.
  EXPECT_EQ(moved(current, going.string()), (going / "Project Vantrel").string());
  // copyBy rewrites the marker with the sleeping id, turning the abandoned copy into a running
  // one, which the next line refuses.
  copyBy(parent / "Project Vantrel", std::to_string(sleeping.id()) + "\n");
  EXPECT_EQ(moved(current, parent.string()),
            "error: That folder already has a \"Project Vantrel\" folder in it. Choose another one.");
}

// A move's copy that was stopped goes; the folder itself only when the move made it (a folder the
// player chose empty stays, emptied), and a copy that still goes on is not touched.
TEST_F(AbandonedWork, AnAbandonedCopyGoesButNotThePlayersFolder) {
  const struct {
    const char* what;
    std::string marker;
    bool removed;
    bool folderStays;
  } cases[] = {
      {"made by the move", std::to_string(ended) + "\nmade\n", true, false},
      {"the player's empty folder", std::to_string(ended) + "\n", true, true},
      {"still going", std::to_string(sleeping.id()) + "\nmade\n", false, true},
  };
  for (const auto& c : cases) {
    const auto copy = folder / c.what;
    copyBy(copy, c.marker);
    EXPECT_EQ(isAbandonedMove(copy), c.removed) << c.what;
    std::error_code error;
    // The error's message is printed only to explain a failed case.
    EXPECT_EQ(removeAbandonedMove(copy, error), c.removed) << c.what << ": " << error.message();
    EXPECT_EQ(std::filesystem::exists(copy), c.folderStays) << c.what;
    EXPECT_EQ(std::filesystem::exists(copy / "corvel.exe"), !c.removed) << c.what;
    if (c.removed && c.folderStays) {
      EXPECT_TRUE(std::filesystem::is_empty(copy)) << c.what;
    }
  }
}

// The game starts with the install folder as its current folder: a folder longer than the system
// allows one is refused, measured as Windows counts (UTF-16 units, without the closing separator).
TEST(FolderRules, AFolderTooLongToStartTheGameInIsRefused) {
  TempFolder root;
  const std::string base = pathText(root.path());
  // The limit is set from the temp folder's own length, so the cases sit just around it wherever
  // the temp folder lies.
  const std::size_t limit = base.size() + 40;
  const auto name = [&](std::size_t length, const std::string& ending = "") {
    // Fills with 'f' so the whole path has `length` units, counting one separator and one unit for
    // any ending: name(limit) is the base, a separator and 39 letters, exactly the limit.
    return root.path() / pathFromText(std::string(length - base.size() - 1 - (ending.empty() ? 0 : 1), 'f') + ending);
  };
  const std::string refused = " characters long; the game can only start from a folder of at most " +
                              std::to_string(limit) + " characters on " + systemName() + ". Choose a shorter folder.";
  const struct {
    const char* what;
    std::filesystem::path folder;
    std::optional<std::size_t> limit;
    std::string error;
  } cases[] = {
      {"at the limit", name(limit), limit, ""},
      {"one character more", name(limit + 1), limit, "That folder is " + std::to_string(limit + 1) + refused},
      {"a closing separator is not counted", name(limit) / "", limit, ""},
      {"a letter of two bytes counts once", name(limit, "\xC3\xA9"), limit, ""},
      {"a letter beyond U+FFFF counts twice", name(limit, "\xF0\x9F\x8E\xAE"), limit,
       "That folder is " + std::to_string(limit + 1) + refused},
      {"no limit on this system", name(limit + 100), std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(checkStartFolder(c.folder, c.limit, error), c.error.empty()) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(FolderRules, JoinQuotedNames) {
  EXPECT_EQ(joinQuotedNames({}), "");
  EXPECT_EQ(joinQuotedNames({"a"}), "\"a\"");
  // A backslash inside a name is kept as is within its quotes.
  EXPECT_EQ(joinQuotedNames({"a", "b\\"}), "\"a\" and \"b\\\"");
  EXPECT_EQ(joinQuotedNames({"a", "b", "c"}), "\"a\", \"b\" and \"c\"");
  // Four or more names show the first three, then "and more".
  EXPECT_EQ(joinQuotedNames({"a", "b", "c", "d"}), "\"a\", \"b\", \"c\" and more");
}

}  // namespace
}  // namespace tovrik::launcher
