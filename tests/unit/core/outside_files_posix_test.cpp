// Every file the launcher reads or writes, with something else than its file put in its place: a
// named pipe, a link to /dev/zero, a link to a file outside, a folder, a file far too large. Each
// ends at once; a file read is refused with a message that names it, a file written is made new
// under its own name (what stood there goes, a folder stays and is named), and nothing outside is
// written or changed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "common/text.h"
#include "install/install_layout.h"
#include "manage/launcher_conf.h"
#include "online/online_code.h"
#include "online/online_config.h"
#include "platform/self.h"
#include "steam/binary_vdf.h"
#include "steam/steam_library.h"
#include "support/environment_guard.h"
#include "support/named_pipe.h"
#include "support/sparse_file.h"
#include "support/steam_list.h"
#include "support/temp_folder.h"
#include "ui/bti.h"
#include "update/update_from_download.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// What stands in the file's place.
enum class Stand { Pipe, LinkToDevZero, LinkToOutside, Folder, Oversized };

const char* describe(Stand stand) {
  switch (stand) {
    case Stand::Pipe:
      return "a named pipe";
    case Stand::LinkToDevZero:
      return "a link to /dev/zero";
    case Stand::LinkToOutside:
      return "a link to a file outside";
    case Stand::Folder:
      return "a folder";
    case Stand::Oversized:
      return "a file far too large";
  }
  return "?";
}

// One installation with its files, a made-up Steam with a list, a download beside it, and a file
// outside that nothing may touch.
struct Scene {
  testing::TempFolder root;
  fs::path install = root / "install";
  fs::path package = root / "package";
  fs::path download = root / "downloads" / "ProjectVantrel-0.3.1.zip";
  fs::path steam = root / "Steam";
  fs::path list = steam / "userdata" / "7" / "config" / "shortcuts.vdf";
  fs::path outside = root / "outside" / "precious.txt";
  std::string listBytes = writeBinaryVdf(testing::otherGamesList());
  testing::EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_STEAM_DIR", pathText(root / "Steam")},
                                {"CORVEL_LAUNCHER_TEST_STEAM_RUNNING", std::nullopt},
                                {"HOME", pathText(root / "home")}};

  Scene() {
    writeFile(install / "corvel.exe", "old game");
    writeFile(install / "corvel-launcher.exe", "old launcher");
    writeFile(install / "assets" / ".tovrik-assets", "GTVE01 revision=1\n");
    writeFile(install / "assets" / "dataDir" / "parms" / "gamePrms.bin", "PRMS");
    fs::create_directories(install / "assets" / "dataDir" / "eng_tex" / "screen");
    writeFile(package / "corvel.exe", "new game");
    writeFile(package / "corvel-launcher.exe", "new launcher");
    writeFile(download, "PK not really a zip");
    writeFile(list, listBytes);
    writeFile(outside, "precious");
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
  }
};

// What a run of the launcher's code gave: whether it wrote its file, and what it said (its message
// and whatever it wrote on standard error).
struct Outcome {
  bool done = false;
  std::string said;
};

// A file of the launcher, where it lies in the scene and how the launcher comes to use it.
struct LauncherFile {
  const char* name;
  std::function<fs::path(const Scene&)> at;
  bool written;  // false: read
  // For a file written: a folder at its name is left alone and named, and so is a pipe at a
  // temporary name that nothing sweeps (the update's NAME.part); anything else there goes.
  bool leavesPipe;
  std::uintmax_t oversized;  // bytes of the too-large file (the reader's cap and more)
  bool readsHeadOnly;        // a reader that takes the first bytes only: a large file is no fault
  std::function<Outcome(Scene&)> use;
  // What a message about it names: the path, or the file name where the message speaks of files.
  std::function<std::string(const Scene&)> named;
  // A file written: what its name holds afterwards (no value: the name is gone, renamed into place).
  std::function<std::optional<std::string>(const Scene&)> holds = [](const Scene&) { return std::nullopt; };
};

// What the work wrote on standard error.
std::string stderrOf(const std::function<void()>& work) {
  ::testing::internal::CaptureStderr();
  work();
  return ::testing::internal::GetCapturedStderr();
}

std::string replyCodeText() {
  OnlineCode code;
  code.kind = kReplyCodeKind;
  CodeAddress address;
  address.address = {192, 0, 2, 7};
  address.port = 5000;
  code.entries.push_back(address);
  return encodeOnlineCode(code);
}

const std::vector<LauncherFile>& launcherFiles() {
  const auto pathNamed = [](const std::function<fs::path(const Scene&)>& at) {
    return [at](const Scene& scene) { return pathText(at(scene)); };
  };
  const auto picture = [](const Scene& s) {
    return s.install / "assets" / "dataDir" / "eng_tex" / "screen" / "w_map.bti";
  };
  const auto buildTag = [](const Scene& s) { return s.install / "assets" / ".tovrik-build"; };
  const auto sidecar = [](const Scene& s) { return fs::path(s.download) += ".sha256"; };
  const auto launcherConf = [](const Scene& s) { return s.install / "launcher.conf"; };
  const auto onlineConf = [](const Scene& s) { return s.install / "online.conf"; };
  const auto backup = [](const Scene& s) { return fs::path(s.list) += ".before-project-vantrel"; };
  const auto temporaryList = [](const Scene& s) {
    return fs::path(s.list) += ".project-vantrel-new." + std::to_string(currentProcessId());
  };
  const auto replyFile = [](const Scene& s) { return s.install / kReplyFileName; };
  const auto updateCopy = [](const Scene& s) { return s.install / "corvel-launcher.exe.part"; };
  const auto addToSteam = [](Scene& s) {
    const AddToSteamResult result = addShortcutToSteam(s.steam, false, launcherShortcutRequest(s.install));
    return Outcome{result.status == AddToSteamStatus::Added, result.message};
  };

  static const std::vector<LauncherFile> files = {
      {"a hub picture", picture, false, false, kLargestBtiFile + 1, false,
       [=](Scene& s) {
         DecodedImage image;
         Outcome outcome;
         EXPECT_FALSE(readBtiFile(picture(s), image, outcome.said));
         return outcome;
       },
       pathNamed(picture)},
      {".tovrik-build", buildTag, false, false, 4097, false,
       [](Scene& s) {
         return Outcome{false, stderrOf([&] { installedVariant(s.install); })};
       },
       pathNamed(buildTag)},
      {"the download's .sha256", sidecar, false, false, 1u << 20, true,
       [](Scene& s) {
         Outcome outcome;
         EXPECT_EQ(digestVerdict(s.download, std::string(64, 'a'), "", &outcome.said), DigestVerdict::NothingToCompare);
         return outcome;
       },
       pathNamed(sidecar)},
      {"launcher.conf", launcherConf, false, false, (1u << 20) + 1, false,
       [](Scene& s) {
         std::string value = "unread";
         const std::string said = stderrOf([&] { value = readLauncherConf(s.install, "update_check"); });
         EXPECT_EQ(value, "");
         return Outcome{false, said};
       },
       pathNamed(launcherConf)},
      {"online.conf", onlineConf, false, false, (1u << 20) + 1, false,
       [](Scene& s) {
         return Outcome{false, stderrOf([&] { readOnlineSettings(s.install); })};
       },
       pathNamed(onlineConf)},
      {"the Steam list's copy", backup, true, false, 64u << 20, false, addToSteam, pathNamed(backup),
       [](const Scene& s) { return std::optional<std::string>(s.listBytes); }},
      {"the Steam list's temporary", temporaryList, true, false, 64u << 20, false, addToSteam,
       pathNamed(temporaryList)},
      {"the reply code", replyFile, true, false, 64u << 20, false,
       [](Scene& s) {
         Outcome outcome;
         outcome.done = sendReplyCode(s.install, replyCodeText(), outcome.said);
         return outcome;
       },
       pathNamed(replyFile), [](const Scene&) { return std::optional<std::string>(replyCodeText() + "\n"); }},
      {"the update's copy of the launcher", updateCopy, true, true, 64u << 20, false,
       [](Scene& s) {
         Outcome outcome;
         outcome.done = installLauncherAndGame(s.package, s.install, outcome.said);
         return outcome;
       },
       [](const Scene&) { return std::string("corvel-launcher.exe"); }},
  };
  return files;
}

void standAt(Stand stand, const fs::path& at, const fs::path& outside, std::uintmax_t oversized) {
  fs::create_directories(at.parent_path());
  switch (stand) {
    case Stand::Pipe:
      testing::makeNamedPipe(at);
      break;
    case Stand::LinkToDevZero:
      fs::create_symlink("/dev/zero", at);
      break;
    case Stand::LinkToOutside:
      fs::create_symlink(outside, at);
      break;
    case Stand::Folder:
      writeFile(at / "inside.txt", "someone's");
      break;
    case Stand::Oversized:
      writeFile(at, "");
      testing::setFileSize(at, oversized);
      break;
  }
}

TEST(EveryOutsideFilePosix, EndsAtOnceNamesTheFileAndTouchesNothingOutside) {
  struct stat zeroBefore {};
  ASSERT_EQ(::stat("/dev/zero", &zeroBefore), 0);
  for (const LauncherFile& file : launcherFiles()) {
    for (Stand stand : {Stand::Pipe, Stand::LinkToDevZero, Stand::LinkToOutside, Stand::Folder, Stand::Oversized}) {
      SCOPED_TRACE(std::string(file.name) + " with " + describe(stand) + " in its place");
      Scene scene;
      const fs::path at = file.at(scene);
      standAt(stand, at, scene.outside, file.oversized);

      Outcome outcome;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_TRUE(testing::endsWithoutWaitingOn(
          {at}, [&] { outcome = file.use(scene); }, 2));
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

      const bool leftAlone = stand == Stand::Folder || (file.leavesPipe && stand == Stand::Pipe);
      if (file.written && !leftAlone) {
        // The file was made new under a name of the launcher's own and renamed into place: what
        // stood at the name went and was never written through.
        EXPECT_TRUE(outcome.done) << outcome.said;
        const std::optional<std::string> holds = file.holds(scene);
        EXPECT_EQ(fs::exists(fs::symlink_status(at)), holds.has_value());
        if (holds) {
          EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
          EXPECT_EQ(readFile(at), *holds);
        }
      } else if (!(file.readsHeadOnly && stand == Stand::Oversized)) {
        EXPECT_FALSE(outcome.done);
        EXPECT_NE(outcome.said.find(file.named(scene)), std::string::npos) << outcome.said;
      }
      if (stand == Stand::Folder) {
        EXPECT_EQ(readFile(at / "inside.txt"), "someone's");
      }
      if (!outcome.done) {
        EXPECT_EQ(readFile(scene.list), scene.listBytes);
      }
      EXPECT_EQ(readFile(scene.outside), "precious");
      EXPECT_EQ(fs::status(scene.outside).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
  }
  struct stat zeroAfter {};
  ASSERT_EQ(::stat("/dev/zero", &zeroAfter), 0);
  EXPECT_EQ(zeroAfter.st_mode, zeroBefore.st_mode);
}

}  // namespace
}  // namespace tovrik::launcher
