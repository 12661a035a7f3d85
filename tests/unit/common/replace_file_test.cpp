#include <gtest/gtest.h>

#include "common/replace_file.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

TEST(ReplaceFileWhole, ReplacesTheFileAndLeavesNoPartBehind) {
  TempFolder folder;
  writeFile(folder / "a.conf", "old");
  ASSERT_TRUE(replaceFileWhole(folder / "a.conf", std::string("new\0bytes", 9)));
  EXPECT_EQ(readFile(folder / "a.conf"), std::string("new\0bytes", 9));
  EXPECT_FALSE(fs::exists(folder / "a.conf.part"));
}

TEST(ReplaceFileWhole, FailuresKeepTheTargetAndNameTheFileThatCouldNotBeWritten) {
  TempFolder folder;
  fs::path failed;

  // No folder to write into.
  EXPECT_FALSE(replaceFileWhole(folder / "missing/a.conf", "x", &failed));
  EXPECT_EQ(failed, folder / "missing/a.conf.part");

  // Something else already holds the temporary name: it is not ours to remove.
  writeFile(folder / "b.conf", "old");
  fs::create_directories(folder / "b.conf.part/inside");
  EXPECT_FALSE(replaceFileWhole(folder / "b.conf", "new", &failed));
  EXPECT_EQ(failed, folder / "b.conf.part");
  EXPECT_EQ(readFile(folder / "b.conf"), "old");
  EXPECT_TRUE(fs::is_directory(folder / "b.conf.part/inside"));

  // The rename cannot replace a folder that holds files.
  fs::create_directories(folder / "c.conf/inside");
  EXPECT_FALSE(replaceFileWhole(folder / "c.conf", "new", &failed));
  EXPECT_EQ(failed, folder / "c.conf");
  EXPECT_TRUE(fs::is_directory(folder / "c.conf/inside"));
  EXPECT_FALSE(fs::exists(folder / "c.conf.part"));
}

}  // namespace
}  // namespace tovrik::launcher
