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

}  // namespace
}  // namespace tovrik::launcher
