#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/replace_file.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// Set in the copy of this test binary that the flush test runs under strace: the file to replace.
constexpr const char* kChildTarget = "VANTREL_TEST_REPLACE_TARGET";

fs::path programOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && fs::exists(fs::path(folder) / name)) return fs::path(folder) / name;
  }
  return {};
}

// Whether the system calls strace logged show, in this order: the ".part" file opened and flushed,
// renamed over the target, then the target's folder opened and flushed.
bool flushedInOrder(const std::string& log, const fs::path& target, std::string& missing) {
  const std::string part = target.string() + ".part";
  const std::string folder = target.parent_path().string();
  const std::regex opened(R"re(openat\(AT_FDCWD, "([^"]*)", ([^)]*)\) = (\d+))re");
  const std::regex flushed(R"re(fsync\((\d+)\) += 0)re");
  const std::regex renamed(R"re(rename(?:at2?)?\([^"]*"([^"]*)", [^"]*"([^"]*)")re");
  enum Step { OpenPart, FlushPart, Rename, OpenFolder, FlushFolder, Done } step = OpenPart;
  std::string descriptor;
  std::istringstream lines(log);
  std::string line;
  std::smatch match;
  while (step != Done && std::getline(lines, line)) {
    if (std::regex_search(line, match, opened)) {
      if (step == OpenPart && match[1] == part) step = FlushPart, descriptor = match[3];
      if (step == OpenFolder && match[1] == folder && match[2].str().find("O_DIRECTORY") != std::string::npos)
        step = FlushFolder, descriptor = match[3];
    } else if (std::regex_search(line, match, flushed) && match[1] == descriptor) {
      if (step == FlushPart) step = Rename;
      else if (step == FlushFolder) step = Done;
    } else if (std::regex_search(line, match, renamed) && step == Rename && match[1] == part &&
               match[2] == target.string()) {
      step = OpenFolder;
    }
  }
  const char* names[] = {"the .part file opened", "the .part file flushed", "the rename",
                         "the folder opened", "the folder flushed", ""};
  missing = names[step];
  return step == Done;
}

TEST(ReplaceFileWhole, ReplacesTheFileAndLeavesNoPartBehind) {
  TempFolder folder;
  writeFile(folder / "a.conf", "old");
  ASSERT_TRUE(replaceFileWhole(folder / "a.conf", std::string("new\0bytes", 9)));
  EXPECT_EQ(readFile(folder / "a.conf"), std::string("new\0bytes", 9));
  EXPECT_FALSE(fs::exists(folder / "a.conf.part"));
}

TEST(ReplaceFileWhole, FailuresKeepTheTargetAndNameTheFileThatCouldNotBeWritten) {
  TempFolder folder;
  fs::path failed;

  // No folder to write into.
  EXPECT_FALSE(replaceFileWhole(folder / "missing" / "a.conf", "x", &failed));
  EXPECT_EQ(failed, folder / "missing" / "a.conf.part");

  // Something else already holds the temporary name: it is not ours to remove.
  writeFile(folder / "b.conf", "old");
  fs::create_directories(folder / "b.conf.part" / "inside");
  EXPECT_FALSE(replaceFileWhole(folder / "b.conf", "new", &failed));
  EXPECT_EQ(failed, folder / "b.conf.part");
  EXPECT_EQ(readFile(folder / "b.conf"), "old");
  EXPECT_TRUE(fs::is_directory(folder / "b.conf.part" / "inside"));

  // The rename cannot replace a folder that holds files.
  fs::create_directories(folder / "c.conf" / "inside");
  EXPECT_FALSE(replaceFileWhole(folder / "c.conf", "new", &failed));
  EXPECT_EQ(failed, folder / "c.conf");
  EXPECT_TRUE(fs::is_directory(folder / "c.conf" / "inside"));
  EXPECT_FALSE(fs::exists(folder / "c.conf.part"));
}

// A power cut must find the old file or the new one: the bytes reach the disk before the rename,
// and the rename before the replacement counts as done. Seen from outside, in the system calls.
TEST(ReplaceFileWhole, FlushesTheBytesBeforeTheRenameAndTheFolderAfterItPosix) {
  if (const char* target = std::getenv(kChildTarget)) {
    ASSERT_TRUE(replaceFileWhole(target, "new bytes"));
    return;
  }
  const fs::path strace = programOnPath("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  TempFolder folder;
  writeFile(folder / "a.conf", "old");
  testing::RunRequest request;
  request.program = strace;
  request.arguments = {"-f", "-qq", "-e", "trace=openat,fsync,rename,renameat,renameat2", "-o",
                       (folder / "calls.log").string(), fs::read_symlink("/proc/self/exe").string(),
                       "--gtest_filter=ReplaceFileWhole.FlushesTheBytesBeforeTheRenameAndTheFolderAfterItPosix"};
  request.environment[kChildTarget] = (folder / "a.conf").string();
  // A sanitizer build's leak check cannot run under a tracer; this run is about system calls only.
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  request.environment["ASAN_OPTIONS"] = std::string(sanitizerOptions ? sanitizerOptions : "") + ":detect_leaks=0";
  const testing::RunResult result = testing::runProgram(request);
  if (result.exitCode != 0 && result.err.find("ptrace") != std::string::npos)
    GTEST_SKIP() << "this machine forbids tracing: " << result.err;
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(readFile(folder / "a.conf"), "new bytes");
  std::string missing;
  EXPECT_TRUE(flushedInOrder(readFile(folder / "calls.log"), folder / "a.conf", missing))
      << "missing: " << missing << "\n" << readFile(folder / "calls.log");
}

}  // namespace
}  // namespace tovrik::launcher
