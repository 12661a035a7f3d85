/*
 * Checks the portable file layer on ordinary files: InputFile reads in order and at offsets,
 * readWholeFile holds to a cap, and InputFileStream answers as a string stream over the same
 * bytes. OutputFile and writeNewFile only make new files and refuse any name already taken, while
 * removeLeftoverFile removes files and refuses folders. fileProblemText turns the launcher's own
 * refusals into words and keeps the system's text for system errors.
 */
#include "platform/file_io.h"
#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

// Bytes whose every position differs from its neighbours, so a read from the wrong offset shows.
std::string patternedBytes(std::size_t count) {
  // (i * 131) ^ (i >> 9) truncated to a byte: i = 1 gives 131 and i = 2 gives 262, kept as 6.
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
  return bytes;
}

TEST(InputFile, ReadsInOrderAndAtAnyOffset) {
  TempFolder temp;
  // 200 KiB plus 7, so the end falls on no round boundary.
  const std::string bytes = patternedBytes(200 * 1024 + 7);
  writeFile(temp / "data.bin", bytes);

  InputFile file;
  std::error_code error;
  ASSERT_TRUE(file.open(temp / "data.bin", LinkRule::Refuse, error)) << error.message();
  EXPECT_EQ(file.size(), bytes.size());

  std::string piece(100, '\0');
  std::size_t got = 0;
  ASSERT_TRUE(file.read(piece.data(), piece.size(), got, error));
  EXPECT_EQ(piece, bytes.substr(0, 100));
  // A positioned read leaves the order of the others alone.
  ASSERT_TRUE(file.readAt(150000, piece.data(), piece.size(), got, error));
  EXPECT_EQ(piece, bytes.substr(150000, 100));
  // The ordered read goes on at offset 100, where the first one stopped.
  ASSERT_TRUE(file.read(piece.data(), piece.size(), got, error));
  EXPECT_EQ(piece, bytes.substr(100, 100));

  // Near the end a read comes short, and past it comes empty.
  ASSERT_TRUE(file.readAt(bytes.size() - 5, piece.data(), piece.size(), got, error));
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(piece.substr(0, 5), bytes.substr(bytes.size() - 5));
  // A positioned read past the end succeeds with zero bytes.
  ASSERT_TRUE(file.readAt(bytes.size() + 10, piece.data(), piece.size(), got, error));
  EXPECT_EQ(got, 0u);

  // readRest is capped at 1000 and exactly 1000 bytes remain.
  file.seek(bytes.size() - 1000);
  std::string rest;
  ASSERT_TRUE(file.readRest(rest, 1000, error));
  EXPECT_EQ(rest, bytes.substr(bytes.size() - 1000));

  // A moved file keeps its handle and its position; the emptied one reads nothing.
  InputFile moved = std::move(file);
  // The moved-from file is closed, and a read from it fails.
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.read(piece.data(), piece.size(), got, error));
  moved.seek(3);
  ASSERT_TRUE(moved.read(piece.data(), 4, got, error));
  EXPECT_EQ(piece.substr(0, 4), bytes.substr(3, 4));
}

TEST(ReadWholeFile, HoldsToTheCallersCapAndRefusesWhatIsNoFile) {
  TempFolder temp;
  writeFile(temp / "ten.txt", "0123456789");
  fs::create_directories(temp / "folder.txt");

  struct Case {
    const char* name;
    std::uintmax_t cap;
    std::string expected;
    std::error_code error;
  };
  // A cap equal to the size passes and one byte less fails; a folder fails as NotAFile.
  const Case cases[] = {
      {"ten.txt", 10, "0123456789", {}},
      {"ten.txt", 9, "", FileRefusal::TooLarge},
      {"ten.txt", 0, "", FileRefusal::TooLarge},
      {"folder.txt", 100, "", FileRefusal::NotAFile},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.name) + " cap " + std::to_string(test.cap));
    // On failure the old "left over" contents must be replaced by an empty string.
    std::string bytes = "left over";
    std::error_code error;
    EXPECT_EQ(readWholeFile(temp / test.name, test.cap, LinkRule::Refuse, bytes, error), !test.error);
    EXPECT_EQ(error, test.error) << error.message();
    EXPECT_EQ(bytes, test.expected);
  }

  std::string bytes;
  std::error_code error;
  // A missing file and a missing parent folder both count as missing; NotAFile does not.
  EXPECT_FALSE(readWholeFile(temp / "missing.txt", 100, LinkRule::Refuse, bytes, error));
  EXPECT_TRUE(isMissingFileError(error)) << error.message();
  EXPECT_FALSE(readWholeFile(temp / "missing" / "below.txt", 100, LinkRule::Follow, bytes, error));
  EXPECT_TRUE(isMissingFileError(error)) << error.message();
  EXPECT_FALSE(isMissingFileError(make_error_code(FileRefusal::NotAFile)));
}

TEST(FileProblemText, SaysWhyInWordsThatFitAMessage) {
  EXPECT_EQ(fileProblemText(FileRefusal::NotAFile), "it is not a file (a folder, a pipe or a device stands there)");
  EXPECT_EQ(fileProblemText(FileRefusal::Link), "it is a link, which the launcher does not follow there");
  // 4 << 20 is 4194304, shown as 4 MiB; 4096 and 1000 are shown in bytes.
  EXPECT_EQ(fileProblemText(FileRefusal::TooLarge, 4u << 20), "it is larger than 4 MiB");
  EXPECT_EQ(fileProblemText(FileRefusal::TooLarge, 4096), "it is larger than 4096 bytes");
  EXPECT_EQ(fileProblemText(FileRefusal::TooLarge, 1000), "it is larger than 1000 bytes");
  // The system's own errors keep the system's words.
  const std::error_code full = std::make_error_code(std::errc::no_space_on_device);
  EXPECT_EQ(fileProblemText(full), systemErrorText(full));
}

// The stream answers as a string stream over the same bytes would, across the edges of its window.
TEST(InputFileStream, ReadsAndSeeksAsAStringStreamDoes) {
  TempFolder temp;
  const std::string bytes = patternedBytes(300 * 1024 + 3);
  writeFile(temp / "disc.iso", bytes);
  std::error_code error;
  InputFileStream stream;
  ASSERT_TRUE(stream.open(temp / "disc.iso", LinkRule::Follow, error)) << error.message();
  EXPECT_EQ(stream.size(), bytes.size());
  std::istringstream expected(bytes);

  struct Step {
    std::streamoff offset;
    std::ios_base::seekdir from;
    std::size_t count;
  };
  // Each step seeks both streams the same way, then compares position, count read, bytes and the
  // position after.
  const Step steps[] = {
      {0, std::ios_base::beg, 10},    {65530, std::ios_base::beg, 20},  // across the first window's end
      {-5, std::ios_base::cur, 3},    {0, std::ios_base::cur, 200000},  // larger than a window
      {-100, std::ios_base::end, 40}, {12345, std::ios_base::beg, 1},  {-64, std::ios_base::end, 64},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.offset) + " for " + std::to_string(step.count));
    stream.seekg(step.offset, step.from);
    expected.seekg(step.offset, step.from);
    EXPECT_EQ(stream.tellg(), expected.tellg());
    std::string got(step.count, '\0');
    std::string want(step.count, '\0');
    stream.read(got.data(), static_cast<std::streamsize>(step.count));
    expected.read(want.data(), static_cast<std::streamsize>(step.count));
    EXPECT_EQ(stream.gcount(), expected.gcount());
    EXPECT_EQ(got, want);
    EXPECT_EQ(stream.tellg(), expected.tellg());
  }

  // Reading past the end ends the stream as it ends a file stream: what was there, then eof.
  stream.seekg(-3, std::ios_base::end);
  std::string tail(10, '\0');
  stream.read(tail.data(), 10);
  EXPECT_EQ(stream.gcount(), 3);
  EXPECT_TRUE(stream.eof());
  EXPECT_FALSE(stream.bad());
  stream.clear();
  stream.seekg(0);
  EXPECT_EQ(stream.get(), static_cast<unsigned char>(bytes[0]));
  EXPECT_FALSE(stream.readError());

  InputFileStream missing;
  EXPECT_FALSE(missing.open(temp / "missing.iso", LinkRule::Follow, error));
  // A failed open leaves the stream failed.
  EXPECT_TRUE(missing.fail());
  EXPECT_TRUE(isMissingFileError(error));
}

TEST(OutputFile, MakesANewFileAndNeverWritesIntoOneThatIsThere) {
  TempFolder temp;
  std::error_code error;
  const std::string bytes = patternedBytes(3 * 1024 * 1024 + 1);
  OutputFile out;
  ASSERT_TRUE(out.create(temp / "new.bin", error)) << error.message();
  // Two writes of different sizes must land back to back.
  ASSERT_TRUE(out.write(bytes.substr(0, 1000), error));
  ASSERT_TRUE(out.write(bytes.substr(1000), error));
  ASSERT_TRUE(out.flushToDisk(error)) << error.message();
  ASSERT_TRUE(out.close(error)) << error.message();
  EXPECT_EQ(readFile(temp / "new.bin"), bytes);
  EXPECT_FALSE(out.isOpen());
  // Writing after close fails.
  EXPECT_FALSE(out.write("late", error));

  // A file or a folder at the name is left exactly as it was.
  writeFile(temp / "there.txt", "someone else's");
  fs::create_directories(temp / "folder.txt");
  // An existing file, a folder and the file just made all refuse creation with file_exists and
  // leave nothing open.
  for (const char* name : {"there.txt", "folder.txt", "new.bin"}) {
    SCOPED_TRACE(name);
    OutputFile again;
    EXPECT_FALSE(again.create(temp / name, error));
    EXPECT_EQ(error, std::errc::file_exists) << error.message();
    EXPECT_FALSE(again.isOpen());
  }
  EXPECT_EQ(readFile(temp / "there.txt"), "someone else's");
  EXPECT_EQ(readFile(temp / "new.bin"), bytes);

  EXPECT_TRUE(writeNewFile(temp / "small.txt", "small", error)) << error.message();
  EXPECT_EQ(readFile(temp / "small.txt"), "small");
  // writeNewFile also refuses a taken name, and a missing parent folder counts as missing.
  EXPECT_FALSE(writeNewFile(temp / "small.txt", "again", error));
  EXPECT_EQ(readFile(temp / "small.txt"), "small");
  EXPECT_FALSE(writeNewFile(temp / "missing" / "a.txt", "x", error));
  EXPECT_TRUE(isMissingFileError(error)) << error.message();

  // A file left at a temporary name goes; a folder there is someone else's.
  EXPECT_TRUE(removeLeftoverFile(temp / "small.txt", error)) << error.message();
  EXPECT_TRUE(writeNewFile(temp / "small.txt", "again", error)) << error.message();
  EXPECT_EQ(readFile(temp / "small.txt"), "again");
  // A name with nothing there counts as removed.
  EXPECT_TRUE(removeLeftoverFile(temp / "never made.txt", error)) << error.message();
  EXPECT_FALSE(removeLeftoverFile(temp / "folder.txt", error));
  EXPECT_EQ(error, FileRefusal::NotAFile);
  EXPECT_TRUE(fs::is_directory(temp / "folder.txt"));
}

TEST(OutputFile, KeepsTheReadOnlyMark) {
  TempFolder temp;
  std::error_code error;
  OutputFile out;
  ASSERT_TRUE(out.create(temp / "locked.txt", error));
  ASSERT_TRUE(out.write("bytes", error));
  // Permissions are set through the open file and must still hold after close.
  ASSERT_TRUE(out.setPermissions(fs::perms::owner_read | fs::perms::group_read, error)) << error.message();
  ASSERT_TRUE(out.close(error)) << error.message();
  EXPECT_EQ(fs::status(temp / "locked.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  InputFile in;
  ASSERT_TRUE(in.open(temp / "locked.txt", LinkRule::Refuse, error));
  // InputFile reports the same permissions as the file system.
  EXPECT_EQ(in.permissions() & fs::perms::owner_write, fs::perms::none);
  fs::permissions(temp / "locked.txt",
                  fs::perms::owner_all);  // so the folder can go
}

}  // namespace
}  // namespace tovrik::launcher
