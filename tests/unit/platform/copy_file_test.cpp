#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

TEST(CopyFileContents, CopiesEveryByteAndTheExecutableBit) {
  TempFolder temp;
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
  writeFile(temp / "source.exe", bytes);
  std::filesystem::permissions(temp / "source.exe", std::filesystem::perms::owner_all);
  writeFile(temp / "target.exe", std::string(10 * 1024 * 1024, 'x'));  // longer: must be cut

  std::error_code error;
  ASSERT_TRUE(copyFileContents(temp / "source.exe", temp / "target.exe", error)) << error.message();
  EXPECT_EQ(readFile(temp / "target.exe"), bytes);
  const auto perms = std::filesystem::status(temp / "target.exe").permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

// The previous version keeps its bytes when a new file is renamed over the executable, and its
// name can be removed on its own (the start's housekeeping does; the KillRun tests check it while
// the new launcher runs).
TEST(KeepPreviousExecutable, KeepsTheBytesThroughAReplacement) {
  TempFolder temp;
  writeFile(temp / "game.exe", "version 1");
  writeFile(temp / "game.exe.part", "version 2");
  std::error_code error;
  ASSERT_TRUE(keepPreviousExecutable(temp / "game.exe", temp / "game.exe.old", error)) << error.message();
  std::filesystem::rename(temp / "game.exe.part", temp / "game.exe");
  EXPECT_EQ(readFile(temp / "game.exe"), "version 2");
  EXPECT_EQ(readFile(temp / "game.exe.old"), "version 1");
  EXPECT_TRUE(std::filesystem::remove(temp / "game.exe.old"));
  EXPECT_EQ(readFile(temp / "game.exe"), "version 2");

  EXPECT_FALSE(keepPreviousExecutable(temp / "missing.exe", temp / "missing.exe.old", error));
  EXPECT_TRUE(error);
}

}  // namespace
}  // namespace tovrik::launcher
