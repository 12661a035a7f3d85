#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "common/text.h"
#include "install/file_table.h"
#include "support/file_size_limit.h"
#include "support/message_checks.h"
#include "support/named_pipe.h"
#include "support/temp_folder.h"
#include "unit/install/disc_builder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::buildDisc;
using tovrik::testing::endsWithoutWaitingOn;
using tovrik::testing::makeNamedPipe;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

const std::string kBigFile(3 * 1048576 + 5, 'b');

bool extractBytes(const std::string& disc, const fs::path& target, std::string& error) {
  std::istringstream stream(disc);
  return extractFileTable(stream, disc.size(), disc.size(), target, error, {}, true);
}

// A destination that takes no more bytes (here: the process may not make a file larger than
// 2 MiB, as a full drive refuses the next block): the failure names the file.
TEST(FileTablePosix, AFailedWriteNamesTheFile) {
  TempFolder folder;
  std::string error;
  bool extracted = true;
  {
    const tovrik::testing::FileSizeLimit full(2 * 1048576);
    extracted = extractBytes(buildDisc({{1, "big.bin", false, kBigFile}}), folder / "out", error);
  }
  EXPECT_FALSE(extracted);
  EXPECT_EQ(error, "Could not write all of big.bin: check the free space on the destination.");
}

// Whatever already stands at a file's name in the target (a link to a file outside, to a device,
// a named pipe) is never written through nor waited on: the file is made new or not at all.
TEST(FileTablePosix, NothingStandingAtAFilesNameIsWrittenThrough) {
  struct Stand {
    const char* what;
    std::function<void(const fs::path& name, const fs::path& outside)> make;
  };
  const Stand stands[] = {
      {"a link to a file outside",
       [](const fs::path& name, const fs::path& outside) { fs::create_symlink(outside, name); }},
      {"a link to /dev/full", [](const fs::path& name, const fs::path&) { fs::create_symlink("/dev/full", name); }},
      {"a named pipe", [](const fs::path& name, const fs::path&) { makeNamedPipe(name); }},
  };
  for (const Stand& stand : stands) {
    SCOPED_TRACE(stand.what);
    TempFolder folder;
    const fs::path outside = folder / "outside.txt";
    writeFile(outside, "precious");
    const fs::path name = folder / "out" / "big.bin";
    fs::create_directories(name.parent_path());
    stand.make(name, outside);
    std::string error;
    const bool ended = endsWithoutWaitingOn({name}, [&] {
      EXPECT_FALSE(extractBytes(buildDisc({{1, "big.bin", false, kBigFile}}), folder / "out", error));
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(tovrik::testing::saysWhyAfter(error, "Could not write " + pathText(name)));
    EXPECT_EQ(readFile(outside), "precious");
  }
}

}  // namespace
}  // namespace tovrik::launcher
