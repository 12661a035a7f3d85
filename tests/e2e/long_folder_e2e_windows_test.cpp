// An install into a folder too long for the game to start in (Windows starts no program in a
// current folder beyond 258 characters) is refused before anything is written, naming the limit.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/folder_listing.h"
#include "support/command_line_fixture.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(CommandLineTest, AnInstallFolderTooLongForTheGameIsRefusedBeforeAnythingIsWritten) {
  const fs::path disc = sampleDisc("disc.iso");
  const fs::path parent = temp / "games";
  const std::size_t length = 300;
  const fs::path folder = fs::absolute(parent) / std::string(length - fs::absolute(parent).native().size() - 1, 'x');
  const RunResult run = launchPackage({"--rom", disc.string(), "--install-dir", folder.string(), "--extract-only"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_EQ(run.err, "Installation error: That folder is 300 characters long; the game can only start from a folder "
                     "of at most 258 characters on Windows. Choose a shorter folder.\n")
      << run.out;
  EXPECT_FALSE(launcher::lookUpEntry(parent));
}

}  // namespace
}  // namespace tovrik::testing
