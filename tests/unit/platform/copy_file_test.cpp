#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(CopyFileContentsPosix, ReportsTheSystemsOwnError) {
  TempFolder temp;
  writeFile(temp / "source.exe", std::string(4096, 'a'));
  std::error_code error;

  EXPECT_FALSE(copyFileContents(temp / "missing.exe", temp / "target.exe", error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(std::filesystem::exists(temp / "target.exe"));

  // Neither a folder nor a named pipe is copied, and the pipe is refused without waiting for a writer.
  ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);
  for (const auto& notAFile : {temp.path(), temp / "pipe"}) {
    EXPECT_FALSE(copyFileContents(notAFile, temp / "target.exe", error)) << notAFile;
    EXPECT_EQ(error, std::errc::invalid_argument) << notAFile;
    EXPECT_FALSE(std::filesystem::exists(temp / "target.exe"));
  }

  // The full device answers every write with "No space left on device", as a full disk does.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(copyFileContents(temp / "source.exe", "/dev/full", error));
    EXPECT_EQ(error, std::errc::no_space_on_device) << error.message();
  }
}

}  // namespace
}  // namespace tovrik::launcher
