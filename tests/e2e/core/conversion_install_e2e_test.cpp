// Compressed images converted by the real dolphin-tool install exactly like the plain image; a
// converter that fails or writes nothing is reported and leaves nothing behind.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using testing::isolatedEnvironment;
using testing::packageFolder;
using testing::readFile;
using testing::RunRequest;
using testing::RunResult;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// The converter from the Debian dolphin-emu package; the first test skips when it is absent and
// passes it by this path with --dolphin-tool, so nothing depends on the search path.
const fs::path kDolphinTool = "/usr/games/dolphin-tool";

// Every file of the tree with its bytes, by relative path.
std::map<std::string, std::string> treeOf(const fs::path& root) {
  // A sorted map keyed by path relative to the root, so two trees compare equal only with the same
  // names and the same bytes; for example root/a/b.bin gives the entries "a" -> "<folder>" and
  // "a/b.bin" -> its contents.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    // Folders are recorded as the "<folder>" marker, so an extra empty folder also makes the trees
    // differ.
    tree[name] = entry.is_regular_file() ? readFile(entry.path()) : "<folder>";
  }
  return tree;
}

class ConversionInstall : public ::testing::Test {
 protected:
  TempFolder temp;

  // Every run gets an isolated home and its own TMPDIR under the temp folder, so the converted
  // temporary ISO lands in temp/tmp, where the tests check that nothing is left; entries in
  // `extra` are applied last and override both.
  RunResult run(const fs::path& program, const std::vector<std::string>& arguments,
                std::map<std::string, std::optional<std::string>> extra = {}) {
    RunRequest request;
    request.program = program;
    request.arguments = arguments;
    request.environment = isolatedEnvironment(temp / "home");
    request.environment["TMPDIR"] = (temp / "tmp").string();
    for (const auto& [name, value] : extra) request.environment[name] = value;
    // The TMPDIR folder is created before every run, so it exists even for the first program
    // started.
    fs::create_directories(temp / "tmp");
    // Five minutes leaves room for a real conversion of the sample disc.
    request.timeoutSeconds = 300;
    return testing::runProgram(request);
  }

  fs::path plainDisc() {
    const fs::path disc = temp / "disc.iso";
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // that return void.
    EXPECT_EQ(run(testing::toolsFolder() / "sample-disc", {disc.string()}).exitCode, 0);
    return disc;
  }
};

TEST_F(ConversionInstall, RvzWiaAndGczInstallLikeThePlainImage) {
  if (!fs::exists(kDolphinTool)) GTEST_SKIP() << "dolphin-tool (Debian package dolphin-emu) is not installed";
  const fs::path disc = plainDisc();
  // The plain image installed with --extract-only gives the reference tree that every converted
  // form must reproduce byte for byte.
  const RunResult plain =
      run(packageFolder() / "corvel-launcher.exe", {"--rom", disc.string(), "--install-dir", (temp / "plain").string(),
                                                    "--extract-only"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const auto expected = treeOf(temp / "plain/assets");

  // Each form pairs the output file name with the options passed after convert; game.RVZ is
  // written with an upper-case extension and is still expected to install.
  struct Form {
    const char* name;
    std::vector<std::string> options;
  } forms[] = {{"game.RVZ", {"-f", "rvz", "-b", "131072", "-c", "zstd", "-l", "5"}},
               {"game.wia", {"-f", "wia", "-b", "2097152", "-c", "lzma", "-l", "5"}},
               {"game.gcz", {"-f", "gcz", "-b", "32768"}}};
  for (const Form& form : forms) {
    // The output path is the fifth argument (convert, -i, input, -o, output); the script in the
    // next test writes to "$5" for the same reason.
    std::vector<std::string> convert = {"convert", "-i", disc.string(), "-o", (temp / form.name).string()};
    convert.insert(convert.end(), form.options.begin(), form.options.end());
    const RunResult made = run(kDolphinTool, convert);
    ASSERT_EQ(made.exitCode, 0) << form.name << made.out << made.err;

    // The install folder name contains a space ("from game.wia").
    const fs::path folder = temp / (std::string("from ") + form.name);
    const RunResult installed =
        run(packageFolder() / "corvel-launcher.exe", {"--rom", (temp / form.name).string(), "--install-dir",
                                                      folder.string(), "--dolphin-tool", kDolphinTool.string(),
                                                      "--extract-only"});
    ASSERT_EQ(installed.exitCode, 0) << form.name << installed.out << installed.err;
    // This line shows the launcher went through the converter rather than reading the container as
    // a disc.
    EXPECT_NE(installed.out.find("Converting the disc to a temporary ISO...\n"), std::string::npos);
    EXPECT_NE(installed.out.find("Checking the image... ok.\n"), std::string::npos) << form.name;
    EXPECT_EQ(treeOf(folder / "assets"), expected) << form.name;
    // The temporary ISO went with its folder.
    EXPECT_TRUE(fs::is_empty(temp / "tmp")) << form.name;
  }
}

TEST_F(ConversionInstall, AConverterFoundOnThePathThatFailsOrWritesNothingIsReported) {
  // A shell script that always exits 3; owner_all on the next line makes it executable.
  writeFile(temp / "bin/dolphin-tool", "#!/bin/sh\nexit 3\n");
  fs::permissions(temp / "bin/dolphin-tool", fs::perms::owner_all);
  // The content is not a real image; the test only expects the launcher to hand it to the
  // converter it finds.
  writeFile(temp / "game.rvz", "not really compressed");
  // The script's folder comes first; /usr/bin and /bin still supply /bin/sh and the usual tools,
  // while /usr/games is left out.
  const std::string path = (temp / "bin").string() + ":/usr/bin:/bin";
  RunResult failed = run(packageFolder() / "corvel-launcher.exe",
                         {"--rom", (temp / "game.rvz").string(), "--install-dir", (temp / "g").string()},
                         {{"PATH", path}});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.err, "Installation error: Disc conversion failed (dolphin-tool exit 3). Check free space in the "
                        "temporary folder and try your disc image in Dolphin.\n");

  // This second script creates an empty file at "$5", the output path, and reports success, so
  // only the empty output can cause the error.
  writeFile(temp / "bin/dolphin-tool", "#!/bin/sh\n: > \"$5\"\nexit 0\n");
  failed = run(packageFolder() / "corvel-launcher.exe",
               {"--rom", (temp / "game.rvz").string(), "--install-dir", (temp / "g").string()}, {{"PATH", path}});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.err,
            "Installation error: The converter did not produce an ISO. Check free space and your disc image.\n");
  EXPECT_TRUE(fs::is_empty(temp / "tmp"));
  // Neither failure leaves game data behind in the install folder.
  EXPECT_FALSE(fs::exists(temp / "g/assets"));

  // Without any converter the command line is told how to give one.
  failed = run(packageFolder() / "corvel-launcher.exe",
               {"--rom", (temp / "game.rvz").string(), "--install-dir", (temp / "g").string()},
               {{"PATH", "/usr/bin:/bin"}});
  // With /usr/bin:/bin alone no dolphin-tool is found, because the real one lives in /usr/games.
  EXPECT_EQ(failed.err, "Installation error: Compressed images need dolphin-tool from a Dolphin installation. Choose it "
                        "when prompted, or select an ISO/GCM. For command-line installs, use --dolphin-tool PATH.\n");
}

}  // namespace
}  // namespace tovrik::launcher
