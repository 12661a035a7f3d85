/*
 * Checks that flushFileToDisk and flushFolderToDisk succeed on a fresh file and its folder. On
 * failure they must return false and put the system's own error code into the error_code argument.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

TEST(FlushToDisk, FlushesWrittenFilesAndFolders) {
  TempFolder temp;
  writeFile(temp / "a.conf", "bytes");
  fs::permissions(temp / "a.conf", fs::perms::owner_read);  // read-only files flush as well
  std::error_code error;
  EXPECT_TRUE(flushFileToDisk(temp / "a.conf", error)) << error.message();
  EXPECT_TRUE(flushFolderToDisk(temp.path(), error)) << error.message();
  // The same error_code is passed to both calls, so this shows that neither success left a code
  // behind.
  EXPECT_FALSE(error);
}

TEST(FlushToDisk, ReportsTheSystemsError) {
  TempFolder temp;
  writeFile(temp / "a.conf", "bytes");
  struct Case {
    const char* what;
    bool folder;
    fs::path path;
    std::errc expected;
  };
  // A regular file passed to flushFolderToDisk must give not_a_directory, not just any failure.
  const Case cases[] = {
      {"a missing file", false, temp / "missing.conf", std::errc::no_such_file_or_directory},
      {"a missing folder", true, temp / "missing", std::errc::no_such_file_or_directory},
      {"a file taken for a folder", true, temp / "a.conf", std::errc::not_a_directory},
  };
  for (const Case& c : cases) {
    std::error_code error;
    // Each case picks the folder or the file call, so one loop covers both functions.
    const bool flushed = c.folder ? flushFolderToDisk(c.path, error) : flushFileToDisk(c.path, error);
    EXPECT_FALSE(flushed) << c.what;
    EXPECT_EQ(error, c.expected) << c.what << ": " << error.message();
  }
}

}  // namespace
}  // namespace tovrik::launcher
