// The disc checks of a command-line install that no option turns off, and the check by structure
// for a disc whose reference digest the build lacks.
#include <gtest/gtest.h>

#include "common/build_settings.h"
#include "support/command_line_fixture.h"

namespace tovrik::launcher {
namespace {

using testing::packageFolder;
using testing::readFile;
using testing::RunResult;
namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

class DiscChecks : public testing::CommandLineTest {};

TEST_F(DiscChecks, ACisoCutShortIsRefusedEvenWhenTheReferenceCheckIsSkipped) {
  const fs::path cut = sampleDisc("cut.ciso", {"--ciso", "--cut", "40000"});
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--skip-verify"},
        std::vector<std::string>{"--skip-verify", "--extract-only"}}) {
    std::vector<std::string> arguments = {"--rom", cut.string(), "--install-dir", (temp / "g").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const RunResult refused = launchPackage(arguments);
    EXPECT_EQ(refused.exitCode, 1) << refused.out;
    EXPECT_TRUE(contains(refused.out, "; INCOMPLETE: "));
    EXPECT_TRUE(contains(refused.err, "Installation error: This disc image is incomplete: it is ")) << refused.err;
    EXPECT_TRUE(contains(refused.err, " bytes, and its own block map needs "));
    EXPECT_FALSE(contains(refused.out, "Installed in:"));
    EXPECT_FALSE(fs::exists(temp / "g" / "assets"));
  }
}

// A disc whose table makes the hub's map picture an empty folder ends the install with an error
// and no game data: installed, the hub would fail on that folder at every start.
TEST_F(DiscChecks, AFolderWhereThePictureGoesEndsTheInstallWithNothingInstalled) {
  const fs::path disc = sampleDisc("folder.ciso", {"--ciso", "--folder-at", "dataDir/eng_tex/screen/w_map.bti"});
  const RunResult refused =
      launchPackage({"--rom", disc.string(), "--install-dir", (temp / "g").string(), "--extract-only"});
  EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
  EXPECT_TRUE(contains(refused.err, "Installation error: The disc's file table has a folder at "
                                    "dataDir/eng_tex/screen/w_map.bti, where the game needs a file. Nothing was "
                                    "installed.\n"))
      << refused.err;
  EXPECT_FALSE(contains(refused.out, "Installed in:"));
  EXPECT_FALSE(fs::exists(temp / "g" / "assets"));
}

TEST_F(DiscChecks, AEuropeanDiscWithoutAReferenceDigestIsCheckedByItsStructure) {
  if (std::string(build::referenceSha256Pal).empty() == false) {
    GTEST_SKIP() << "this build has the European disc's reference digest";
  }
  // A package that holds the European game build.
  const fs::path package = temp / "package";
  fs::create_directories(package);
  fs::copy_file(packageFolder() / "corvel-launcher.exe", package / "corvel-launcher.exe");
  fs::copy_file(packageFolder() / "corvel.exe", package / "corvel.exe");
  fs::copy_file(packageFolder() / "corvel.exe", package / "corvel-pal.exe");

  const fs::path pal = sampleDisc("pal.iso", {"--region", "pal"});
  const RunResult installed =
      launch(package / "corvel-launcher.exe",
             {"--rom", pal.string(), "--install-dir", (temp / "g").string(), "--extract-only"});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  EXPECT_TRUE(contains(installed.out, "No reference digest for Tovrik Europa (En, Fr, De, Es, It) in this build: "
                                      "structure checked, every extracted file is verified.\n"))
      << installed.out;
  EXPECT_FALSE(contains(installed.out, "Checking the image"));
  EXPECT_EQ(readFile(temp / "g" / "assets" / ".tovrik-build"), "corvel-pal\n");

  // The structure still counts: a European header without the GameCube magic word is refused.
  std::string broken = readFile(pal);
  broken.replace(0x1C, 4, std::string(4, '\0'));
  testing::writeFile(temp / "broken.iso", broken);
  const RunResult refused = launch(package / "corvel-launcher.exe", {"--rom", (temp / "broken.iso").string(),
                                                                     "--install-dir", (temp / "h").string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(contains(refused.err, "Installation error: Unrecognised disc: GTVP01, revision 0.\n")) << refused.err;
  EXPECT_FALSE(fs::exists(temp / "h" / "assets"));
}

}  // namespace
}  // namespace tovrik::launcher
