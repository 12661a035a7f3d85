// Every reader of a disc image, given what a player (or anyone) can put at the image's name: only a
// regular file is read, a link to one is followed (the player may reach the image through one), and
// a named pipe, a device or a folder ends each reader at once with the same sentence.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "disc/ciso_stream.h"
#include "disc/compressed_image.h"
#include "disc/disc_image.h"
#include "disc/disc_search.h"
#include "disc/known_discs.h"
#include "install/file_table.h"
#include "support/named_pipe.h"
#include "support/temp_folder.h"
#include "unit/install/disc_builder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::buildDisc;
using tovrik::testing::endsWithoutWaitingOn;
using tovrik::testing::gameTree;
using tovrik::testing::makeNamedPipe;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

// A reader: its error for the image, or no text when it read it.
struct Reader {
  const char* what;
  std::function<std::string(const fs::path& image, const fs::path& scratch)> read;
};

std::string errorOf(bool ok, const std::string& error) { return ok ? std::string() : error; }

const std::vector<Reader>& readers() {
  static const std::vector<Reader> all = {
      {"openDiscImage",
       [](const fs::path& image, const fs::path&) {
         DiscImageInfo info;
         std::string error;
         return errorOf(openDiscImage(image, info, error), error);
       }},
      {"readDiscHeader",
       [](const fs::path& image, const fs::path&) {
         DiscHeader header;
         std::string error;
         return errorOf(readDiscHeader(image, header, error), error);
       }},
      {"openDiscStream",
       [](const fs::path& image, const fs::path&) {
         std::uint64_t size = 0;
         std::string error;
         return errorOf(openDiscStream(image, size, error) != nullptr, error);
       }},
      {"checkDiscStructure",
       [](const fs::path& image, const fs::path&) {
         std::string error;
         return errorOf(checkDiscStructure(image, error), error);
       }},
      {"checkBeforeConversion",
       [](const fs::path& image, const fs::path&) {
         std::string error;
         return errorOf(checkBeforeConversion(image, error), error);
       }},
      {"CisoStreamBuf::open",
       [](const fs::path& image, const fs::path&) {
         CisoStream stream;
         std::string error;
         return errorOf(stream.buffer().open(image, error), error);
       }},
      {"walkDiscTree",
       [](const fs::path& image, const fs::path&) {
         std::string error;
         return errorOf(walkDiscTree(image, 1, [](const auto&, bool) {}, error), error);
       }},
      {"extractDisc",
       [](const fs::path& image, const fs::path& scratch) {
         std::string error;
         return errorOf(extractDisc(image, scratch / "extracted", error, {}, true), error);
       }},
  };
  return all;
}

TEST(DiscImageFilePosix, NothingButAFileIsReadAndNothingWaits) {
  const std::string refused =
      "Could not open the disc image: it is not a file (a folder, a pipe or a device stands there).";
  struct Stand {
    const char* what;
    std::function<void(const fs::path& name, const fs::path& pipe)> make;
  };
  const Stand stands[] = {
      {"a named pipe", [](const fs::path& name, const fs::path&) { makeNamedPipe(name); }},
      {"a folder", [](const fs::path& name, const fs::path&) { fs::create_directories(name / "inside"); }},
      {"a link to /dev/zero", [](const fs::path& name, const fs::path&) { fs::create_symlink("/dev/zero", name); }},
      {"a link to a pipe",
       [](const fs::path& name, const fs::path& pipe) {
         makeNamedPipe(pipe);
         fs::create_symlink(pipe, name);
       }},
  };
  for (const Stand& stand : stands) {
    TempFolder folder;
    // Named as a compressed image, so that the check before a conversion looks at it too.
    const fs::path image = folder / "disc.rvz";
    const fs::path pipe = folder / "pipe";
    stand.make(image, pipe);
    const bool ended = endsWithoutWaitingOn({image, pipe}, [&] {
      for (const Reader& reader : readers()) {
        EXPECT_EQ(reader.read(image, folder.path()), refused) << stand.what << ", " << reader.what;
      }
      EXPECT_FALSE(isCisoFile(image)) << stand.what;
      EXPECT_EQ(quickGameId(image), "") << stand.what;
    });
    EXPECT_TRUE(ended) << stand.what;
    EXPECT_FALSE(fs::exists(folder / "extracted")) << stand.what;
  }
}

TEST(DiscImageFilePosix, ALinkToTheImageIsFollowed) {
  TempFolder folder;
  writeFile(folder / "games" / "disc.iso", buildDisc(gameTree()));
  fs::create_symlink(folder / "games" / "disc.iso", folder / "chosen.iso");
  for (const Reader& reader : readers()) {
    // These two look only at compressed and CISO images.
    if (std::string(reader.what) == "checkBeforeConversion" || std::string(reader.what) == "CisoStreamBuf::open")
      continue;
    EXPECT_EQ(reader.read(folder / "chosen.iso", folder.path()), "") << reader.what;
  }
  DiscHeader header;
  std::string error;
  ASSERT_TRUE(readDiscHeader(folder / "chosen.iso", header, error)) << error;
  EXPECT_EQ(header.gameId, "GTVE01");
  EXPECT_TRUE(fs::is_regular_file(folder / "extracted" / "dataDir" / "parms" / "gamePrms.bin"));
}

}  // namespace
}  // namespace tovrik::launcher
