// Which installation a launcher that is no installation (an unzipped release) opens: the one it
// made (remembered in the user's cache), then the install form's folder, then the default folder.
#include "core/other_installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/shell.h"
#include "support/environment_guard.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using testing::EnvironmentGuard;
using testing::TempFolder;
using testing::writeFile;

// The files that make a folder a playable installation.
void makeInstallation(const fs::path& folder) {
  writeFile(folder / "assets" / ".tovrik-assets", "GTVE01 revision=1\n");
  writeFile(folder / "assets" / "dataDir" / "parms" / "gamePrms.bin", "parms");
  writeFile(folder / "corvel.exe", "game");
  writeFile(folder / "corvel-launcher.exe", "launcher");
}

class OtherInstallation : public ::testing::Test {
 protected:
  TempFolder temp;
  // Both systems' per-user folders (cache, program data) under the test's own home.
  EnvironmentGuard environment{{"HOME", pathText(temp / "home")},
                               {"XDG_CACHE_HOME", pathText(temp / "home" / "cache")},
                               {"XDG_DATA_HOME", pathText(temp / "home" / "data")},
                               {"LOCALAPPDATA", pathText(temp / "home" / "data")}};
  const fs::path unzipped = temp / "Downloads" / "ProjectVantrel-0.3.0-win64";
};

TEST_F(OtherInstallation, TheRememberedThenTheFormsThenTheDefaultFolderAndNeverItsOwn) {
  makeInstallation(unzipped);
  EXPECT_EQ(otherInstallation(unzipped), fs::path()) << "no installation anywhere";

  makeInstallation(defaultInstallFolder());
  EXPECT_EQ(otherInstallation(unzipped), defaultInstallFolder());
  makeInstallation(programsInstallFolder());
  EXPECT_EQ(otherInstallation(unzipped), programsInstallFolder());

  const fs::path chosen = temp / "Games" / "Jörg's Project Vantrel";
  makeInstallation(chosen);
  rememberInstallation(chosen);
  EXPECT_EQ(otherInstallation(unzipped), chosen);
  // The installation's own launcher never hands over to itself.
  EXPECT_EQ(otherInstallation(chosen), programsInstallFolder());

  // A remembered folder that is no longer a playable installation is passed over.
  fs::remove(chosen / "corvel.exe");
  EXPECT_EQ(otherInstallation(unzipped), programsInstallFolder());
  fs::remove_all(chosen / "assets");
  writeFile(chosen / "corvel.exe", "game");
  EXPECT_EQ(otherInstallation(unzipped), programsInstallFolder());
}

TEST_F(OtherInstallation, ARecordThatIsNoPathOfAnInstallationIsPassedOver) {
  makeInstallation(programsInstallFolder());
  const fs::path record = cacheFolder() / "installation.txt";
  const std::vector<std::string> records = {"", "\n", "relative/folder\n", std::string(70 * 1024, 'x'),
                                            pathText(temp / "a") + "\n" + pathText(temp / "b") + "\n"};
  for (const std::string& bytes : records) {
    writeFile(record, bytes);
    EXPECT_EQ(otherInstallation(unzipped), programsInstallFolder()) << bytes.substr(0, 40);
  }
  // A folder in the record's place is no record.
  fs::remove(record);
  fs::create_directories(record);
  EXPECT_EQ(otherInstallation(unzipped), programsInstallFolder());
}

}  // namespace
}  // namespace tovrik::launcher
