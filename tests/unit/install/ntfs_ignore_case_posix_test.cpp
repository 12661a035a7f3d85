// The install on a file system that folds letter case as Windows does: a small NTFS image
// mounted by lowntfs-3g with ignore_case (Debian's ntfs-3g package), where "É.txt" and "é.txt"
// are one file. Mounting needs root and /dev/fuse; where this machine allows neither, the test
// says why and skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "install/install_assets.h"
#include "platform/process.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "unit/install/disc_builder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using tovrik::testing::buildDisc;
using tovrik::testing::DiscNode;
using tovrik::testing::gameTree;
using tovrik::testing::readFile;
using tovrik::testing::RunResult;
using tovrik::testing::runProgram;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// A program of the system's administration folders, which PATH may not name.
fs::path systemProgram(const std::string& name) {
  const fs::path found = findProgram(name);
  if (!found.empty()) return found;
  for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
    if (fs::exists(fs::path(folder) / name)) return fs::path(folder) / name;
  }
  return {};
}

RunResult runSystemProgram(const fs::path& program, const std::vector<std::string>& arguments) {
  tovrik::testing::RunRequest request;
  request.program = program;
  request.arguments = arguments;
  request.timeoutSeconds = 60;
  return runProgram(request);
}

// An 8 MiB NTFS image formatted and mounted with ignore_case for as long as the object lives.
class FoldingNtfsMount {
 public:
  explicit FoldingNtfsMount(const fs::path& scratch) : image_(scratch / "ntfs.img"), folder_(scratch / "ntfs") {
    whyNot_ = mount();
    mounted_ = whyNot_.empty();
  }
  ~FoldingNtfsMount() {
    if (mounted_) runSystemProgram(systemProgram("umount"), {folder_.string()});
  }
  FoldingNtfsMount(const FoldingNtfsMount&) = delete;
  FoldingNtfsMount& operator=(const FoldingNtfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& whyNot() const { return whyNot_; }
  const fs::path& folder() const { return folder_; }

 private:
  // The empty text once mounted, else why it could not be.
  std::string mount() {
    if (::geteuid() != 0) return "mounting a file system needs root";
    if (!fs::exists("/dev/fuse")) return "this machine has no /dev/fuse";
    const fs::path mkntfs = systemProgram("mkntfs");
    const fs::path lowntfs = systemProgram("lowntfs-3g");
    if (mkntfs.empty() || lowntfs.empty()) return "mkntfs and lowntfs-3g are missing (Debian package ntfs-3g)";
    writeFile(image_, "");
    fs::resize_file(image_, 8 * 1024 * 1024);
    fs::create_directories(folder_);
    const RunResult formatted = runSystemProgram(mkntfs, {"-F", "-q", "-Q", image_.string()});
    if (formatted.exitCode != 0) return "mkntfs failed: " + formatted.err;
    const RunResult mounted = runSystemProgram(lowntfs, {"-o", "ignore_case", image_.string(), folder_.string()});
    if (mounted.exitCode != 0) return "lowntfs-3g could not mount the image: " + mounted.err;
    return {};
  }

  fs::path image_;
  fs::path folder_;
  bool mounted_ = false;
  std::string whyNot_;
};

TEST(InstallOnFoldingNtfs, NamesInTwoLetterCasesAreRefusedWithNothingInstalled) {
  TempFolder scratch;
  const FoldingNtfsMount ntfs(scratch.path());
  if (!ntfs.mounted()) GTEST_SKIP() << ntfs.whyNot();
  // The mount takes names in two cases for one: what the install must not write twice.
  writeFile(ntfs.folder() / "Probe-É-Я", "probe");
  ASSERT_EQ(readFile(ntfs.folder() / "probe-é-я"), "probe");
  fs::remove(ntfs.folder() / "Probe-É-Я");

  struct Case {
    const char* what;
    std::vector<DiscNode> extra;
    std::string error;  // empty: installed
  };
  const Case cases[] = {
      {"Latin", {{2, "É.txt", false, "first"}, {2, "é.txt", false, "second"}},
       "Extraction failed: The disc's file table names dataDir/é.txt twice in one folder."},
      {"Cyrillic", {{2, "Я.txt", false, "first"}, {2, "я.txt", false, "second"}},
       "Extraction failed: The disc's file table names dataDir/я.txt twice in one folder."},
      {"ASCII", {{2, "Opening.bnr", false, "first"}, {2, "opening.bnr", false, "second"}},
       "Extraction failed: The disc's file table names dataDir/opening.bnr twice in one folder."},
      {"distinct names", {{2, "É.txt", false, "first"}, {2, "Я.txt", false, "second"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(scratch / "disc.iso", buildDisc(gameTree(c.extra)));
    const fs::path installFolder = ntfs.folder() / c.what;
    std::string error;
    ::testing::internal::CaptureStdout();
    const bool installed = installAssets(scratch / "disc.iso", installFolder, error, {});
    ::testing::internal::GetCapturedStdout();
    if (c.error.empty()) {
      ASSERT_TRUE(installed) << error;
      EXPECT_EQ(readFile(installFolder / "assets" / "dataDir" / c.extra[0].name), c.extra[0].data);
      EXPECT_EQ(readFile(installFolder / "assets" / "dataDir" / c.extra[1].name), c.extra[1].data);
      continue;
    }
    EXPECT_FALSE(installed);
    EXPECT_EQ(error, c.error);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(installFolder)) left.push_back(pathText(entry.path()));
    EXPECT_EQ(left, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tovrik::launcher
