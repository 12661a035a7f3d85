/*
 * Tests how a package is installed over a folder, how the installed variant is read from its
 * markers, what the finishing report says and what clean-up leaves behind. snapshot turns a folder
 * into a sorted list of names and contents, so "nothing changed" is one comparison. makePackage
 * and makeGameData build the package and game data that most tests start from. FileHolder runs
 * this same test program again, filtered to the current test, with variables that make
 * holdFileWhenAsked keep a file open in that child. So every test that uses a holder must call
 * holdFileWhenAsked before anything else.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "install/install_layout.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/self.h"
#include "support/environment_guard.h"
#include "support/file_size_limit.h"
#include "support/named_pipe.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// Every file below the folder with its content, for "nothing changed" checks.
std::vector<std::string> snapshot(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Slashes on every system, so that one list of names fits both.
    std::string name = pathText(std::filesystem::relative(entry.path(), folder));
    std::replace(name.begin(), name.end(), '\\', '/');
    // Folders end in a slash and carry no content, and files read name=content, for example
    // "assets/.tovrik-build=corvel\n". A changed byte, an added empty folder or a file that became
    // a folder each changes the list.
    files.push_back(entry.is_directory() ? name + "/" : name + "=" + readFile(entry.path()));
  }
  // Directory iteration order is unspecified, so only a sorted list lets two snapshots of the same
  // tree compare equal.
  std::sort(files.begin(), files.end());
  return files;
}

// The contents carry the version, so tests can tell which version ended up in the executable and
// which in its .old.
void makePackage(const std::filesystem::path& package, const std::string& version) {
  writeFile(package / "corvel.exe", "game " + version);
  writeFile(package / "corvel-launcher.exe", "launcher " + version);
  // Makes the game executable in the package, so the copy test can check that the installed copy
  // keeps owner_exec.
  std::filesystem::permissions(package / "corvel.exe", std::filesystem::perms::owner_all);
}

// An empty build writes no .tovrik-build, which leaves the German textures to decide the variant.
void makeGameData(const std::filesystem::path& install, const std::string& build) {
  writeFile(install / "assets" / ".tovrik-assets", "GTVE01 revision=1\n");
  if (!build.empty()) writeFile(install / "assets" / ".tovrik-build", build);
  writeFile(install / "assets" / "dataDir" / "parms" / "gamePrms.bin", "PRMS");
}

// A file another process holds open, as a running game holds its libraries: the running test's
// own program, started again for this test alone with kHoldVariable naming the file, which it
// opens and keeps for kHoldMillisecondsVariable (60 s unless given) or until it is ended.
constexpr const char* kHoldVariable = "VANTREL_TEST_HOLD_FILE";
// Read back with std::stoi, so it must hold a whole number of milliseconds.
constexpr const char* kHoldMillisecondsVariable = "VANTREL_TEST_HOLD_MILLISECONDS";

// In such a child run: holds the file and never returns to the test; elsewhere false.
bool holdFileWhenAsked() {
  const std::string path = environmentValue(kHoldVariable);
  // Not a child run: the variable is unset or empty, and the test goes on as usual.
  if (path.empty()) return false;
  const std::string milliseconds = environmentValue(kHoldMillisecondsVariable);
  {
    // Opened inside the block, so the file stays open for the whole sleep.
    std::ifstream held(pathFromText(path), std::ios::binary);
    // FileHolder waits for "ready". The failure text lacks that word, so the parent then counts
    // the holder as not started.
    std::printf(held.is_open() ? "ready\n" : "could not open the file\n");
    // Output to a pipe is buffered, and without the flush the parent could wait out its read
    // timeout before it sees "ready".
    std::fflush(stdout);
    // An empty variable means the default of 60000 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds.empty() ? 60000 : std::stoi(milliseconds)));
  }
  // Ends the child with status 0 at once, with no destructors and no gtest reporting, so the rest
  // of the test never runs in the child.
  std::_Exit(0);
}

// Keeps a file open in a child process from construction until destruction. It is declared after
// the test's TempFolder, so it is destroyed first and the child lets go of the file before the
// folder is removed.
class FileHolder {
 public:
  explicit FileHolder(const std::filesystem::path& path,
                      std::chrono::milliseconds holdFor = std::chrono::milliseconds(60000)) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The variables are set while the child starts, and the child reads them through
    // holdFileWhenAsked.
    tovrik::testing::EnvironmentGuard asked{{kHoldVariable, pathText(path)},
                                            {kHoldMillisecondsVariable, std::to_string(holdFor.count())}};
    ChildOptions options;
    options.program = runningExecutablePath();
    // Only the running test runs in the child, and that test's first call to holdFileWhenAsked
    // holds the file.
    options.arguments = {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
    options.output = StreamMode::Capture;
    std::string error;
    // If the start fails, started_ stays false and the loop below is skipped; the error text is
    // not looked at.
    started_ = child_.start(options, error);
    std::string output;
    // Reads for up to 5 s each time until "ready" appears in the output or a read fails, for
    // example when the child ended without printing it.
    while (started_ && output.find("ready") == std::string::npos &&
           child_.readOutput(output, std::chrono::milliseconds(5000))) {
    }
    // Started only once "ready" was seen, so a child that could not open the file counts as not
    // started.
    started_ = started_ && output.find("ready") != std::string::npos;
  }
  ~FileHolder() {
    // Killed before the wait, since the child would otherwise sleep for the whole hold time.
    child_.kill();
    child_.wait();
  }
  bool started() const { return started_; }

 private:
  ChildProcess child_;
  bool started_ = false;
};

// Only a regular file named assets/.tovrik-assets counts as game data: without it the data file
// alone is not enough, and a folder under that name is not either.
TEST(InstallLayout, HasGameData) {
  TempFolder folder;
  EXPECT_FALSE(hasGameData(folder.path()));
  makeGameData(folder.path(), "corvel\n");
  EXPECT_TRUE(hasGameData(folder.path()));
  std::filesystem::remove(folder / "assets" / ".tovrik-assets");
  EXPECT_FALSE(hasGameData(folder.path()));
  std::filesystem::create_directory(folder / "assets" / ".tovrik-assets");  // a folder is not the marker
  EXPECT_FALSE(hasGameData(folder.path()));
}

TEST(InstallLayout, InstalledVariant) {
  struct Case {
    const char* build;  // nullptr: no .tovrik-build
    bool germanTextures;
    const char* variant;
  };
  // The first line of .tovrik-build is the variant, trimmed of spaces and the carriage return,
  // with a ".EXE" ending dropped in any case and the letter case of the rest kept. Without the
  // marker, a ger_tex folder gives "corvel-pal" and its absence "corvel". A marker that is present
  // but empty gives "corvel" even with the textures.
  const Case cases[] = {
      {"corvel-pal\n", false, "corvel-pal"}, {" Corvel-PAL.EXE \r\nsecond line\n", false, "Corvel-PAL"},
      {"corvel\n", true, "corvel"},          {nullptr, true, "corvel-pal"},
      {nullptr, false, "corvel"},            {"\n", true, "corvel"},
  };
  for (const Case& test : cases) {
    // A fresh folder for each case, so no marker or texture folder carries over to the next.
    TempFolder folder;
    writeFile(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin", "PRMS");
    if (test.build) writeFile(folder / "assets" / ".tovrik-build", test.build);
    if (test.germanTextures) std::filesystem::create_directories(folder / "assets" / "dataDir" / "screen" / "ger_tex");
    EXPECT_EQ(installedVariant(folder.path()), test.variant) << (test.build ? test.build : "none");
  }
  TempFolder file;
  // A file at the ger_tex name is not the texture folder, so the variant stays "corvel".
  writeFile(file / "assets" / "dataDir" / "screen" / "ger_tex", "a file, not the folder");
  EXPECT_EQ(installedVariant(file.path()), "corvel");
}

// The build marker is the launcher's own file: a link, a pipe or a device in its place is no
// marker (the German textures decide), read at once and never waited on.
TEST(InstallLayout, InstalledVariantReadsOnlyItsOwnMarkerPosix) {
  struct Stand {
    const char* what;
    std::function<void(const std::filesystem::path& marker)> make;
  };
  const Stand stands[] = {
      {"a link to a file saying corvel",
       [](const std::filesystem::path& marker) {
         writeFile(marker.parent_path() / "elsewhere.txt", "corvel\n");
         // The link points to a file whose text would give "corvel", yet the result must still
         // come from the textures.
         std::filesystem::create_symlink(marker.parent_path() / "elsewhere.txt", marker);
       }},
      {"a link to /dev/zero",
       [](const std::filesystem::path& marker) { std::filesystem::create_symlink("/dev/zero", marker); }},
      {"a named pipe", [](const std::filesystem::path& marker) { tovrik::testing::makeNamedPipe(marker); }},
  };
  for (const Stand& stand : stands) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "assets" / "dataDir" / "screen" / "ger_tex");
    const auto marker = folder / "assets" / ".tovrik-build";
    stand.make(marker);
    std::string variant;
    const bool ended =
        tovrik::testing::endsWithoutWaitingOn({marker}, [&] { variant = installedVariant(folder.path()); });
    EXPECT_TRUE(ended) << stand.what;
    // Every stand is ignored as a marker, so the German texture folder gives "corvel-pal".
    EXPECT_EQ(variant, "corvel-pal") << stand.what;
  }
}

TEST(InstallLayout, CopiesTheGameLauncherLibrariesFoldersAndDocuments) {
  TempFolder folder;
  const auto package = folder / "package";
  makePackage(package, "1");
  // Of these, the installed snapshot keeps the .dll files in either letter case, the vr and
  // LICENSES folders, the README files, EASTER-EGGS.md and LEGAL.md. notes.txt and tool.exe are
  // left out.
  for (const char* name : {"a.dll", "B.DLL", "vr/openvr/api.json", "LICENSES/SDL2.txt", "README.txt",
                           "README-VR.md", "EASTER-EGGS.md", "LEGAL.md", "notes.txt", "tool.exe"}) {
    writeFile(package / name, name);
  }
  // A folder whose name ends in .dll is no library and is not copied.
  std::filesystem::create_directory(package / "folder.dll");
  const auto install = folder / "new" / "install";
  // The game data already in the target folder must come through the install untouched.
  makeGameData(install, "corvel\n");

  std::string error;
  ASSERT_TRUE(installLauncherAndGame(package, install, error)) << error;
  EXPECT_EQ(snapshot(install), (std::vector<std::string>{
                                   "B.DLL=B.DLL", "EASTER-EGGS.md=EASTER-EGGS.md", "LEGAL.md=LEGAL.md",
                                   "LICENSES/", "LICENSES/SDL2.txt=LICENSES/SDL2.txt", "README-VR.md=README-VR.md",
                                   "README.txt=README.txt", "a.dll=a.dll", "assets/", "assets/.tovrik-assets=GTVE01 revision=1\n",
                                   "assets/.tovrik-build=corvel\n", "assets/dataDir/", "assets/dataDir/parms/",
                                   "assets/dataDir/parms/gamePrms.bin=PRMS", "corvel-launcher.exe=launcher 1",
                                   "corvel.exe=game 1", "vr/", "vr/openvr/", "vr/openvr/api.json=vr/openvr/api.json"}));
  // status follows links, so this checks the file that stands at the installed name.
  const auto permissions = std::filesystem::status(install / "corvel.exe").permissions();
  EXPECT_NE(permissions & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

TEST(InstallLayout, SameFolderChangesNothingEvenWhileInUse) {
  // In the child run started by the holder, this holds x.dll and never returns.
  holdFileWhenAsked();
  TempFolder folder;
  makePackage(folder.path(), "1");
  writeFile(folder / "x.dll", "lib");
  FileHolder holder(folder / "x.dll");
  ASSERT_TRUE(holder.started());
  const auto before = snapshot(folder.path());
  std::string error;
  // The target is the package folder itself, spelled with a trailing "./", so the install must
  // recognise the same folder by more than its text. The test expects success with nothing
  // changed, even though x.dll is held.
  EXPECT_TRUE(installLauncherAndGame(folder.path(), folder / "." / "", error)) << error;
  EXPECT_EQ(snapshot(folder.path()), before);
}

TEST(InstallLayout, EuropeanDataGetsTheEuropeanBuildAsCorvelExe) {
  TempFolder folder;
  makePackage(folder / "package", "usa");
  // No build marker, and with ger_tex below the installed variant is "corvel-pal".
  makeGameData(folder / "install", "");
  std::filesystem::create_directories(folder / "install" / "assets" / "dataDir" / "screen" / "ger_tex");

  std::string error;
  EXPECT_FALSE(installLauncherAndGame(folder / "package", folder / "install", error));
  // The refusal comes before anything is copied, as the next line checks.
  EXPECT_EQ(error, "This is the European disc. This Project Vantrel package (0.3.0) only has the game for Tovrik USA "
                   "Rev. 1, so it cannot install this disc (it needs corvel-pal.exe).");
  EXPECT_FALSE(std::filesystem::exists(folder / "install" / "corvel.exe"));

  writeFile(folder / "package" / "corvel-pal.exe", "game pal");
  ASSERT_TRUE(installLauncherAndGame(folder / "package", folder / "install", error)) << error;
  // The package's corvel-pal.exe is installed under the name corvel.exe, and not under its own
  // name.
  EXPECT_EQ(readFile(folder / "install" / "corvel.exe"), "game pal");
  EXPECT_FALSE(std::filesystem::exists(folder / "install" / "corvel-pal.exe"));
}

TEST(InstallLayout, MissingLauncherInThePackage) {
  TempFolder folder;
  makePackage(folder / "package", "1");
  std::filesystem::remove(folder / "package" / "corvel-launcher.exe");
  std::string error;
  EXPECT_FALSE(installLauncherAndGame(folder / "package", folder / "install", error));
  // The path in the message is the native string of the full path of the missing file.
  EXPECT_EQ(error, "The package is incomplete: missing " + (folder / "package" / "corvel-launcher.exe").string() + ".");
}

TEST(InstallLayout, PreviousExecutablesRotateThroughOld) {
  TempFolder folder;
  std::string error;
  // Three installs into one folder.
  for (const char* version : {"1", "2", "3"}) {
    makePackage(folder / "package", version);
    ASSERT_TRUE(installLauncherAndGame(folder / "package", folder / "install", error)) << error;
  }
  EXPECT_EQ(readFile(folder / "install" / "corvel.exe"), "game 3");
  // Only one previous version is kept: after version 3, the .old holds version 2, and version 1 is
  // gone.
  EXPECT_EQ(readFile(folder / "install" / "corvel.exe.old"), "game 2");
  EXPECT_EQ(readFile(folder / "install" / "corvel-launcher.exe"), "launcher 3");
  EXPECT_EQ(readFile(folder / "install" / "corvel-launcher.exe.old"), "launcher 2");
}

// An installation of version 1 in folder/install and a package of version 2 in folder/package,
// each with its own SDL2.dll.
void makeLibraryUpdate(const std::filesystem::path& folder) {
  makePackage(folder / "package", "2");
  writeFile(folder / "package" / "SDL2.dll", "new library");
  // An earlier install of the folder, so the library update is an update over an installation.
  makePackage(folder / "install", "1");
  writeFile(folder / "install" / "SDL2.dll", "old library");
}

TEST(InstallLayout, LibraryInUseStopsBeforeAnyChange) {
  holdFileWhenAsked();
  TempFolder folder;
  makeLibraryUpdate(folder.path());
  // The default 60 s hold outlasts any wait of the install, so it must give up.
  FileHolder holder(folder / "install" / "SDL2.dll");
  ASSERT_TRUE(holder.started());

  // Taken while the holder runs, so the snapshot includes SDL2.dll as it stands before the
  // attempt.
  const auto before = snapshot(folder / "install");
  std::string error;
  // One file in use refuses the whole install, and the next line expects a message that says
  // nothing was changed.
  EXPECT_FALSE(installLauncherAndGame(folder / "package", folder / "install", error));
  EXPECT_EQ(error, "Project Vantrel is running from " + (folder / "install").string() +
                       " (SDL2.dll is in use). Close the game, then try again: nothing was changed.");
  EXPECT_EQ(snapshot(folder / "install"), before);
}

// A game that has just been closed may hold its files a moment longer: the install waits for it.
TEST(InstallLayout, AFileLetGoWithinAMomentDoesNotStopTheInstall) {
  holdFileWhenAsked();
  TempFolder folder;
  makeLibraryUpdate(folder.path());
  // Held for one second after "ready", so the install has to wait or retry for at least that long
  // to succeed.
  FileHolder holder(folder / "install" / "SDL2.dll", std::chrono::milliseconds(1000));
  ASSERT_TRUE(holder.started());
  std::string error;
  EXPECT_TRUE(installLauncherAndGame(folder / "package", folder / "install", error)) << error;
  EXPECT_EQ(readFile(folder / "install" / "SDL2.dll"), "new library");
}

TEST(InstallLayout, LibrariesThePackageNoLongerShipsLeaveAnInstall) {
  TempFolder folder;
  makePackage(folder / "package", "2");
  for (const char* target : {"install", "fresh"}) {
    writeFile(folder / target / "SDL2.dll", "old");
    writeFile(folder / target / "libwinpthread-1.dll", "old");
    writeFile(folder / target / "other.dll", "old");
  }
  // A corvel.exe marks this folder as an installation, and "fresh" has none.
  writeFile(folder / "install" / "corvel.exe", "game 1");  // an installation
  std::string error;
  ASSERT_TRUE(installLauncherAndGame(folder / "package", folder / "install", error)) << error;
  ASSERT_TRUE(installLauncherAndGame(folder / "package", folder / "fresh", error)) << error;
  // The package does not ship these two libraries, so they are removed from the installation.
  // other.dll stays, since it is not one of the names removed.
  EXPECT_FALSE(std::filesystem::exists(folder / "install" / "SDL2.dll"));
  EXPECT_FALSE(std::filesystem::exists(folder / "install" / "libwinpthread-1.dll"));
  EXPECT_TRUE(std::filesystem::exists(folder / "install" / "other.dll"));
  // A folder that was no installation before keeps what it had.
  EXPECT_TRUE(std::filesystem::exists(folder / "fresh" / "SDL2.dll"));
  EXPECT_TRUE(std::filesystem::exists(folder / "fresh" / "libwinpthread-1.dll"));
}

// A second finishing step over an installation says what it replaced, what it added and which
// library of an older package it removed.
TEST(InstallLayout, TheReportNamesWhatWasReplacedAddedAndRemoved) {
  TempFolder folder;
  makePackage(folder / "package", "2");
  writeFile(folder / "package" / "LEGAL.md", "legal");
  writeFile(folder / "install" / "corvel.exe", "game 1");
  writeFile(folder / "install" / "SDL2.dll", "old");
  std::string error;
  // installLauncherAndGame fills the report when one is passed; the earlier calls pass none.
  FinishReport report;
  ASSERT_TRUE(installLauncherAndGame(folder / "package", folder / "install", error, &report)) << error;
  // Only corvel.exe was in the folder before, so it alone counts as replaced.
  EXPECT_EQ(report.replaced, std::vector<std::string>{"corvel.exe"});
  EXPECT_EQ(report.added, (std::vector<std::string>{"corvel-launcher.exe", "LEGAL.md"}));
  // A library of an older package that the install removed counts as removed.
  EXPECT_EQ(report.removed, std::vector<std::string>{"SDL2.dll"});
  // Non-empty parts are joined with "; ", and names within a part with ", " and a final " and ".
  EXPECT_EQ(describeFinish(report), "Replaced corvel.exe; added corvel-launcher.exe and LEGAL.md; removed SDL2.dll.");

  ASSERT_TRUE(installLauncherAndGame(folder / "package", folder / "install", error, &report)) << error;
  // A second run over the same package replaces all three files and adds or removes nothing, so
  // only one part is left.
  EXPECT_EQ(describeFinish(report), "Replaced corvel.exe, corvel-launcher.exe and LEGAL.md.");
  // An empty report has its own sentence.
  EXPECT_EQ(describeFinish(FinishReport{}), "Nothing needed to be copied.");
}

// A full disk while one of the files is written: the system refuses the write part-way, as a full
// disk does (here through the process's file size limit, which only that file passes). A link to
// the full device left at the file's temporary name is removed, never written through.
TEST(InstallLayout, AFullDiskChangesNoExecutableAndTryingAgainKeepsTheWholePreviousPosix) {
  // Skipped where the system has no /dev/full device.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  struct Case {
    const char* failing;  // the file whose write fails
    const char* message;
  } cases[] = {
      {"corvel.exe", "Could not install corvel.exe: File too large"},
      {"corvel-launcher.exe", "Could not install corvel-launcher.exe: File too large"},
      {"SDL2.dll", "Could not copy SDL2.dll: File too large"},
  };
  // The process's file size limit in bytes while the failing attempt runs.
  constexpr std::uint64_t kLimit = 64;
  for (const Case& c : cases) {
    TempFolder folder;
    const auto package = folder / "package";
    const auto install = folder / "install";
    makeGameData(install, "corvel\n");
    std::string error;
    // Two installs first, so corvel.exe.old holds version 1 and rotating it on the failed attempt
    // would show.
    for (const char* version : {"1", "2"}) {
      makePackage(package, version);
      writeFile(package / "SDL2.dll", std::string("library ") + version);
      ASSERT_TRUE(installLauncherAndGame(package, install, error)) << error;
    }
    makePackage(package, "3");
    writeFile(package / "SDL2.dll", "library 3");
    // Only the failing file is larger than the limit.
    const std::string larger = readFile(package / c.failing) + std::string(2 * kLimit, '.');
    writeFile(package / c.failing, larger);
    // The bytes that a file should hold after the retry: the padded copy for the failing file, the
    // given text for the rest.
    const auto newBytes = [&](const char* name, const std::string& bytes) {
      return std::string(name) == c.failing ? larger : bytes;
    };
    // Taken before the link is made, so after the failed attempt the link must be gone as well for
    // the snapshots to match.
    const auto before = snapshot(install);
    const auto part = install / (std::string(c.failing) + ".part");
    // A link at the temporary name that the install writes the failing file to, which must be
    // removed and not written through.
    std::filesystem::create_symlink("/dev/full", part);

    {
      // Scoped to the failing attempt alone, so the retry below has room.
      const tovrik::testing::FileSizeLimit full(kLimit);
      EXPECT_FALSE(installLauncherAndGame(package, install, error)) << c.failing;
    }
    // Executables fail with "Could not install", and the library with "Could not copy", followed
    // by the system's reason.
    EXPECT_EQ(error, c.message);
    // symlink_status looks at the link itself, while exists on the path would follow it to
    // /dev/full.
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(part))) << c.failing;
    // The failure left every file as it was, including corvel.exe and its .old.
    EXPECT_EQ(snapshot(install), before) << c.failing;

    // Trying again with room on the disk: the previous version, whole, becomes the .old.
    ASSERT_TRUE(installLauncherAndGame(package, install, error)) << error;
    EXPECT_EQ(readFile(install / "corvel.exe"), newBytes("corvel.exe", "game 3"));
    // The .old is the whole version 2 and not a partly written version 3.
    EXPECT_EQ(readFile(install / "corvel.exe.old"), "game 2");
    EXPECT_EQ(readFile(install / "corvel-launcher.exe"), newBytes("corvel-launcher.exe", "launcher 3"));
    EXPECT_EQ(readFile(install / "corvel-launcher.exe.old"), "launcher 2");
    EXPECT_EQ(readFile(install / "SDL2.dll"), newBytes("SDL2.dll", "library 3"));
  }
}

TEST(InstallLayout, FoldersAndDocumentsAreReplacedFileByFile) {
  TempFolder folder;
  makePackage(folder / "package", "2");
  // The vr folder is replaced file by file, so files in it that the package lacks stay.
  writeFile(folder / "package" / "vr" / "actions.json", "new actions");
  writeFile(folder / "package" / "README.txt", "new readme");
  writeFile(folder / "install" / "vr" / "actions.json", "old actions");
  writeFile(folder / "install" / "vr" / "mine.json", "the user's own");
  writeFile(folder / "install" / "README.txt", "old readme");
  std::string error;
  ASSERT_TRUE(installLauncherAndGame(folder / "package", folder / "install", error)) << error;
  EXPECT_EQ(readFile(folder / "install" / "vr" / "actions.json"), "new actions");
  EXPECT_EQ(readFile(folder / "install" / "vr" / "mine.json"), "the user's own");
  EXPECT_EQ(readFile(folder / "install" / "README.txt"), "new readme");
  // The temporary .part copies were all renamed into place, and none is left.
  for (const char* leftover : {"vr/actions.json.part", "README.txt.part", "corvel.exe.part"}) {
    EXPECT_FALSE(std::filesystem::exists(folder / "install" / leftover)) << leftover;
  }
}

// A reader of the old file keeps reading the old bytes: the new file is renamed over it, never
// rewritten in place (only Linux lets a file that is open be renamed over).
TEST(InstallLayout, AFileBeingReadIsRenamedOverNotRewrittenPosix) {
  TempFolder folder;
  makePackage(folder / "package", "2");
  writeFile(folder / "package" / "vr" / "actions.json", "new actions");
  writeFile(folder / "install" / "vr" / "actions.json", "old actions");
  // Opened before the install, so this reader holds the old file.
  std::ifstream reading(folder / "install" / "vr" / "actions.json", std::ios::binary);
  std::string error;
  ASSERT_TRUE(installLauncherAndGame(folder / "package", folder / "install", error)) << error;
  EXPECT_EQ(readFile(folder / "install" / "vr" / "actions.json"), "new actions");
  std::string seen;
  std::getline(reading, seen);
  // The reader still gets the old bytes, so the old file was replaced by a rename and not
  // rewritten.
  EXPECT_EQ(seen, "old actions");
}

TEST(InstallLayout, CleanUpAfterFinishing) {
  // An .old is dropped when its executable is whole and restored when the executable is missing.
  // That case's leftover launcher .part goes too.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name and content before
    std::vector<std::string> after;                           // the snapshot after
  } cases[] = {
      {"whole executables lose their previous versions",
       {{"corvel.exe", "game 2"}, {"corvel.exe.old", "game 1"}, {"corvel-launcher.exe", "launcher 2"},
        {"corvel-launcher.exe.old", "launcher 1"}},
       {"corvel-launcher.exe=launcher 2", "corvel.exe=game 2"}},
      {"a missing executable gets its previous version back",
       {{"corvel.exe.old", "game 1"}, {"corvel-launcher.exe.old", "launcher 1"}, {"corvel-launcher.exe.part", "laun"}},
       {"corvel-launcher.exe=launcher 1", "corvel.exe=game 1"}},
      {"copies that never got their names go; other files stay",
       {{"corvel.exe", "game"}, {"corvel.exe.part", "ga"}, {"SDL2.DLL.part", "li"}, {"README-VR.md.part", "re"},
        {"launcher.conf.part", "another module's"}, {"notes.part", "the user's"}, {"keep.old", "the user's"}},
       {"corvel.exe=game", "keep.old=the user's", "launcher.conf.part=another module's", "notes.part=the user's"}},
  };
  // A fresh folder for each case, and the snapshot after must equal the list.
  for (const Case& c : cases) {
    TempFolder folder;
    for (const auto& [name, content] : c.files) writeFile(folder / name, content);
    cleanUpAfterFinishing(folder.path());
    EXPECT_EQ(snapshot(folder.path()), c.after) << c.what;
  }
}

}  // namespace
}  // namespace tovrik::launcher
