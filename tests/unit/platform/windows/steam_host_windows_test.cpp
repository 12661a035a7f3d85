// The Windows form of the Steam host facts: Steam's folder from made-up registry values (written
// with the system's reg.exe under a key of the test's own), and the process list.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/text.h"
#include "platform/process.h"
#include "platform/self.h"
#include "platform/windows/steam_host_rules.h"
#include "support/temp_folder.h"
#include "unit/platform/windows/test_child_windows.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using tovrik::testing::TempFolder;
using tovrik::testing::testChild;
using windows::RegistryPlace;
using windows::RegistryRoot;

// A registry key of the test's own under HKEY_CURRENT_USER, removed at the end.
class TestRegistryKey {
 public:
  // The key's name carries the process id, so test programs running at the same time each write
  // their own key.
  TestRegistryKey() : key_("Software\\VantrelTest-" + std::to_string(currentProcessId())) {}
  // reg's /f deletes the key and all its values without asking; the result is not checked.
  ~TestRegistryKey() { reg({"delete", "HKCU\\" + key_, "/f"}); }
  TestRegistryKey(const TestRegistryKey&) = delete;
  TestRegistryKey& operator=(const TestRegistryKey&) = delete;

  const std::string& key() const { return key_; }

  // /f overwrites a value of the same name. The result tells whether reg.exe was found and ran
  // successfully.
  bool set(const std::string& value, const std::string& type, const std::string& data) const {
    return reg({"add", "HKCU\\" + key_, "/v", value, "/t", type, "/d", data, "/f"});
  }

 private:
  // Without reg on the search path nothing is started and the call returns false.
  static bool reg(const std::vector<std::string>& arguments) {
    const fs::path program = findProgram("reg");
    std::string output;
    std::string error;
    return !program.empty() && runCaptured(program, arguments, {}, output, error);
  }
  std::string key_;
};

TEST(WindowsSteamHost, SteamsFolderComesFromItsRegistryValuesWithBackslashes) {
  const TestRegistryKey registry;
  ASSERT_TRUE(registry.set("SteamPath", "REG_SZ", "c:/program files (x86)/St\xC3\xA9" "am"));
  ASSERT_TRUE(registry.set("InstallPath", "REG_SZ", "D:\\Steam"));
  ASSERT_TRUE(registry.set("Number", "REG_DWORD", "7"));
  ASSERT_TRUE(registry.set("Long", "REG_SZ", "C:\\" + std::string(600, 'x')));  // beyond 1040 bytes
  const auto place = [&](const char* value) { return RegistryPlace{RegistryRoot::CurrentUser, registry.key(), value}; };

  // The text comes back exactly as stored, forward slashes included; only
  // steamFolderCandidatesFrom turns them into backslashes.
  EXPECT_EQ(windows::readRegistryText(place("SteamPath")), "c:/program files (x86)/St\xC3\xA9" "am");
  EXPECT_EQ(windows::readRegistryText(place("Missing")), std::nullopt);
  // A DWORD value reads as nullopt, just as a missing value does, and so does the over-long string
  // below.
  EXPECT_EQ(windows::readRegistryText(place("Number")), std::nullopt);
  EXPECT_EQ(windows::readRegistryText(place("Long")), std::nullopt);
  // Candidates keep the order of the places and drop each one whose text cannot be read, so of
  // these five places only SteamPath and InstallPath remain.
  EXPECT_EQ(windows::steamFolderCandidatesFrom(
                {place("Missing"), place("SteamPath"), place("Number"), place("Long"), place("InstallPath")}),
            (std::vector<fs::path>{pathFromText("c:\\program files (x86)\\St\xC3\xA9" "am"), "D:\\Steam"}));
}

TEST(WindowsSteamHost, TheRegistryPlacesAreSteamsOwnInOrder) {
  const std::vector<RegistryPlace> places = windows::steamRegistryPlaces();
  // The current user's SteamPath comes first, then InstallPath in the 32-bit registry view under
  // WOW6432Node, then InstallPath in the native view.
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].root, RegistryRoot::CurrentUser);
  EXPECT_EQ(places[0].key + "|" + places[0].value, "Software\\Valve\\Steam|SteamPath");
  EXPECT_EQ(places[1].root, RegistryRoot::LocalMachine);
  EXPECT_EQ(places[1].key + "|" + places[1].value, "SOFTWARE\\WOW6432Node\\Valve\\Steam|InstallPath");
  EXPECT_EQ(places[2].root, RegistryRoot::LocalMachine);
  EXPECT_EQ(places[2].key + "|" + places[2].value, "SOFTWARE\\Valve\\Steam|InstallPath");
}

TEST(WindowsSteamHost, AProgramIsSeenRunningByItsFileNameInAnyLetterCase) {
  TempFolder folder;
  const std::string name = "Vantrel-Steam-" + std::to_string(currentProcessId()) + ".exe";
  const fs::path copy = folder / name;
  // The copy's name holds the process id, so the first check expects no process of that name to be
  // running yet.
  fs::copy_file(runningExecutablePath(), copy);
  EXPECT_FALSE(windows::processRuns(name));

  // The copy runs as a test child that sleeps 30 seconds, long enough to be seen in the process
  // list before it is killed.
  ChildOptions options = testChild("sleep", {"30000"}, copy);
  options.output = StreamMode::Discard;
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.start(options, error)) << error;
  // The name is looked up lowercased, so the match must ignore letter case.
  EXPECT_TRUE(windows::processRuns(asciiLower(name)));
  child.kill();
  // Waiting lets the child end completely before the last check expects it gone.
  child.wait();
  EXPECT_FALSE(windows::processRuns(name));
}

}  // namespace
}  // namespace tovrik::launcher
