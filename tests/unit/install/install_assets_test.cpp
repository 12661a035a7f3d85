#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "install/file_table.h"
#include "install/install_assets.h"
#include "platform/interrupt.h"
#include "platform/self.h"
#include "platform/system_error.h"
#include "support/message_checks.h"
#include "support/process_ids.h"
#include "support/temp_folder.h"
#include "unit/install/disc_builder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::buildDisc;
using tovrik::testing::DiscNode;
using tovrik::testing::entryAt;
using tovrik::testing::gameTree;
using tovrik::testing::readFile;
using tovrik::testing::nativePath;
using tovrik::testing::putBig32;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

struct InstallRun {
  bool ok = false;
  std::string error;
  std::string out;
  std::vector<std::pair<unsigned, std::string>> progress;
};

InstallRun install(const std::filesystem::path& image, const std::filesystem::path& folder) {
  InstallRun run;
  ::testing::internal::CaptureStdout();
  run.ok = installAssets(image, folder, run.error,
                         [&](unsigned percent, const std::string& text) { run.progress.emplace_back(percent, text); });
  run.out = ::testing::internal::GetCapturedStdout();
  return run;
}

// The names in the folder; none when it is not there.
std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
    names.push_back(pathText(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(InstallAssets, InstallsWithProgressMarkersAndConsoleLines) {
  TempFolder folder;
  // Ten entries: the root and nine below it.
  writeFile(folder / "disc.iso", buildDisc(gameTree({{2, "a", false, "1"}, {2, "b", false, "2"}, {2, "c", true, ""},
                                                     {3, "d", false, ""}, {2, "e", false, "5"}, {1, "f", false, "6"}})));
  const auto installFolder = folder / "games" / "Project Vantrel";
  const InstallRun run = install(folder / "disc.iso", installFolder);
  ASSERT_TRUE(run.ok) << run.error;

  std::vector<std::pair<unsigned, std::string>> expected;
  std::string lines = "Extracting the game data. Your disc image is not copied or modified...\n";
  for (const auto& [percent, name] : std::vector<std::pair<unsigned, std::string>>{
           {11, "dataDir"}, {22, "dataDir/parms"}, {33, "dataDir/parms/gamePrms.bin"}, {44, "dataDir/a"},
           {55, "dataDir/b"}, {66, "dataDir/c"}, {77, "dataDir/c/d"}, {88, "dataDir/e"}, {100, "f"}}) {
    expected.emplace_back(percent, nativePath(name));
    lines += "\r[" + std::to_string(percent) + "%] " + nativePath(name) + "          ";
  }
  expected.emplace_back(100, "Finishing installation...");
  EXPECT_EQ(run.progress, expected);
  const auto assets = installFolder / "assets";
  EXPECT_EQ(run.out, lines + "\n" +
                     "Game data installed in " + quotedPath(assets) + "\n");
  EXPECT_EQ(readFile(assets / ".tovrik-assets"), "GTVE01 revision=1\n");
  EXPECT_EQ(readFile(assets / ".tovrik-build"), "corvel\n");
  EXPECT_EQ(readFile(assets / "dataDir" / "parms" / "gamePrms.bin"), "PRMS");
  EXPECT_EQ(entriesOf(installFolder), std::vector<std::string>{"assets"});
}

TEST(InstallAssets, EuropeanDiscIsMarkedForItsBuild) {
  TempFolder folder;
  writeFile(folder / "disc.iso", buildDisc(gameTree(), "GTVP01", 0));
  const InstallRun run = install(folder / "disc.iso", folder / "install");
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(readFile(folder / "install" / "assets" / ".tovrik-assets"), "GTVP01 revision=0\n");
  EXPECT_EQ(readFile(folder / "install" / "assets" / ".tovrik-build"), "corvel-pal\n");
}

TEST(InstallAssets, ExistingAssetsFolderIsNeverTouched) {
  TempFolder folder;
  writeFile(folder / "disc.iso", buildDisc(gameTree()));
  writeFile(folder / "install" / "assets" / "mine.txt", "keep");
  const InstallRun run = install(folder / "disc.iso", folder / "install");
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error, "An assets folder already exists at " + (folder / "install" / "assets").string() +
                           ". It will not be overwritten automatically.");
  EXPECT_EQ(entriesOf(folder / "install"), std::vector<std::string>{"assets"});
  EXPECT_EQ(entriesOf(folder / "install" / "assets"), std::vector<std::string>{"mine.txt"});
}

TEST(InstallAssets, LeftoverTemporaryFolders) {
  TempFolder folder;
  writeFile(folder / "disc.iso", buildDisc(gameTree()));
  // The leftover of a process that still runs may be another install under way: the install goes
  // on beside it. One whose process has ended is removed, and the console says so.
  const tovrik::testing::SleepingProcess sleeping;
  const long ended = tovrik::testing::endedProcessId();
  ASSERT_GT(sleeping.id(), 0);
  ASSERT_GT(ended, 0);
  const std::vector<std::string> running = {"assets.partial." + std::to_string(sleeping.id())};
  for (const std::string& name : running) writeFile(folder / "install" / name / "half.bin", "x");
  const auto abandoned = folder / "install" / ("assets.partial." + std::to_string(ended));
  writeFile(abandoned / "dataDir" / "half.bin", "x");
  const InstallRun first = install(folder / "disc.iso", folder / "install");
  ASSERT_TRUE(first.ok) << first.error;
  for (const std::string& name : running) EXPECT_EQ(readFile(folder / "install" / name / "half.bin"), "x") << name;
  EXPECT_FALSE(std::filesystem::exists(abandoned));
  EXPECT_EQ(first.out.rfind("install: removed the unfinished install folder " + quotedPath(abandoned) +
                                " left by an install that was stopped\nExtracting the game data.",
                            0),
            0u)
      << first.out;

  const auto own = folder / "other" / ("assets.partial." + std::to_string(currentProcessId()));
  std::filesystem::create_directories(own);
  const InstallRun run = install(folder / "disc.iso", folder / "other");
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error, "A temporary extraction already exists at " + own.string() +
                           ". Remove it by hand if nothing is using it.");
  EXPECT_FALSE(std::filesystem::exists(folder / "other" / "assets"));
}

TEST(InstallAssets, FailuresRemoveTheTemporaryFolder) {
  TempFolder folder;
  struct Case {
    const char* what;
    std::string disc;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"unsafe name", buildDisc(gameTree({{2, "aux.txt", false, "x"}})),
       "Extraction failed: The disc's file table contains an unsafe or invalid file name."},
      {"no game data", buildDisc({{1, "dataDir", true, ""}, {2, "other.bin", false, "x"}}),
       "The image does not contain the expected dataDir tree."},
  };
  for (const Case& test : cases) {
    writeFile(folder / "disc.iso", test.disc);
    const InstallRun run = install(folder / "disc.iso", folder / test.what);
    EXPECT_FALSE(run.ok) << test.what;
    EXPECT_EQ(run.error, test.error) << test.what;
    EXPECT_TRUE(entriesOf(folder / test.what).empty()) << test.what;
  }
}

// A disc that puts a folder where the launcher or the game needs a file (a marker of the install,
// the file that marks complete data, a picture of the hub), under any spelling some case-folding
// system takes for it, is refused before anything is written; the hub would otherwise fail on it
// at every start. Folders of those names elsewhere, and other folders among the pictures, install.
TEST(InstallAssets, AFolderWhereAFileIsNeededIsRefusedBeforeAnythingIsWritten) {
  TempFolder folder;
  // A folder at depth 4 below the root: dataDir/<parent>/screen/<name>.
  const auto pictureFolder = [](const std::string& parent, const std::string& name) {
    return gameTree({{2, parent, true, ""}, {3, "screen", true, ""}, {4, name, true, ""}, {5, "x", false, "x"}});
  };
  struct Case {
    std::string path;  // as the message names it
    std::vector<DiscNode> nodes;
  };
  const std::vector<Case> cases = {
      {".tovrik-build", gameTree({{1, ".tovrik-build", true, ""}, {2, "x", false, "x"}})},
      {".tovrik-assets", gameTree({{1, ".tovrik-assets", true, ""}})},
      {"dataDir/parms/gamePrms.bin", {{1, "dataDir", true, ""}, {2, "parms", true, ""}, {3, "gamePrms.bin", true, ""}}},
      {"dataDir/eng_tex/screen/w_map.bti", pictureFolder("eng_tex", "w_map.bti")},
      {"dataDir/otona_tex/screen/sun_64.bti", pictureFolder("otona_tex", "sun_64.bti")},
      {"DATADIR/Eng_Tex/SCREEN/W_MAP.BTI",
       gameTree({{1, "DATADIR", true, ""},
                 {2, "Eng_Tex", true, ""},
                 {3, "SCREEN", true, ""},
                 {4, "W_MAP.BTI", true, ""}})},
      // The long s, the Kelvin sign, the sharp s and the dotless i, each taken for ASCII somewhere.
      {"dataDir/parms/gamePrm\xC5\xBF.bin", gameTree({{3, "gamePrm\xC5\xBF.bin", true, ""}})},
      {".tovri\xE2\x84\xAA-build", gameTree({{1, ".tovri\xE2\x84\xAA-build", true, ""}})},
      {".tovrik-a\xC3\x9F" "ets", gameTree({{1, ".tovrik-a\xC3\x9F" "ets", true, ""}})},
      {"dataD\xC4\xB1r/eng_tex/screen/ca_snap.bti",
       gameTree({{1, "dataD\xC4\xB1r", true, ""}, {2, "eng_tex", true, ""}, {3, "screen", true, ""},
                 {4, "ca_snap.bti", true, ""}})},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.path);
    writeFile(folder / "disc.iso", buildDisc(test.nodes));
    const InstallRun run = install(folder / "disc.iso", folder / "game");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error, "The disc's file table has a folder at " + test.path +
                             ", where the game needs a file. Nothing was installed.");
    EXPECT_FALSE(std::filesystem::exists(folder / "game"));
    EXPECT_EQ(run.out, "");
  }

  writeFile(folder / "disc.iso",
            buildDisc(gameTree({{2, "w_map.bti", true, ""},
                                {2, "eng_tex", true, ""},
                                {3, "screen", true, ""},
                                {4, "w_map.bti", false, "picture"},
                                {4, "notes", true, ""},
                                {2, "otona_tex", true, ""},
                                {3, "sun_64.bti", true, ""},
                                {1, ".tovrik-build", false, "the disc's own"}})));
  const InstallRun run = install(folder / "disc.iso", folder / "game");
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(readFile(folder / "game" / "assets" / "dataDir" / "eng_tex" / "screen" / "w_map.bti"), "picture");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "game" / "assets" / "dataDir" / "w_map.bti"));
  EXPECT_EQ(readFile(folder / "game" / "assets" / ".tovrik-build"), "corvel\n");
}

// Ctrl-C, a termination request or the window's close (all of them requestInterrupt's flag) stop
// the extraction wherever it is; its folder goes, and nothing else is left.
TEST(InstallAssets, AStopRequestCancelsAndRemovesTheExtraction) {
  struct ForgetRequest {
    ~ForgetRequest() { clearInterrupt(); }
  } forget;
  TempFolder folder;
  writeFile(folder / "disc.iso", buildDisc(gameTree({{2, "big", false, std::string(3 * 1048576 + 5, 'b')},
                                                     {2, "after", false, "a"}})));
  for (const std::string at : {"dataDir", "dataDir/parms/gamePrms.bin", "dataDir/big", "dataDir/after"}) {
    const auto installFolder = folder / at;
    std::string error;
    std::vector<std::string> seen;
    ::testing::internal::CaptureStdout();
    const bool ok = installAssets(folder / "disc.iso", installFolder, error, [&](unsigned, const std::string& text) {
      seen.push_back(text);
      if (text == nativePath(at)) requestInterrupt();
    });
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(interruptRequested()) << at;
    clearInterrupt();
    EXPECT_FALSE(ok) << at;
    EXPECT_EQ(error, "The install was cancelled.") << at;
    EXPECT_EQ(seen.back(), nativePath(at)) << "the extraction went on after the request";
    EXPECT_TRUE(entriesOf(installFolder).empty()) << at;
    EXPECT_EQ(out.find("Game data installed"), std::string::npos) << out;
  }
}

// A file changed on the destination after a piece of it was written and before it was read
// back (what a failing drive looks like to the read-back) is caught while the read-back runs on
// its own thread beside the writing: the install fails with that file's message, after the same
// console lines and progress as up to that file, and its extraction is removed. The entry after
// the big file claims more bytes than the image holds, which only its extraction finds: the changed
// file's message must still come first.
TEST(InstallAssets, AFileChangedBeforeItsReadBackIsCaught) {
  struct ForgetHook {
    ~ForgetHook() { setWrittenPieceHook({}); }
  } forget;
  // Large enough for the read-back to run beside the writing before the file is closed.
  std::string big(7 * 1048576 + 5, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 1000);
  TempFolder folder;
  std::string disc = buildDisc(gameTree({{2, "big", false, big}, {2, "after.bin", false, "x"}}));
  putBig32(disc, entryAt(5) + 8, static_cast<std::uint32_t>(disc.size()));
  writeFile(folder / "disc.iso", disc);

  const auto flipByte = [](const std::filesystem::path& path, std::uint64_t offset) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset + 3));
    const char byte = static_cast<char>(file.get());
    file.seekp(static_cast<std::streamoff>(offset + 3));
    file.put(static_cast<char>(~byte));
  };
  const std::string wrong =
      " was written incorrectly.\n\nWhat was read back from the destination does not match the image. That "
      "usually means a problem with the storage -- a failing USB stick, a drive with errors -- or that it ran out "
      "of room. Try installing to another drive.";
  struct Case {
    const char* what;
    std::string file;
    std::uint64_t pieceAt;  // the piece after whose writing the file is changed
    std::function<void(const std::filesystem::path&, std::uint64_t)> change;
    std::string error;
  };
  // Windows lets no one else write to, cut or remove a file while the extraction writes it: there
  // nothing can change the destination behind the extraction's back, and only the untouched run
  // below is left to check.
  std::vector<Case> cases;
  if (std::string(systemName()) != "Windows") {
    cases = {
        {"a byte of a large file's first piece", "big", 0, flipByte, "Extraction failed: big" + wrong},
        {"a byte of a large file's middle piece", "big", 3 * 1048576, flipByte, "Extraction failed: big" + wrong},
        {"a byte of a large file's short last piece", "big", 7 * 1048576, flipByte, "Extraction failed: big" + wrong},
        {"a byte of a small file", "gamePrms.bin", 0, flipByte, "Extraction failed: gamePrms.bin" + wrong},
        {"a large file cut short", "big", 7 * 1048576,
         [](const std::filesystem::path& path, std::uint64_t offset) {
           std::filesystem::resize_file(path, offset + 1);
         },
         "Extraction failed: Could not read all of big back to verify it."},
        {"a small file removed", "gamePrms.bin", 0,
         [](const std::filesystem::path& path, std::uint64_t) { std::filesystem::remove(path); },
         "Extraction failed: Could not read gamePrms.bin back to verify it."},
    };
  }
  const std::vector<std::pair<unsigned, std::string>> entries = {{20, nativePath("dataDir")},
                                                                  {40, nativePath("dataDir/parms")},
                                                                  {60, nativePath("dataDir/parms/gamePrms.bin")},
                                                                  {80, nativePath("dataDir/big")}};
  for (const Case& test : cases) {
    int changes = 0;
    setWrittenPieceHook([&](const std::filesystem::path& path, std::uint64_t offset, std::uint64_t) {
      if (path.filename() != test.file || offset != test.pieceAt) return;
      test.change(path, offset);
      ++changes;
    });
    const auto installFolder = folder / test.what;
    const InstallRun run = install(folder / "disc.iso", installFolder);
    EXPECT_EQ(changes, 1) << test.what;
    EXPECT_FALSE(run.ok) << test.what;
    EXPECT_EQ(run.error, test.error) << test.what;

    // Progress and console lines up to the changed file, and none after it.
    std::vector<std::pair<unsigned, std::string>> expected;
    std::string out = "Extracting the game data. Your disc image is not copied or modified...\n";
    for (const auto& [percent, name] : entries) {
      expected.emplace_back(percent, name);
      out += "\r[" + std::to_string(percent) + "%] " + name + "          ";
      if (pathFromText(name).filename() == test.file) break;
    }
    EXPECT_EQ(run.progress, expected) << test.what;
    EXPECT_EQ(run.out, out + "\n") << test.what;
    EXPECT_TRUE(entriesOf(installFolder).empty()) << test.what;
  }

  // Untouched, the same disc gets as far as the file outside the image.
  setWrittenPieceHook({});
  const InstallRun run = install(folder / "disc.iso", folder / "untouched");
  EXPECT_EQ(run.error, "Extraction failed: The file table points outside the image: after.bin");
}

TEST(InstallAssets, AssetsAppearingBeforeTheRenameKeepTheExtraction) {
  TempFolder folder;
  writeFile(folder / "disc.iso", buildDisc(gameTree()));
  const auto installFolder = folder / "install";
  std::string error;
  ::testing::internal::CaptureStdout();
  // Another launcher finishing into the same folder just before this one renames.
  const bool ok = installAssets(folder / "disc.iso", installFolder, error, [&](unsigned, const std::string& text) {
    if (text == "Finishing installation...") writeFile(installFolder / "assets" / "theirs.txt", "theirs");
  });
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  const auto temporary = installFolder / ("assets.partial." + std::to_string(currentProcessId()));
  EXPECT_EQ(error, "Could not finish the installation: " +
                       withoutFullStop(systemErrorText(std::make_error_code(std::errc::file_exists))) +
                       ". Close programs using the install folder. The extracted files remain at " + temporary.string() +
                   ". Choose another install folder, or remove that partial folder before trying again.");
  EXPECT_EQ(readFile(temporary / "dataDir" / "parms" / "gamePrms.bin"), "PRMS");
  EXPECT_EQ(entriesOf(installFolder / "assets"), std::vector<std::string>{"theirs.txt"});
}

TEST(InstallAssets, UnknownDiscStopsBeforeAnythingIsCreated) {
  TempFolder folder;
  writeFile(folder / "disc.iso", buildDisc(gameTree(), "GTVE01", 0));
  const InstallRun run = install(folder / "disc.iso", folder / "install");
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error.rfind("Unrecognised disc: GTVE01, revision 0.\n\nSupported discs:", 0), 0u) << run.error;
  EXPECT_FALSE(std::filesystem::exists(folder / "install"));
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace tovrik::launcher
