// Installing game data from images written by the sample-disc generator: every form gives the
// same tree, hostile and damaged file tables are refused without writing outside the target,
// and a run killed halfway never leaves a partial `assets` folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "disc/sha256.h"
#include "install/file_table.h"
#include "install/install_assets.h"
#include "install/install_layout.h"
#include "platform/environment.h"
#include "platform/interrupt.h"
#include "platform/process.h"
#include "platform/self.h"
#include "support/environment_guard.h"
#include "support/installed_package.h"
#include "support/process_ids.h"
#include "support/system.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::interruptedExitCode;
using tovrik::testing::interruptProcess;
using tovrik::testing::makeSampleDisc;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;

// Runs installAssets with no progress function and swallows whatever the install prints to stdout,
// so that test output stays readable; the result and `error` are passed through unchanged, and the
// captured text is thrown away.
bool quietInstall(const std::filesystem::path& image, const std::filesystem::path& folder, std::string& error) {
  ::testing::internal::CaptureStdout();
  const bool ok = installAssets(image, folder, error, {});
  ::testing::internal::GetCapturedStdout();
  return ok;
}

// Every entry below the folder: its relative path, and for files their size and digest.
std::vector<std::string> treeOf(const std::filesystem::path& folder) {
  // Builds a sorted listing of an installed tree so two installs can be compared as whole lists. A
  // directory gives "name/", and a file gives "name size digest", for example
  // "dataDir/parms/empty.bin 0 " followed by 16 hex digits.
  std::vector<std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Slashes on every system, so that one list of names fits both.
    std::string name = pathText(std::filesystem::relative(entry.path(), folder));
    // On Windows, relative paths come out with backslashes. Turning them into slashes lets one
    // expected list serve every system.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (entry.is_directory()) {
      tree.push_back(name + "/");
      continue;
    }
    const std::string bytes = readFile(entry.path());
    Sha256 hash;
    sha256Init(hash);
    sha256Update(hash, bytes.data(), bytes.size());
    // Only the first 16 hex digits (64 bits) of the SHA-256 are kept. That is enough to tell the
    // sample files apart and keeps the lines short.
    tree.push_back(name + " " + std::to_string(bytes.size()) + " " + sha256Hex(sha256Final(hash)).substr(0, 16));
  }
  // The directory iterator's order is unspecified, so sorting is what makes two trees with the
  // same content compare equal.
  std::sort(tree.begin(), tree.end());
  return tree;
}

// Cuts each line of treeOf at its first space, leaving only the path. Directory lines hold no
// space, so find returns npos and substr keeps the whole line.
std::vector<std::string> pathsOf(const std::vector<std::string>& tree) {
  std::vector<std::string> paths;
  for (const std::string& line : tree) paths.push_back(line.substr(0, line.find(' ')));
  return paths;
}

// The plain ISO sets the expected paths and the reference tree. Every other image form of the same
// disc must then give that exact tree, digests included.
TEST(SampleDiscInstall, EveryFormGivesTheSameTree) {
  TempFolder folder;
  const auto plain = makeSampleDisc(folder / "disc.iso");
  ASSERT_TRUE(std::filesystem::exists(plain));
  std::string error;
  ASSERT_TRUE(quietInstall(plain, folder / "plain", error)) << error;
  const auto tree = treeOf(folder / "plain" / "assets");
  // The list checks an empty directory (`empty_room`), an empty file and names with non-ASCII
  // UTF-8 bytes. It also checks the install's own marker files next to `dataDir`.
  EXPECT_EQ(pathsOf(tree),
            (std::vector<std::string>{
                ".tovrik-assets", ".tovrik-build", "dataDir/", "dataDir/eng_tex/", "dataDir/eng_tex/screen/",
                "dataDir/eng_tex/screen/ca_snap.bti", "dataDir/eng_tex/screen/fo_snap.bti",
                "dataDir/eng_tex/screen/ga_snap.bti", "dataDir/eng_tex/screen/pr_snap.bti",
                "dataDir/eng_tex/screen/sun_64.bti", "dataDir/eng_tex/screen/w08_160.bti",
                "dataDir/eng_tex/screen/w_map.bti", "dataDir/eng_tex/screen/ya_snap.bti", "dataDir/movie/",
                "dataDir/movie/demo.thp", "dataDir/parms/", "dataDir/parms/empty.bin", "dataDir/parms/gamePrms.bin",
                "dataDir/stage/", "dataDir/stage/empty_room/", "dataDir/stage/forest/", "dataDir/stage/forest/room00/",
                "dataDir/stage/forest/room00/layout.bin", "dataDir/stage/forest/room00/objects.bin",
                "dataDir/stage/forest/room01/", "dataDir/stage/forest/room01/layout.bin", "dataDir/text/",
                "dataDir/text/caf\xC3\xA9.txt", "dataDir/text/m\xC3\xBAsica.txt",
                "dataDir/text/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.bmg", "opening.bnr"}));
  EXPECT_TRUE(hasGameData(folder / "plain"));
  EXPECT_EQ(installedVariant(folder / "plain"), "corvel");
  // The movie is 1048576 bytes (1 MiB), and `empty.bin` must arrive as a zero-byte file rather
  // than be skipped.
  EXPECT_EQ(std::filesystem::file_size(folder / "plain" / "assets" / "dataDir" / "movie" / "demo.thp"), 1048576u);
  EXPECT_EQ(std::filesystem::file_size(folder / "plain" / "assets" / "dataDir" / "parms" / "empty.bin"), 0u);

  // Each entry is a list of extra generator options. The first option also labels the failure
  // message at the comparison below.
  const std::vector<std::vector<std::string>> forms = {
      {"--ciso"}, {"--ciso", "--block-size", "2048", "--nkit-record"}, {"--nkit-marker"}};
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const auto image = makeSampleDisc(folder / ("form" + std::to_string(i) + ".img"), forms[i]);
    const auto target = folder / ("form" + std::to_string(i));
    ASSERT_TRUE(quietInstall(image, target, error)) << error;
    EXPECT_EQ(treeOf(target / "assets"), tree) << forms[i][0];
  }
}

TEST(SampleDiscInstall, EuropeanDiscInstallsForTheEuropeanBuild) {
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(quietInstall(makeSampleDisc(folder / "pal.iso", {"--region", "pal"}), folder / "install", error)) << error;
  EXPECT_EQ(readFile(folder / "install" / "assets" / ".tovrik-build"), "corvel-pal\n");
  // With the build marker deleted, installedVariant can no longer read the marker file and must
  // work the variant out from the installed data.
  std::filesystem::remove(folder / "install" / "assets" / ".tovrik-build");
  EXPECT_EQ(installedVariant(folder / "install"), "corvel-pal");  // by its German textures
}

// Everything below `root` that is neither the target nor inside it, nor one of `allowed`.
std::vector<std::string> strayEntries(const std::filesystem::path& root, const std::filesystem::path& target,
                                      const std::vector<std::filesystem::path>& allowed) {
  // Lists every path under `root` that is neither the target, nor inside it, nor exactly one of
  // `allowed`. The test uses it to prove that a refused install wrote nothing elsewhere.
  std::vector<std::string> stray;
  // The separator is appended so that the prefix test matches only paths inside the target. A
  // sibling such as "target2" would otherwise pass as inside "target".
  const std::string inside = pathText(target) + static_cast<char>(std::filesystem::path::preferred_separator);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = pathText(entry.path());
    // `rfind(inside, 0) == 0` is a starts-with test: rfind may only match at position 0.
    if (path == pathText(target) || path.rfind(inside, 0) == 0) continue;
    if (std::find(allowed.begin(), allowed.end(), entry.path()) != allowed.end()) continue;
    stray.push_back(path);
  }
  return stray;
}

// Each name is planted once as a file and once as a directory. Every case must fail with the one
// unsafe-name message and leave nothing outside the target. The names are handed to the generator
// exactly as written, backslashes included.
TEST(SampleDiscInstall, HostileNamesAreRefusedAndWriteNothingOutside) {
  const std::string unsafe = "The disc's file table contains an unsafe or invalid file name.";
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  std::vector<Case> cases;
  for (const char* name : {"..", ".", "../escaped.bin", "../../escaped.bin", "a/b", "/abs", "..\\\\escaped.bin",
                           "a\\\\b", "aux.txt", "Com3", "LPT9.bin", "con .dat", "NUL", "ctrl\\x01name", "tab\\x09",
                           "dot.", "blank ", "c:d", "a*b", "q?", "pipe|", "lt<", "gt>", "quote\\x22"}) {
    cases.push_back({{"--hostile-file", name}, unsafe});
    cases.push_back({{"--hostile-dir", name}, unsafe});
  }
  cases.push_back({{"--broken", "name-past-table"}, unsafe});
  cases.push_back({{"--broken", "name-outside-table"}, unsafe});

  TempFolder folder;
  for (const Case& test : cases) {
    const auto image = makeSampleDisc(folder / "hostile.iso", test.options);
    // The target sits two folders deep under folders that do not exist yet. Those two parents are
    // allowed to be created, but nothing else may appear.
    const auto target = folder / "deep" / "er" / "target";
    std::string error;
    EXPECT_FALSE(extractDisc(image, target, error, {}, true)) << test.options[1];
    EXPECT_EQ(error, test.message) << test.options[1];
    EXPECT_EQ(strayEntries(folder.path(), target, {image, folder / "deep", folder / "deep" / "er"}),
              std::vector<std::string>{})
        << test.options[1];
    // Clearing `deep` after each case means the next case's stray check starts from the same empty
    // state.
    std::filesystem::remove_all(folder / "deep");
  }

  // Names that only resemble device names are ordinary names.
  const auto image = makeSampleDisc(folder / "fine.iso", {"--hostile-file", "COM0", "--hostile-file", "CONSOLE",
                                                    "--hostile-dir", "lpt10"});
  // COM0, CONSOLE and lpt10 must be treated as ordinary names. The generator puts `escaped.bin`
  // inside the hostile directory, which is why `lpt10/escaped.bin` is checked.
  std::string error;
  ASSERT_TRUE(extractDisc(image, folder / "fine", error, {}, true)) << error;
  for (const char* name : {"COM0", "CONSOLE", "lpt10/escaped.bin"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "fine" / "dataDir" / name)) << name;
  }
}

// The sample disc with a folder where the hub reads a picture, where the file that marks complete
// data goes or where the install writes its own marker is refused, plain or CISO, before anything
// is written: installed, it would leave the hub failing at every start.
TEST(SampleDiscInstall, AFolderWhereAFileIsNeededIsRefusedInEveryForm) {
  // There are three paths times two forms, so six cases. Each asks the generator for a folder at a
  // path where a file is needed.
  TempFolder folder;
  for (const std::string path : {"dataDir/eng_tex/screen/w_map.bti", "dataDir/parms/gamePrms.bin", ".tovrik-build"}) {
    for (const std::vector<std::string>& form : {std::vector<std::string>{}, std::vector<std::string>{"--ciso"}}) {
      std::vector<std::string> options = {"--file-size", "1000", "--folder-at", path};
      options.insert(options.end(), form.begin(), form.end());
      const std::string what = path + (form.empty() ? " (ISO)" : " (CISO)");
      const auto image = makeSampleDisc(folder / "disc.img", options);
      const auto install = folder / "install";
      std::string error;
      EXPECT_FALSE(quietInstall(image, install, error)) << what;
      EXPECT_EQ(error, "The disc's file table has a folder at " + path +
                           ", where the game needs a file. Nothing was installed.")
          << what;
      // The install folder itself must not exist afterwards. The refusal has to come before
      // anything is created.
      EXPECT_FALSE(std::filesystem::exists(install)) << what;
      // This removes whatever a failing case left, so the next case starts without an install
      // folder.
      std::filesystem::remove_all(install);
    }
  }
}

// Each damaged image must give its exact message. Any entry left in the install folder counts as a
// failure.
TEST(SampleDiscInstall, DamagedImagesGetTheirMessages) {
  struct Case {
    std::vector<std::string> options;
    std::string error;
  };
  const std::string notValid = "Extraction failed: The disc's file table is not valid.";
  const std::vector<Case> cases = {
      {{"--fst-size", "11"}, notValid},
      {{"--broken", "fst-past-end"}, notValid},
      {{"--fst-size", "268435457", "--full-size"}, notValid},      // inside the disc, but too large
      {{"--broken", "fst-bad-root"}, "Extraction failed: The root of the disc's file table is not valid."},
      {{"--broken", "fst-bad-directory"}, "Extraction failed: The disc's file table contains an invalid directory."},
      {{"--broken", "file-outside-image"}, "Extraction failed: The file table points outside the image: demo.thp"},
      {{"--broken", "no-game-data"}, "The image does not contain the expected dataDir tree."},
      {{"--broken", "header-only"}, "Extraction failed: Could not read the disc's file table header."},
      {{"--broken", "empty"}, "The disc image is empty."},
      {{"--broken", "ciso-no-data"}, "This CISO image holds no data."},
  };
  TempFolder folder;
  for (const Case& test : cases) {
    const auto image = makeSampleDisc(folder / "damaged.img", test.options);
    const auto install = folder / "install";
    std::string error;
    EXPECT_FALSE(quietInstall(image, install, error)) << test.options[1];
    EXPECT_EQ(error, test.error) << test.options[1];
    std::error_code missing;
    // Iterating with an error_code gives an empty range when the install folder was never created,
    // so a missing folder passes. Any entry that is found is reported.
    for (const auto& entry : std::filesystem::directory_iterator(install, missing)) {
      ADD_FAILURE() << test.options[1] << " left " << entry.path();
    }
    std::filesystem::remove_all(install);
  }

  // The largest valid table, inside a disc large enough for it, installs.
  std::string error;
  EXPECT_TRUE(quietInstall(makeSampleDisc(folder / "large-table.iso", {"--fst-size", "268435456"}), folder / "large", error))
      << error;
}

// When these variables are set, the test binary is running as a child started by one of the tests
// below. Their absence marks the parent.
constexpr const char* kChildImage = "VANTREL_TEST_KILLED_INSTALL_IMAGE";
constexpr const char* kChildFolder = "VANTREL_TEST_KILLED_INSTALL_FOLDER";

// Ends the child when the test ends, however it ends.
struct KillOnExit {
  // The child is held by reference, so the ChildProcess must outlive this guard. The tests declare
  // the guard after the child for that reason.
  ChildProcess& child;
  // This kills the child only if it is still running, but always waits for it. The wait reaps the
  // process even when it has already ended.
  ~KillOnExit() {
    if (child.running()) child.kill();
    child.wait();
  }
};

// The test starts this same binary filtered to itself. The copy that finds the image variable set
// acts as the child.
TEST(SampleDiscInstall, KilledRunLeavesOnlyItsPartialFolder) {
  if (!environmentValue(kChildImage).empty()) {
    // The child: install, announce when the tree is half written, then wait to be killed.
    std::string error;
    // The progress function blocks for 120 seconds at the first report of 50% or more. That leaves
    // the child sitting on a half-written tree until the parent kills it.
    installAssets(pathFromText(environmentValue(kChildImage)), pathFromText(environmentValue(kChildFolder)), error,
                  [](unsigned percent, const std::string&) {
                    if (percent < 50) return;
                    // The leading newline puts the marker on a line of its own, whatever was
                    // printed before it.
                    std::printf("\nCHILD-HALFWAY\n");
                    std::fflush(stdout);
                    std::this_thread::sleep_for(std::chrono::seconds(120));
                  });
    return;
  }

  TempFolder folder;
  const auto image = makeSampleDisc(folder / "disc.iso", {"--file-size", "20000000"});
  const auto install = folder / "install";
  ChildProcess child;
  {
    // The block limits the guard to the child's start. The child inherits the variables when it
    // starts; afterwards the parent's environment no longer carries them.
    EnvironmentGuard environment{{kChildImage, image.string()}, {kChildFolder, install.string()}};
    ChildOptions options;
    options.program = runningExecutablePath();
    options.arguments = {"--gtest_filter=SampleDiscInstall.KilledRunLeavesOnlyItsPartialFolder"};
    options.output = StreamMode::Capture;
    std::string error;
    ASSERT_TRUE(child.start(options, error)) << error;
  }
  // The guard is made right after the start, so any failed ASSERT below still ends and reaps the
  // child.
  KillOnExit killer{child};
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The loop reads in slices of up to 500 ms until the marker appears, 60 seconds pass, or
  // readOutput returns false.
  while (output.find("CHILD-HALFWAY") == std::string::npos && std::chrono::steady_clock::now() < deadline &&
         child.readOutput(output, std::chrono::milliseconds(500))) {
  }
  ASSERT_NE(output.find("CHILD-HALFWAY"), std::string::npos) << output;
  child.kill();
  child.wait();

  std::vector<std::string> left;
  // The killed run must leave exactly one entry, its own `assets.partial.<id>` folder holding
  // `dataDir`. That id is the child's, not this process's.
  for (const auto& entry : std::filesystem::directory_iterator(install)) left.push_back(pathText(entry.path().filename()));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("assets.partial.", 0), 0u);
  EXPECT_NE(left[0], "assets.partial." + std::to_string(currentProcessId()));
  EXPECT_TRUE(std::filesystem::is_directory(install / left[0] / "dataDir"));

  // The next install removes the leftover of the killed run, says so, and installs.
  std::string error;
  ::testing::internal::CaptureStdout();
  // The message must open the output (`rfind(..., 0) == 0`), so the leftover is removed before
  // anything else is printed.
  ASSERT_TRUE(installAssets(image, install, error, {})) << error;
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("install: removed the unfinished install folder " + quotedPath(install / left[0]) +
                          " left by an install that was stopped\n",
                      0),
            0u)
      << out;
  EXPECT_TRUE(hasGameData(install));
  EXPECT_FALSE(std::filesystem::exists(install / left[0]));

  // A leftover carrying this process's id blocks.
  std::filesystem::create_directories(folder / "again" / ("assets.partial." + std::to_string(currentProcessId())));
  EXPECT_FALSE(quietInstall(image, folder / "again", error));
  EXPECT_EQ(error, "A temporary extraction already exists at " +
                       (folder / "again" / ("assets.partial." + std::to_string(currentProcessId()))).string() +
                       ". Remove it by hand if nothing is using it.");
}

// The child of the tests below: an install of the image into the folder their environment names.
bool childInstall(const std::function<void(unsigned, const std::string&)>& progress = {}) {
  // In the parent the variables are empty, so this returns false and the test goes on. In a child
  // it installs and returns true whether the install worked or not. The outcome goes into the
  // CHILD-END line.
  if (environmentValue(kChildImage).empty()) return false;
  std::string error;
  const bool ok =
      installAssets(pathFromText(environmentValue(kChildImage)), pathFromText(environmentValue(kChildFolder)), error,
                    progress);
  // A child killed during the install never reaches this line. The tests use the line's absence to
  // tell that the kill struck.
  std::printf("\nCHILD-END %s %s\n", ok ? "installed" : "failed:", error.c_str());
  std::fflush(stdout);
  return true;
}

// Starts this test binary again, running only `test`, with the child's image and folder and the
// extra environment.
bool startChild(ChildProcess& child, const std::string& test, const std::filesystem::path& image,
                const std::filesystem::path& folder, const std::vector<std::pair<std::string, std::string>>& extra) {
  // The guard lives until this function returns, which is after the child has started with these
  // variables.
  EnvironmentGuard environment{{kChildImage, image.string()}, {kChildFolder, folder.string()}};
  for (const auto& [name, value] : extra) environment.set(name, value);
  ChildOptions options;
  options.program = runningExecutablePath();
  options.arguments = {"--gtest_filter=" + test};
  options.output = StreamMode::Capture;
  std::string error;
  // The start error is dropped; callers only assert on the boolean.
  return child.start(options, error);
}

// Returns everything read so far, with or without the marker. Callers check for the marker
// themselves.
std::string outputUntil(ChildProcess& child, const std::string& marker) {
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (output.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
         child.readOutput(output, std::chrono::milliseconds(500))) {
  }
  return output;
}

// Lists only regular files, relative to `folder` and sorted, so counts and comparisons ignore
// directories.
std::vector<std::string> filesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(pathText(entry.path().lexically_relative(folder)));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A kill at a chosen file of the extraction (as a power cut would) leaves that many files in the
// run's own extraction folder; the next install removes it, while a running install's stays.
TEST(SampleDiscInstall, KilledAtAChosenFileThenTheNextInstallRemovesTheLeftover) {
  if (childInstall()) return;

  TempFolder folder;
  const auto image = makeSampleDisc(folder / "disc.iso");
  const auto install = folder / "install";
  ChildProcess child;
  // The kill point names the third "file-written" event. The run therefore dies with three files
  // extracted, which is the count checked below.
  ASSERT_TRUE(startChild(child, "SampleDiscInstall.KilledAtAChosenFileThenTheNextInstallRemovesTheLeftover", image,
                         install, {{"CORVEL_LAUNCHER_TEST_KILL_AT", "extract:file-written#3"}}));
  KillOnExit killer{child};
  const std::string output = outputUntil(child, "CHILD-END");
  // 137 is 128 plus signal 9, the exit status reported for a process ended by SIGKILL.
  EXPECT_EQ(child.wait(), 137) << output;
  EXPECT_NE(output.find("kill point: extract:file-written\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("CHILD-END"), std::string::npos) << output;

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(install)) left.push_back(pathText(entry.path().filename()));
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(left[0].rfind("assets.partial.", 0), 0u);
  EXPECT_EQ(filesBelow(install / left[0]).size(), 3u);

  // The sleeping process is alive, so a partial folder named with its id stands for an install
  // still running. The next install must neither remove it nor mention it.
  const tovrik::testing::SleepingProcess sleeping;
  ASSERT_GT(sleeping.id(), 0);
  const auto running = install / ("assets.partial." + std::to_string(sleeping.id()));
  std::filesystem::create_directories(running / "dataDir");
  std::string error;
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(installAssets(image, install, error, {})) << error;
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("install: removed the unfinished install folder " + quotedPath(install / left[0]) +
                     " left by an install that was stopped\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(quotedPath(running)), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(install / left[0]));
  EXPECT_TRUE(std::filesystem::is_directory(running / "dataDir"));
  EXPECT_TRUE(hasGameData(install));
}

// A kill while a file is being written and, a few pieces behind, read back on another thread
// leaves only the run's own extraction folder, whichever piece it strikes; the next install
// removes it. The sample disc's movie comes last, after sixteen files of one piece each.
TEST(SampleDiscInstall, KilledWhileAFileIsWrittenAndReadBack) {
  if (childInstall()) return;

  TempFolder folder;
  // The movie is the last file extracted. With sixteen one-piece files before it, piece #3 falls
  // before the movie starts, so 0 bytes. Piece #25 is the movie's ninth piece, and 25 − 16 = 9
  // gives the 9 × 1048576 bytes expected, one MiB per piece.
  const auto image = makeSampleDisc(folder / "disc.iso", {"--file-size", "12000000"});
  struct Case {
    const char* killAt;
    std::uint64_t movieBytes;  // how much of the movie is written when the run dies; 0: not begun
  };
  const Case cases[] = {{"extract:piece-written#3", 0}, {"extract:piece-written#25", 9 * 1048576}};
  for (const Case& test : cases) {
    // Each case gets its own install folder, so one case's leftover cannot be taken for the
    // other's.
    const auto install = folder / (std::string("install") + test.killAt);
    ChildProcess child;
    ASSERT_TRUE(startChild(child, "SampleDiscInstall.KilledWhileAFileIsWrittenAndReadBack", image, install,
                           {{"CORVEL_LAUNCHER_TEST_KILL_AT", test.killAt}}));
    KillOnExit killer{child};
    const std::string output = outputUntil(child, "CHILD-END");
    EXPECT_EQ(child.wait(), 137) << output;
    EXPECT_NE(output.find("kill point: extract:piece-written\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("CHILD-END"), std::string::npos) << output;

    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(install)) left.push_back(pathText(entry.path().filename()));
    ASSERT_EQ(left.size(), 1u) << test.killAt;
    ASSERT_EQ(left[0].rfind("assets.partial.", 0), 0u) << test.killAt;
    const auto movie = install / left[0] / "dataDir" / "movie" / "demo.thp";
    std::error_code missing;
    // A missing movie counts as 0 bytes. This is the "not begun" case.
    const std::uint64_t movieBytes = std::filesystem::exists(movie) ? std::filesystem::file_size(movie, missing) : 0;
    EXPECT_EQ(movieBytes, test.movieBytes) << test.killAt;

    std::string error;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(installAssets(image, install, error, {})) << error;
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("install: removed the unfinished install folder " + quotedPath(install / left[0])),
              std::string::npos)
        << out;
    // After cleanup the reinstall must produce the full 12000000-byte movie.
    EXPECT_EQ(std::filesystem::file_size(install / "assets" / "dataDir" / "movie" / "demo.thp"), 12000000u);
  }
}

// Ctrl-C in the middle of an install: the run removes its extraction folder before the signal
// ends it, so nothing at all is left.
TEST(SampleDiscInstall, CtrlCRemovesTheExtractionBeforeTheRunEnds) {
  // The callback runs in the child. `announced` makes it print the child's id once, at the first
  // report of 50% or more. It then holds extraction for up to 600 × 100 ms (60 s) until an
  // interrupt is requested.
  if (childInstall([](unsigned percent, const std::string&) {
        static bool announced = false;
        if (percent < 50 || announced) return;
        announced = true;
        std::printf("\nCHILD-HALFWAY %ld\n", currentProcessId());
        std::fflush(stdout);
        // Extraction waits here until the signal has been seen (or the test gives up).
        for (int i = 0; i < 600 && !interruptRequested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }))
    return;

  TempFolder folder;
  const auto image = makeSampleDisc(folder / "disc.iso", {"--file-size", "3000000"});
  const auto install = folder / "install";
  ChildProcess child;
  ASSERT_TRUE(
      startChild(child, "SampleDiscInstall.CtrlCRemovesTheExtractionBeforeTheRunEnds", image, install, {}));
  KillOnExit killer{child};
  std::string output = outputUntil(child, "CHILD-HALFWAY");
  const std::size_t at = output.find("CHILD-HALFWAY ");
  ASSERT_NE(at, std::string::npos) << output;
  // "CHILD-HALFWAY " is 14 characters long, so the id starts right after it. stol stops at the
  // following newline.
  const long id = std::stol(output.substr(at + 14));
  const auto partial = install / ("assets.partial." + std::to_string(id));
  EXPECT_TRUE(std::filesystem::is_directory(partial / "dataDir"));
  // The interrupt goes to the id the child printed, while the child is waiting inside its progress
  // callback.
  ASSERT_TRUE(interruptProcess(id));
  // Output is drained until readOutput returns false, so the child's last lines are collected
  // before its exit code is checked.
  while (child.readOutput(output, std::chrono::milliseconds(500))) {
  }
  EXPECT_EQ(child.wait(), interruptedExitCode()) << output;
  // The run ended by the signal as soon as the install returned, before the child could print.
  EXPECT_EQ(output.find("CHILD-END"), std::string::npos) << output;
  // Both the partial folder and everything else must be gone. The install folder stays but is
  // empty.
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_TRUE(std::filesystem::is_empty(install));
}

}  // namespace
}  // namespace tovrik::launcher
