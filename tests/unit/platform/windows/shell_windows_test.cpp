// The Windows form of the shell services that a test can see without a person: known folders, the
// cache folder, the dialogs' filters, the environment children inherit.
#include <gtest/gtest.h>

#include <optional>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/windows/shell_rules.h"
#include "support/environment_guard.h"
#include "support/temp_folder.h"
#include "unit/platform/windows/test_child_windows.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using tovrik::testing::EnvironmentGuard;
using tovrik::testing::TempFolder;
using tovrik::testing::testChild;

// Puts an environment variable back as it was at the end of a test.
class RestoredVariable {
 public:
  explicit RestoredVariable(std::string name) : name_(std::move(name)), old_(environmentValue(name_.c_str())) {}
  ~RestoredVariable() { setEnvironment(name_, old_); }
  RestoredVariable(const RestoredVariable&) = delete;
  RestoredVariable& operator=(const RestoredVariable&) = delete;

 private:
  std::string name_;
  std::string old_;
};

TEST(WindowsShell, KnownFoldersAreTheUsersOwn) {
  for (const KnownFolder folder : {KnownFolder::Desktop, KnownFolder::Documents, KnownFolder::Downloads,
                                   KnownFolder::Programs, KnownFolder::LocalAppData}) {
    const fs::path path = knownFolder(folder);
    EXPECT_TRUE(path.is_absolute()) << static_cast<int>(folder) << ": " << pathText(path);
  }
  // The shell and the environment the system gives every process agree on Local AppData.
  const std::string localAppData = environmentValue("LOCALAPPDATA");
  ASSERT_FALSE(localAppData.empty());
  EXPECT_EQ(knownFolder(KnownFolder::LocalAppData), pathFromText(localAppData));
  EXPECT_EQ(defaultInstallFolder(), pathFromText(localAppData) / "TovrikVR");
  EXPECT_EQ(programsInstallFolder(), pathFromText(localAppData) / "Programs" / "Project Vantrel");
  EXPECT_EQ(knownFolder(KnownFolder::Programs).filename(), "Programs");
}

// A run given its own LOCALAPPDATA (a test's home, a portable set-up) installs there, as its cache
// folder already follows it; without an absolute value the shell answers.
TEST(WindowsShell, LocalAppDataFollowsTheVariableTheRunWasGiven) {
  const fs::path shells = knownFolder(KnownFolder::LocalAppData);
  TempFolder temp;
  {
    EnvironmentGuard given{{"LOCALAPPDATA", pathText(temp / "Jörg's data")}};
    EXPECT_EQ(knownFolder(KnownFolder::LocalAppData), temp / "Jörg's data");
    EXPECT_EQ(programsInstallFolder(), temp / "Jörg's data" / "Programs" / "Project Vantrel");
  }
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("relative")}) {
    EnvironmentGuard other{{"LOCALAPPDATA", value}};
    const fs::path answer = knownFolder(KnownFolder::LocalAppData);
    EXPECT_TRUE(answer.is_absolute()) << pathText(answer);
    EXPECT_NE(answer, fs::path("relative"));
  }
  EXPECT_EQ(knownFolder(KnownFolder::LocalAppData), shells);
}

TEST(WindowsShell, TheCacheFolderFollowsLocalAppDataElseTheTemporaryFolder) {
  TempFolder folder;
  RestoredVariable restore("LOCALAPPDATA");
  const fs::path local = folder / pathFromText("L\xC3\xB6kal");
  setEnvironment("LOCALAPPDATA", pathText(local));
  EXPECT_EQ(cacheFolder(), local / "TovrikVR" / "cache");
  EXPECT_TRUE(fs::is_directory(local / "TovrikVR" / "cache"));

  setEnvironment("LOCALAPPDATA", "");
  EXPECT_EQ(cacheFolder(), fs::temp_directory_path() / "TovrikVR cache");
}

TEST(WindowsShell, DialogFiltersJoinPatternsWithSemicolons) {
  struct Case {
    std::string patterns;
    std::string joined;
  };
  const Case cases[] = {
      {"*.zip corvel-launcher.exe", "*.zip;corvel-launcher.exe"},
      {"*.png", "*.png"},
      {" *.a  *.b ", "*.a;*.b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(windows::joinedPatterns(c.patterns), c.joined) << c.patterns;
  EXPECT_EQ(windows::dialogFilter({{"Project Vantrel download", "*.zip;corvel-launcher.exe"}, {"All files", "*.*"}}),
            std::string("Project Vantrel download\0*.zip;corvel-launcher.exe\0All files\0*.*\0\0", 66));
}

TEST(WindowsShell, ChildrenAndGetenvSeeWhatSetEnvironmentSets) {
  RestoredVariable restore("VANTREL_TEST_VARIABLE");
  const std::string value = "a b=c \xC3\xA4\xE6\x97\xA5";
  setEnvironment("VANTREL_TEST_VARIABLE", value);
  EXPECT_EQ(environmentValue("VANTREL_TEST_VARIABLE"), value);
  std::string output;
  std::string error;
  const ChildOptions options = testChild("environment", {"VANTREL_TEST_VARIABLE"});
  ASSERT_TRUE(runCaptured(options.program, options.arguments, {}, output, error)) << error;
  EXPECT_EQ(output, value);
}

TEST(WindowsShell, DialogsAreAlwaysThere) { EXPECT_TRUE(hasDialogs()); }

}  // namespace
}  // namespace tovrik::launcher
