/*
 * Checks that on POSIX systems the file openers refuse anything at a name but a regular file, and
 * finish without waiting on a named pipe. Each Stand builds one thing at the asked name and gives
 * the answers expected from reading with links refused or followed, from creating and from
 * removeLeftoverFile. The file outside the asked folder must keep its bytes and its write
 * permission whatever the openers do. Two more tests read from /proc: files that report size 0 are
 * still read up to the cap, and a read the system refuses marks the stream bad.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "platform/file_io.h"
#include "support/named_pipe.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::endsWithoutWaitingOn;
using tovrik::testing::makeNamedPipe;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

// What someone can put at the name the launcher opens, and what each way of opening must answer.
struct Stand {
  // Label shown for the case when a check fails.
  const char* what;
  // Builds the thing at name; outside is an ordinary file in another folder that links may point
  // to.
  std::function<void(const fs::path& name, const fs::path& outside)> make;
  std::error_code refused;   // InputFile with LinkRule::Refuse
  std::error_code followed;  // InputFile with LinkRule::Follow; none: the outside file is read
  bool leftover;             // removeLeftoverFile takes it away (links); else it is left alone
};

// Each stand gets its own temporary folder, so what one builds cannot change the next.
TEST(OutsideFilePosix, NothingButARegularFileIsOpenedAndNothingWaits) {
  const std::error_code notAFile = FileRefusal::NotAFile;
  const std::error_code link = FileRefusal::Link;
  const Stand stands[] = {
      {"a named pipe", [](const fs::path& name, const fs::path&) { makeNamedPipe(name); }, notAFile, notAFile, false},
      {"a folder", [](const fs::path& name, const fs::path&) { fs::create_directories(name / "inside"); }, notAFile,
       notAFile, false},
      {"a link to /dev/zero", [](const fs::path& name, const fs::path&) { fs::create_symlink("/dev/zero", name); },
       notAFile, notAFile, true},
      {"a link to a pipe",
       [](const fs::path& name, const fs::path& outside) {
         // The pipe sits beside the outside file, and the link reaches it from the asked folder.
         makeNamedPipe(outside.parent_path() / "pipe");
         fs::create_symlink(outside.parent_path() / "pipe", name);
       },
       notAFile, notAFile, true},
      {"a link to a file outside",
       [](const fs::path& name, const fs::path& outside) { fs::create_symlink(outside, name); },
       link,
       {},
       true},
      {"a link to nothing",
       [](const fs::path& name, const fs::path& outside) { fs::create_symlink(outside.parent_path() / "gone", name); },
       link, std::make_error_code(std::errc::no_such_file_or_directory), true},
  };
  for (const Stand& stand : stands) {
    SCOPED_TRACE(stand.what);
    TempFolder temp;
    const fs::path name = temp / "asked" / "file.bin";
    const fs::path outside = temp / "outside" / "precious.txt";
    writeFile(outside, "precious");
    fs::create_directories(name.parent_path());
    stand.make(name, outside);
    // Every pipe the openers might meet is handed to endsWithoutWaitingOn, the linked one
    // included.
    std::vector<fs::path> pipes = {name};
    if (fs::exists(temp / "outside" / "pipe")) pipes.push_back(temp / "outside" / "pipe");

    EXPECT_TRUE(endsWithoutWaitingOn(
        pipes,
        [&] {
          std::error_code error;
          std::string bytes;
          EXPECT_FALSE(readWholeFile(name, 1 << 20, LinkRule::Refuse, bytes, error));
          EXPECT_EQ(error, stand.refused) << error.message();

          // Following succeeds only where followed is empty, the link to the outside file, and
          // then reads that file's bytes.
          const bool read = readWholeFile(name, 1 << 20, LinkRule::Follow, bytes, error);
          EXPECT_EQ(read, !stand.followed);
          EXPECT_EQ(error, stand.followed) << error.message();
          if (read) {
            EXPECT_EQ(bytes, "precious");
          }

          InputFileStream stream;
          EXPECT_FALSE(stream.open(name, LinkRule::Refuse, error));
          EXPECT_EQ(error, stand.refused) << error.message();

          // Creating refuses any name that is taken, a dangling link included, with file_exists.
          OutputFile out;
          EXPECT_FALSE(out.create(name, error));
          EXPECT_EQ(error, std::errc::file_exists) << error.message();
        },
        2));

    std::error_code error;
    // Links go, whatever they point at; a pipe or folder stays and is refused as NotAFile.
    EXPECT_EQ(removeLeftoverFile(name, error), stand.leftover);
    if (stand.leftover) {
      // symlink_status looks at the link itself, so a dangling link left behind would still count
      // as existing.
      EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
    } else {
      EXPECT_EQ(error, FileRefusal::NotAFile);
      EXPECT_TRUE(fs::exists(fs::symlink_status(name)));
    }
    // Nothing done at the asked name may change the outside file or its owner write bit.
    EXPECT_EQ(readFile(outside), "precious");
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::owner_write, fs::perms::owner_write);
  }
}

// Files of /proc say 0 for their size: they are read to the cap all the same.
TEST(OutsideFilePosix, ReadsFilesThatSayNothingOfTheirSize) {
  std::string bytes;
  std::error_code error;
  // Read to the cap: the whole status text passes a 1 MiB cap, and a 16-byte cap fails as TooLarge
  // with nothing kept.
  ASSERT_TRUE(readWholeFile("/proc/self/status", 1 << 20, LinkRule::Refuse, bytes, error)) << error.message();
  EXPECT_NE(bytes.find("Pid:"), std::string::npos) << bytes;
  EXPECT_FALSE(readWholeFile("/proc/self/status", 16, LinkRule::Refuse, bytes, error));
  EXPECT_EQ(error, FileRefusal::TooLarge);
  EXPECT_TRUE(bytes.empty());
}

// A read the system refuses (the process's own memory at an address nothing maps: EIO) makes the stream
// bad, not merely ended, and keeps the system's reason.
TEST(OutsideFilePosix, AFailedReadMarksTheStreamBad) {
  std::error_code error;
  InputFileStream stream;
  // Opening works; only the read at position 0 fails.
  ASSERT_TRUE(stream.open("/proc/self/mem", LinkRule::Refuse, error)) << error.message();
  char byte = 0;
  EXPECT_FALSE(stream.get(byte));
  EXPECT_TRUE(stream.bad());
  EXPECT_EQ(stream.readError(), std::errc::io_error) << stream.readError().message();

  InputFile file;
  ASSERT_TRUE(file.open("/proc/self/mem", LinkRule::Refuse, error));
  std::size_t got = 0;
  EXPECT_FALSE(file.read(&byte, 1, got, error));
  EXPECT_EQ(error, std::errc::io_error);
  // A failed read leaves the position where it was.
  EXPECT_EQ(file.position(), 0u);
}

}  // namespace
}  // namespace tovrik::launcher
