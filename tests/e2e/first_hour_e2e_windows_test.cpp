// A new Windows player's first hour, from our own release zip, as one run under Wine: the zip that
// scripts/package-release.sh made from this build, unzipped into a folder with a blank, an
// apostrophe and a letter outside ASCII; its launcher started as Explorer starts it (no console),
// finding the disc on a drive letter and installing it with both shortcuts; a game played from the
// desktop shortcut; Add to Steam through Steam's own registry value; the update from the next
// version's zip, made the same way; Move to another drive, Steam's entry and the shortcuts
// following; and the unzipped launcher, started again, opening the moved installation.
//
// It runs only in the temporary Wine prefix of scripts/test-windows.sh (scripts/wine-session.sh),
// whose registry it may change: it sets Steam's registry value there, and puts it back after.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "platform/process.h"
#include "steam/binary_vdf.h"
#include "support/cache_folder.h"
#include "support/explorer_start_windows.h"
#include "support/hub_fixture.h"
#include "support/shell_link_windows.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;
using launcher::BinaryVdfList;
using launcher::BinaryVdfNode;
using launcher::pathText;
using launcher::quotedPath;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

std::string withoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// All a run said, for a failure message.
std::string said(const RunResult& run) {
  return "exit code " + std::to_string(run.exitCode) + (run.timedOut ? " (timed out)" : "") +
         "\n--- standard output:\n" + run.out + "--- standard error:\n" + run.err + "---";
}

std::string said(const ExplorerStart& start) {
  return "explorer-standin saw \"" + start.seen + "\"\nthe program: " + said(start.program) +
         "\nexplorer-standin: " + said(start.standIn);
}

// Why this run's Wine prefix is not a temporary one of scripts/wine-session.sh, or the empty text.
std::string notATemporaryWinePrefix() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr)
    return "this is Windows, not Wine: the test changes Steam's registry value, which only the temporary Wine prefix "
           "of scripts/test-windows.sh may have changed";
  const std::string prefix = environmentVariable("WINEPREFIX").value_or("");
  if (prefix.find("/vantrel-wine-") == std::string::npos)
    return "WINEPREFIX (\"" + prefix + "\") is no temporary prefix of scripts/wine-session.sh, whose registry the "
           "test may change";
  return {};
}

// Steam's own registry value naming its folder (HKCU\Software\Valve\Steam, SteamPath), set for
// the test; the value it had, or its absence and the keys made for it, come back at the end.
class SteamPathValue {
 public:
  SteamPathValue() {
    valveExisted_ = keyExists(kValve);
    steamExisted_ = keyExists(kSteam);
    DWORD size = 0;
    if (steamExisted_ && ::RegGetValueW(HKEY_CURRENT_USER, kSteam, kValue, RRF_RT_ANY, &type_, nullptr, &size) ==
                             ERROR_SUCCESS) {
      before_.emplace(size, '\0');
      if (::RegGetValueW(HKEY_CURRENT_USER, kSteam, kValue, RRF_RT_ANY, &type_, before_->data(), &size) != ERROR_SUCCESS)
        before_.reset();
      else
        before_->resize(size);
    }
  }
  ~SteamPathValue() {
    if (before_) {
      ::RegSetKeyValueW(HKEY_CURRENT_USER, kSteam, kValue, type_, before_->data(), static_cast<DWORD>(before_->size()));
      return;
    }
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kSteam, kValue);
    if (!steamExisted_) ::RegDeleteKeyW(HKEY_CURRENT_USER, kSteam);
    if (!valveExisted_) ::RegDeleteKeyW(HKEY_CURRENT_USER, kValve);
  }
  SteamPathValue(const SteamPathValue&) = delete;
  SteamPathValue& operator=(const SteamPathValue&) = delete;

  // Names the folder as Steam writes it: with forward slashes. Returns the system's error code.
  LSTATUS set(const fs::path& folder) const {
    std::wstring text = folder.wstring();
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return ::RegSetKeyValueW(HKEY_CURRENT_USER, kSteam, kValue, REG_SZ, text.c_str(),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }

 private:
  static constexpr const wchar_t* kValve = L"Software\\Valve";
  static constexpr const wchar_t* kSteam = L"Software\\Valve\\Steam";
  static constexpr const wchar_t* kValue = L"SteamPath";

  static bool keyExists(const wchar_t* key) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    ::RegCloseKey(opened);
    return true;
  }

  bool valveExisted_ = false;
  bool steamExisted_ = false;
  DWORD type_ = REG_NONE;
  std::optional<std::string> before_;
};

// The entries of Steam's list, read from the file; a failure says why.
::testing::AssertionResult readSteamList(const fs::path& file, BinaryVdfList& list) {
  std::string error;
  if (!launcher::readBinaryVdf(readFile(file), list, error))
    return ::testing::AssertionFailure() << pathText(file) << " is no list Steam can read: " << error;
  if (launcher::findShortcutList(list) == nullptr)
    return ::testing::AssertionFailure() << pathText(file) << " has no \"shortcuts\" list";
  return ::testing::AssertionSuccess();
}

const BinaryVdfNode* childNamed(const BinaryVdfNode& entry, const std::string& name) {
  for (const BinaryVdfNode& child : entry.children) {
    if (child.name == name) return &child;
  }
  return nullptr;
}

std::string textOf(const BinaryVdfNode& entry, const std::string& name) {
  const BinaryVdfNode* child = childNamed(entry, name);
  return child != nullptr ? child->text : "(no " + name + ")";
}

bool isOurs(const BinaryVdfNode& entry) {
  const BinaryVdfNode* name = childNamed(entry, "AppName");
  return name != nullptr && name->text == "Project Vantrel";
}

// Steam's list as it must read with the launcher's entry starting `launcher`: everything of
// `before` that is not ours byte for byte and in its order, and exactly one entry of ours, whose
// Exe and StartDir name `launcher` and, when `oursBefore` is given, all else as in it.
::testing::AssertionResult steamListHasOurEntry(const fs::path& file, const BinaryVdfList& before,
                                                 const fs::path& launcher, const BinaryVdfNode* oursBefore) {
  BinaryVdfList after;
  if (::testing::AssertionResult read = readSteamList(file, after); !read) return read;
  BinaryVdfList othersBefore = before;
  BinaryVdfList othersAfter = after;
  std::vector<BinaryVdfNode> ours;
  for (BinaryVdfList* list : {&othersBefore, &othersAfter}) {
    std::vector<BinaryVdfNode>& entries = launcher::findShortcutList(*list)->children;
    for (const BinaryVdfNode& entry : entries) {
      if (list == &othersAfter && isOurs(entry)) ours.push_back(entry);
    }
    entries.erase(std::remove_if(entries.begin(), entries.end(), isOurs), entries.end());
  }
  if (launcher::writeBinaryVdf(othersAfter) != launcher::writeBinaryVdf(othersBefore))
    return ::testing::AssertionFailure() << "the other entries of " << pathText(file) << " changed";
  if (ours.size() != 1)
    return ::testing::AssertionFailure() << pathText(file) << " holds " << ours.size()
                                         << " entries named \"Project Vantrel\", not one";
  const std::string exe = "\"" + pathText(launcher) + "\"";
  const std::string startDir = pathText(launcher.parent_path()) + "\\";
  if (textOf(ours[0], "Exe") != exe || textOf(ours[0], "StartDir") != startDir)
    return ::testing::AssertionFailure() << "the entry starts " << textOf(ours[0], "Exe") << " in "
                                         << textOf(ours[0], "StartDir") << ", not " << exe << " in " << startDir;
  if (oursBefore != nullptr) {
    BinaryVdfNode expected = *oursBefore;
    for (BinaryVdfNode& child : expected.children) {
      if (child.name == "Exe") child.text = exe;
      if (child.name == "StartDir") child.text = startDir;
    }
    if (launcher::writeBinaryVdf({ours[0]}) != launcher::writeBinaryVdf({expected}))
      return ::testing::AssertionFailure() << "the entry lost what it held besides Exe and StartDir";
  }
  return ::testing::AssertionSuccess();
}

class FirstHour : public ::testing::Test {
 protected:
  TempFolder temp;
  const fs::path home = temp / "home";
  // Where the player unzips the release, and the release's folder there.
  const fs::path unzipInto = temp / launcher::pathFromText("J\xC3\xB6rg's Games") / "Project Vantrel";
  fs::path unzipped;
  // The folder the hub's install form offers: the run's local program data (LOCALAPPDATA).
  const fs::path installed = home / ".local" / "share" / "Programs" / "Project Vantrel";
  const fs::path desktopLink = temp / "Desktop" / "Project Vantrel.lnk";
  const fs::path menuLink = temp / "Start Menu" / "Programs" / "Project Vantrel.lnk";
  const fs::path steam = temp / "Steam";
  const fs::path steamList = steam / "userdata" / "42" / "config" / "shortcuts.vdf";
  std::optional<SteamPathValue> steamPath;
  BinaryVdfList steamListBefore;
  BinaryVdfNode ourSteamEntry;
  // A folder of the test's own on the second drive (V: under Wine): the disc, then the moved
  // installation.
  fs::path onOtherDrive;
  fs::path disc;
  fs::path moved;

  void SetUp() override {
    if (const std::string why = missingWindowDisplay(); !why.empty()) FAIL() << why;
    if (const std::string why = notATemporaryWinePrefix(); !why.empty()) GTEST_SKIP() << why;
    std::string whyNot;
    const fs::path volume = otherVolumeFolder(temp.path(), whyNot);
    if (volume.empty()) GTEST_SKIP() << whyNot;
    onOtherDrive = volume / ("vantrel-first-hour-" + temp.path().filename().string());
    fs::create_directories(onOtherDrive);
    moved = onOtherDrive / "Project Vantrel";
    fs::create_directories(home);
  }

  void TearDown() override {
    std::error_code ignored;
    if (!onOtherDrive.empty()) fs::remove_all(onOtherDrive, ignored);
  }

  // Runs one step of the hour under its name; false when it failed so that the later steps
  // cannot follow.
  bool step(const char* name, void (FirstHour::*body)()) {
    SCOPED_TRACE(name);
    (this->*body)();
    return !HasFatalFailure();
  }

  // The hooks every run gets besides its own: the shortcuts in the test's own places.
  Environment hooks(Environment own) const {
    own.emplace("CORVEL_LAUNCHER_TEST_SHORTCUTS", pathText(desktopLink.parent_path()) + "|" +
                                                      pathText(menuLink.parent_path()));
    return own;
  }

  RunResult runLauncher(const fs::path& launcher, const std::vector<std::string>& arguments, const Environment& own) {
    return runWindowProgram(launcher, arguments, home, temp.path(), hooks(own));
  }

  // The installation the launchers of unzipped releases remember (their record in the run's cache
  // folder), for a failure message.
  std::string rememberedInstallation() const {
    EnvironmentGuard env;
    const fs::path record = useCacheBelow(env, home / ".local" / "share") / "installation.txt";
    return "the remembered installation (" + pathText(record) + "): \"" + readFile(record) + "\"";
  }

  // The launcher started as Explorer or a shell link starts it, its lines kept.
  ExplorerStart startLauncherAsExplorerDoes(const fs::path& launcher, const fs::path& workingFolder,
                                            const Environment& own) {
    return startAsExplorerDoes(windowRunRequest(launcher, {}, home, workingFolder, hooks(own)), launcher, {},
                               temp.path(), true);
  }

  // The steps, in order (public: the test names them through this class).
 public:
  void unzipTheRelease();
  void installFromTheDiscOnADriveLetter();
  void readTheShortcutsBack();
  void playFromTheDesktopShortcut();
  void addToSteamThroughTheRegistry();
  void updateFromTheNextVersionsZip();
  void moveToTheOtherDrive();
  void startTheUnzippedLauncherAgain();
};

void FirstHour::unzipTheRelease() {
  const fs::path zip = VANTREL_RELEASE_ZIP;
  const fs::path tar = launcher::systemTarProgram();
  ASSERT_FALSE(tar.empty()) << "no tar.exe in the system folder (scripts/test-windows.sh puts the suite's stand-in there)";
  fs::create_directories(unzipInto);
  RunRequest request;
  request.program = tar;
  request.arguments = {"-xf", pathText(zip), "-C", pathText(unzipInto)};
  const RunResult unpacked = runProgram(request);
  ASSERT_EQ(unpacked.exitCode, 0) << said(unpacked);
  unzipped = unzipInto / zip.stem();
  ASSERT_TRUE(fs::is_regular_file(unzipped / "corvel-launcher.exe")) << pathText(unzipped);
  EXPECT_TRUE(filesUnder(unzipped) == filesUnder(VANTREL_RELEASE_FOLDER))
      << pathText(unzipped) << " does not hold the release folder's files";
}

void FirstHour::installFromTheDiscOnADriveLetter() {
  // At the top of a folder at the drive's root, where the search looks on every drive; big
  // enough to be looked at (16 MB at least). A CISO gets no reference check.
  disc = makeSampleDisc(onOtherDrive / "Tovrik (USA).ciso", {"--ciso", "--file-size", "20000000"});
  ASSERT_FALSE(HasFailure());
  // "Install", the completion's "Open the launcher" with both shortcuts ticked.
  const ExplorerStart first = startLauncherAsExplorerDoes(
      unzipped / "corvel-launcher.exe", unzipped,
      {{"CORVEL_LAUNCHER_TEST_PRESS", "install"}, {"CORVEL_LAUNCHER_TEST_ANSWER", "0"}});
  ASSERT_EQ(first.seen, "no console 0") << said(first);
  const std::string& out = first.program.out;
  const std::string drive = pathText(disc.root_name());
  EXPECT_TRUE(contains(out, "disc search: GTVE01 " + pathText(disc) + " in drive " + drive + " (")) << said(first);
  EXPECT_TRUE(contains(out, "install card: " + pathText(disc) + " -> " + pathText(installed) + "\n")) << said(first);
  EXPECT_TRUE(contains(out, "ask: Installation complete | Project Vantrel is installed in:\n" + pathText(installed)))
      << said(first);
  EXPECT_TRUE(contains(out, " [x] Add a desktop shortcut [x] Add to the Start menu -> Open the launcher\n"))
      << said(first);
  for (const fs::path& link : {desktopLink, menuLink})
    EXPECT_TRUE(contains(out, "shortcut: made " + pathText(link) + "\n")) << said(first);
  EXPECT_TRUE(contains(out, "install: done; would open " + pathText(installed / "corvel-launcher.exe") + "\n"))
      << said(first);
  ASSERT_TRUE(fs::is_regular_file(installed / "assets" / "dataDir" / "parms" / "gamePrms.bin")) << said(first);
  for (const char* program : {"corvel-launcher.exe", "corvel-launcher.com", "corvel.exe"})
    EXPECT_TRUE(readFile(installed / program) == readFile(unzipped / program)) << program << " is not the release's";
}

void FirstHour::readTheShortcutsBack() {
  const fs::path launcher = installed / "corvel-launcher.exe";
  for (const fs::path& link : {desktopLink, menuLink}) {
    const std::optional<ShellLink> read = readShellLink(link);
    ASSERT_TRUE(read) << pathText(link) << " is no shell link";
    EXPECT_EQ(pathText(read->target), pathText(launcher)) << pathText(link);
    EXPECT_EQ(pathText(read->workingFolder), pathText(installed)) << pathText(link);
    EXPECT_EQ(pathText(read->iconFile), pathText(launcher)) << pathText(link);
    EXPECT_EQ(read->iconIndex, 0) << pathText(link);
  }
}

void FirstHour::playFromTheDesktopShortcut() {
  const std::optional<ShellLink> link = readShellLink(desktopLink);
  ASSERT_TRUE(link);
  // A click on the installed game's card, at the hub's scale 1.
  const ExplorerStart play = startLauncherAsExplorerDoes(
      link->target, link->workingFolder, {{"CORVEL_LAUNCHER_UI_SCALE", "1"}, {"CORVEL_LAUNCHER_TEST_CLICK", "590,400"}});
  EXPECT_EQ(play.seen, "no console 0") << said(play);
  // The game writes its lines in its system's text mode (CR LF).
  EXPECT_TRUE(contains(withoutCarriageReturns(play.program.out), "stand-in game: cwd=" + pathText(installed) + "\n"))
      << said(play);
}

void FirstHour::addToSteamThroughTheRegistry() {
  // A Steam folder with one signed-in account (76561197960265770 is account 42), whose list holds
  // another program's entry after a root value of Steam's that the launcher does not interpret.
  writeFile(steam / "config" / "loginusers.vdf",
            "\"users\"\n{\n\t\"76561197960265770\"\n\t{\n\t\t\"AccountName\"\t\"player\"\n\t\t\"MostRecent\"\t\"1\"\n\t}\n}\n");
  BinaryVdfNode stamp;
  stamp.type = 0x07;
  stamp.name = "stamp";
  stamp.raw = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  BinaryVdfNode shortcuts;
  shortcuts.name = "shortcuts";
  shortcuts.children.push_back(launcher::makeShortcutEntry("0", {"Another Game", "D:\\Games\\another.exe", "-fast", true}));
  steamListBefore = {stamp, shortcuts};
  writeFile(steamList, launcher::writeBinaryVdf(steamListBefore));
  steamPath.emplace();
  ASSERT_EQ(steamPath->set(steam), ERROR_SUCCESS) << "could not set HKCU\\Software\\Valve\\Steam SteamPath";

  // A click on "Add to Steam" under the card, at the hub's scale 1; "OK" on its message. (The
  // hub's test press would leave a Steam it was not named alone.)
  const RunResult add = runLauncher(installed / "corvel-launcher.exe", {},
                                    {{"CORVEL_LAUNCHER_UI_SCALE", "1"},
                                     {"CORVEL_LAUNCHER_TEST_CLICK", "590,690"},
                                     {"CORVEL_LAUNCHER_TEST_ANSWER", "0"}});
  EXPECT_EQ(add.exitCode, 0) << said(add);
  EXPECT_TRUE(contains(add.out, "Add to Steam: added to " + pathText(steamList) + "\n")) << said(add);
  EXPECT_TRUE(contains(add.out, "ask: Added to Steam | Project Vantrel is in your Steam library now")) << said(add);
  ASSERT_TRUE(steamListHasOurEntry(steamList, steamListBefore, installed / "corvel-launcher.exe", nullptr));
  BinaryVdfList list;
  ASSERT_TRUE(readSteamList(steamList, list));
  for (const BinaryVdfNode& entry : launcher::findShortcutList(list)->children) {
    if (isOurs(entry)) ourSteamEntry = entry;
  }
}

void FirstHour::updateFromTheNextVersionsZip() {
  // The download, as a browser leaves it: the zip with its .sha256 beside it.
  const fs::path zip = VANTREL_NEXT_RELEASE_ZIP;
  const fs::path download = temp / "Downloads" / zip.filename();
  fs::create_directories(download.parent_path());
  fs::copy_file(zip, download);
  fs::copy_file(fs::path(zip) += ".sha256", fs::path(download) += ".sha256");
  const std::string digest = readFile(fs::path(zip) += ".sha256").substr(0, 64);
  const std::string steamListBytes = readFile(steamList);

  // Update, "Choose the download", "Install it" (the .sha256 shows the file whole), "Restart".
  const RunResult update = runLauncher(installed / "corvel-launcher.exe", {},
                                       {{"CORVEL_LAUNCHER_TEST_PRESS", "update"},
                                        {"CORVEL_LAUNCHER_TEST_ANSWER", "0,0,0"},
                                        {"CORVEL_LAUNCHER_TEST_UPDATE_FILE", pathText(download)}});
  EXPECT_EQ(update.exitCode, 3) << said(update);
  EXPECT_TRUE(contains(update.out, "update from " + pathText(download) + ": sha256 " + digest +
                                       " matches only the .sha256 beside it (intact; not proof of origin)\n"))
      << said(update);
  EXPECT_TRUE(contains(update.out, "update: installed; would restart " + pathText(installed / "corvel-launcher.exe")))
      << said(update);
  EXPECT_FALSE(contains(update.out, "shortcut: ")) << "the shortcuts start this launcher already\n" << said(update);
  for (const auto& [name, bytes] : filesUnder(VANTREL_NEXT_RELEASE_FOLDER))
    EXPECT_TRUE(readFile(installed / launcher::pathFromText(name)) == bytes) << name << " is not the update's";
  EXPECT_TRUE(fs::is_regular_file(installed / "corvel-launcher.exe.old"));
  EXPECT_TRUE(readFile(steamList) == steamListBytes) << "the update changed Steam's list";
}

void FirstHour::moveToTheOtherDrive() {
  // Steam's folder is named for the run too: a test press leaves a Steam it was not named alone.
  const RunResult move = runLauncher(installed / "corvel-launcher.exe", {},
                                     {{"CORVEL_LAUNCHER_TEST_PRESS", "move"},
                                      {"CORVEL_LAUNCHER_TEST_MOVE_TO", pathText(moved)},
                                      {"CORVEL_LAUNCHER_TEST_STEAM_DIR", pathText(steam)}});
  ASSERT_EQ(move.exitCode, 5) << said(move);
  const fs::path movedLauncher = moved / "corvel-launcher.exe";
  ASSERT_TRUE(contains(move.out, "move: done (copied); would open " + pathText(movedLauncher) + "\n")) << said(move);
  EXPECT_TRUE(fs::is_regular_file(moved / "assets" / "dataDir" / "parms" / "gamePrms.bin"));
  for (const fs::path& link : {desktopLink, menuLink}) {
    const std::optional<ShellLink> read = readShellLink(link);
    ASSERT_TRUE(read) << pathText(link) << " is no shell link";
    EXPECT_EQ(pathText(read->target), pathText(movedLauncher)) << pathText(link) << "\n" << said(move);
  }
  EXPECT_TRUE(steamListHasOurEntry(steamList, steamListBefore, movedLauncher, &ourSteamEntry)) << said(move);

  // The restart the move makes: the moved launcher removes the old folder and shows its hub.
  const RunResult restart = runLauncher(movedLauncher, {"--moved-from", pathText(installed)},
                                        {{"CORVEL_LAUNCHER_SNAPSHOT", pathText(temp / "restart.ppm")},
                                         {"CORVEL_LAUNCHER_UI_SCALE", "1"}});
  EXPECT_EQ(restart.exitCode, 0) << said(restart);
  EXPECT_FALSE(fs::exists(installed)) << said(restart);
}

void FirstHour::startTheUnzippedLauncherAgain() {
  // It hands over to the installation, whose launcher takes the snapshot of its hub and ends.
  const fs::path snapshot = temp / "handed over.ppm";
  const RunResult again = runLauncher(unzipped / "corvel-launcher.exe", {},
                                      {{"CORVEL_LAUNCHER_SNAPSHOT", pathText(snapshot)},
                                       {"CORVEL_LAUNCHER_SNAPSHOT_SCREEN", "home"},
                                       {"CORVEL_LAUNCHER_UI_SCALE", "1"}});
  EXPECT_EQ(again.exitCode, 0) << said(again);
  EXPECT_TRUE(contains(again.out, "start: Project Vantrel is installed in " + quotedPath(moved) +
                                      "; its launcher opens\n"))
      << said(again) << "\n" << rememberedInstallation();
  Picture hub;
  std::string why;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!readPpm(snapshot, hub, why) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(readPpm(snapshot, hub, why)) << why << "\n" << said(again);
  // An installation's hub: the "Games" tab and "Installed in: ...", not the card to install.
  EXPECT_GT(hubOrangeIn(hub, 268, 200, 420, 245), 100) << "no installation's hub\n" << said(again);
  EXPECT_GT(hubOrangeIn(hub, 0, 740, 400, 775), 50) << "no \"Installed in\"\n" << said(again);
}

TEST_F(FirstHour, FromTheReleaseZipToAnInstallationMovedToAnotherDrive) {
  if (!step("1. the release zip unzipped into a folder with a blank, an apostrophe and an o-umlaut",
            &FirstHour::unzipTheRelease))
    return;
  if (!step("2. its launcher started as Explorer does finds the disc on a drive letter and installs it",
            &FirstHour::installFromTheDiscOnADriveLetter))
    return;
  if (!step("3. both shell links read back", &FirstHour::readTheShortcutsBack)) return;
  if (!step("4. played from the desktop shortcut", &FirstHour::playFromTheDesktopShortcut)) return;
  if (!step("5. Add to Steam through Steam's registry value", &FirstHour::addToSteamThroughTheRegistry)) return;
  if (!step("6. the update from the next version's zip", &FirstHour::updateFromTheNextVersionsZip)) return;
  if (!step("7. Move to another drive, the shortcuts and Steam's entry following", &FirstHour::moveToTheOtherDrive))
    return;
  step("8. the unzipped launcher started again opens the moved installation", &FirstHour::startTheUnzippedLauncherAgain);
}

}  // namespace
}  // namespace tovrik::testing
