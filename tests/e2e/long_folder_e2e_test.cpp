// Install and Move Install into folders of 200 characters whose deepest files lie past 260 (the
// classic Windows limit of a path). Under Wine, which has no such limit, this shows that every file
// operation of those flows takes the long form's way; it cannot show that Windows would refuse the
// plain path. On Linux it runs the same flows as a check of their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/file_facts.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "support/hub_fixture.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The sample disc's folder with a long name, so that its file lies deep.
const std::string kDeepFolder(80, 'd');

class LongFolder : public HubTest {
 protected:
  // A move rewrites shortcuts: keep them in the test's own (empty) places.
  LongFolder() { defaultHooks["CORVEL_LAUNCHER_TEST_SHORTCUTS"] = "home"; }

  // A folder in `parent` whose full path is `length` characters long.
  static fs::path folderOfLength(const fs::path& parent, std::size_t length, char letter) {
    const std::size_t used = fs::absolute(parent).native().size() + 1;
    return fs::absolute(parent) / std::string(length - used, letter);
  }

  // What a file of the installation holds, read through the platform layer (the test's own
  // std::filesystem calls would not take the long path's form).
  static std::string contentOf(const fs::path& file) {
    std::string bytes;
    std::error_code error;
    return launcher::readRegularFile(file, bytes, error) == launcher::FileRead::Read ? bytes : "(unreadable)";
  }

  // The longest path of an entry below the folder.
  static std::size_t deepestPath(const fs::path& folder) {
    std::size_t longest = 0;
    std::error_code error;
    launcher::walkTree(folder, [&](const launcher::ListedEntry& entry) {
      longest = std::max(longest, entry.path.native().size());
      return true;
    }, error);
    return longest;
  }
};

TEST_F(LongFolder, InstallAndMoveIntoFoldersOf200Characters) {
  const fs::path disc = sampleDisc("deep.iso", {"--hostile-dir", kDeepFolder});
  const fs::path folder = folderOfLength(temp.path(), 200, 'i');
  ASSERT_EQ(folder.native().size(), 200u);
  const RunResult install = launch(
      packageLauncher(), {"--rom", disc.string(), "--install-dir", folder.string(), "--extract-only", "--skip-verify"},
      {}, false);
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  EXPECT_TRUE(contains(install.out, "Installed in: " + launcher::quotedPath(folder) + "\n")) << install.out;
  const fs::path deep = folder / "assets" / "dataDir" / kDeepFolder / "escaped.bin";
  ASSERT_GT(deep.native().size(), 260u);
  EXPECT_EQ(contentOf(deep), "escaped\n");
  EXPECT_GT(deepestPath(folder), 260u);
  EXPECT_TRUE(launcher::isRegularFile(folder / "corvel-launcher.exe"));

  // A move on the same volume renames the folder (Windows may refuse while something in it is open:
  // the move then copies).
  const fs::path renamed = folderOfLength(temp.path(), 200, 'r');
  const RunResult rename =
      launch(folder / "corvel-launcher.exe", {},
             {{"CORVEL_LAUNCHER_TEST_PRESS", "move"}, {"CORVEL_LAUNCHER_TEST_MOVE_TO", renamed.string()}});
  EXPECT_EQ(rename.exitCode, 5) << rename.out << rename.err;
  EXPECT_TRUE(contains(rename.out, "move: done (")) << rename.out;
  EXPECT_EQ(contentOf(renamed / "assets" / "dataDir" / kDeepFolder / "escaped.bin"), "escaped\n");
  std::error_code ignored;
  launcher::removeTree(folder, ignored);
  ASSERT_TRUE(launcher::renamePath(renamed, folder, ignored)) << ignored.message();

  // A move to another volume copies every file, the deep ones too; the restart it makes removes the
  // old folder.
  std::string whyNot;
  const fs::path other = otherVolumeFolder(temp.path(), whyNot);
  if (other.empty()) GTEST_SKIP() << "the move that copies needs a second volume: " << whyNot;
  const fs::path parent = other / ("vantrel-long-" + temp.path().filename().string());
  fs::create_directories(parent);
  const fs::path target = folderOfLength(parent, 200, 'm');
  const RunResult move =
      launch(folder / "corvel-launcher.exe", {},
             {{"CORVEL_LAUNCHER_TEST_PRESS", "move"}, {"CORVEL_LAUNCHER_TEST_MOVE_TO", target.string()}});
  EXPECT_EQ(move.exitCode, 5) << move.out << move.err;
  EXPECT_TRUE(contains(move.out, "move: done (copied); would open " + (target / "corvel-launcher.exe").string()))
      << move.out;
  EXPECT_EQ(contentOf(target / "assets" / "dataDir" / kDeepFolder / "escaped.bin"), "escaped\n");
  EXPECT_EQ(deepestPath(target), deepestPath(folder) - folder.native().size() + target.native().size());

  const RunResult restart =
      launch(target / "corvel-launcher.exe", {"--moved-from", folder.string()},
             {{"CORVEL_LAUNCHER_SNAPSHOT", (temp / "restart.ppm").string()}, {"CORVEL_LAUNCHER_UI_SCALE", "1"}});
  EXPECT_EQ(restart.exitCode, 0) << restart.out << restart.err;
  EXPECT_FALSE(launcher::lookUpEntry(folder));
  EXPECT_TRUE(launcher::isRegularFile(target / "corvel-launcher.exe"));
  launcher::removeTree(parent, ignored);
}

}  // namespace
}  // namespace tovrik::testing
