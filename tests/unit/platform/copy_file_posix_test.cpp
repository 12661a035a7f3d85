#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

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
    EXPECT_EQ(error, FileRefusal::NotAFile) << notAFile;
    EXPECT_FALSE(std::filesystem::exists(temp / "target.exe"));
  }

  // A device at the destination is never written into (the full device would answer "No space left
  // on device"); the destination is made new or not at all.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(copyFileContents(temp / "source.exe", "/dev/full", error));
    EXPECT_EQ(error, FileRefusal::NotAFile) << error.message();
  }

  // A write the system refuses gives the system's own error: past the process's file size limit,
  // "File too large".
  bool copied = true;
  {
    const tovrik::testing::FileSizeLimit limit(1024);
    copied = copyFileContents(temp / "source.exe", temp / "limited.exe", error);
  }
  EXPECT_FALSE(copied);
  EXPECT_EQ(error, std::errc::file_too_large) << error.message();
}

}  // namespace
}  // namespace tovrik::launcher
