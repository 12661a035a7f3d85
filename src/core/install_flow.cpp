#include "core/install_flow.h"

#include <iostream>
#include <optional>

#include "common/text.h"
#include "core/game_launch.h"
#include "core/other_installation.h"
#include "disc/compressed_image.h"
#include "disc/conversion.h"
#include "disc/disc_image.h"
#include "disc/known_discs.h"
#include "install/install_assets.h"
#include "install/install_layout.h"
#include "manage/folder_rules.h"
#include "manage/shortcuts.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/file_facts.h"
#include "platform/interrupt.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "steam/add_to_steam.h"
#include "ui/installer_window.h"
#include "update/update_from_download.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// The game build of the package for the disc's variant: the plain executable, else the ".real"
// one a release bundle keeps.
fs::path packagedGameBuild(const fs::path& launcherFolder, const std::string& variant) {
  for (const char* suffix : {"", ".real"}) {
    const fs::path candidate = gameSourcePath(launcherFolder, variant, suffix);
    if (!candidate.empty() && isRegularFile(candidate)) return candidate;
  }
  return {};
}

// What the window's user reads after closing the progress screen stopped the install.
constexpr const char* kCancelled =
    "The installation was cancelled. Nothing was installed, and the temporary files were removed.";

}  // namespace

InstallFlowServices InstallFlowServices::standard() {
  InstallFlowServices services;
  services.openInstallerWindow = [](std::string& error) { return launcher::openInstallerWindow(error); };
  services.runUpdate = [](HubInterface& hub, const fs::path& launcherFolder, bool chooseDownload) {
    return launcher::runUpdate(hub, launcherFolder, chooseDownload);
  };
  return services;
}

bool reportInstallError(InstallerUi* ui, const std::string& message) {
  if (ui) return ui->askBackToSetup(message);
  std::cerr << "Installation error: " << message << "\n";
  std::cerr.flush();
  return false;
}

std::string promptLine(const std::string& question) {
  std::cout << question;
  std::cout.flush();
  std::string line;
  if (!readInputLine(line)) return {};
  return trimmed(line);
}

fs::path promptDiscImage() {
  std::cout << kTextInstallerHeading << "\n";
  return pathFromText(promptLine("Path to your Tovrik disc image (.iso/.gcm/.ciso): "));
}

int runInstallFlow(const StartOptions& options, const fs::path& launcherFolder, std::unique_ptr<Hub> hub,
                   bool playNow, bool runningFromInstall) {
  HubInterface* hubView = hub.get();
  return runInstallFlow(options, launcherFolder, std::unique_ptr<InstallerUi>(std::move(hub)), hubView, playNow,
                        runningFromInstall);
}

namespace {

// One run of the install flow, step by step. Each step says how the flow goes on: to the next
// step, back to the setup (a failure the window's user chose to correct), or to its end with
// `exitCode`.
class InstallRun {
 public:
  enum class Next { GoOn, Again, End };

  InstallRun(const StartOptions& options, const fs::path& launcherFolder, std::unique_ptr<InstallerUi> ui,
             HubInterface* hub, bool playNow, bool runningFromInstall, const InstallFlowServices& services)
      : options_(options),
        launcherFolder_(launcherFolder),
        ui_(std::move(ui)),
        hub_(hub),
        playNow_(playNow),
        runningFromInstall_(runningFromInstall),
        services_(services),
        discImage_(options.discImage),
        installFolder_(options.installFolder),
        converter_(options.converterProgram) {}

  int run() {
    for (;;) {
      conversion_.clear();
      stoppable_.reset();
      const Next next = attempt();
      if (next == Next::End) return exitCode_;
    }
  }

 private:
  // The whole flow once; Again when a failure sends the user back to the setup.
  Next attempt() {
    if (!playNow_) {
      if (const Next next = choosePaths(); next != Next::GoOn) return next;
      // Before anything is written: the game could never start in a folder too long for it.
      std::string tooLong;
      if (!checkStartFolder(installFolder_, longestWorkingFolder(), tooLong)) return failed(tooLong);
    } else {
      installFolder_ = launcherFolder_;  // playing uses the installation the launcher runs from
    }
    bool justInstalled = false;
    // Data already there: only the finishing step runs.
    if (!hasGameData(installFolder_)) {
      if (const Next next = installData(); next != Next::GoOn) return next;
      justInstalled = true;
    }
    if (const Next next = finish(); next != Next::GoOn) return next;
    return complete(justInstalled);
  }

  Next end(int code) {
    exitCode_ = code;
    return Next::End;
  }

  // A failure offers the setup again through the window; without one the flow ends with 1. The
  // temporary conversion goes first; ending the interrupt scope then ends the process when a
  // signal stopped the work. A close of the window stopped it when the request is still pending.
  Next failed(const std::string& message) {
    conversion_.clear();
    const bool wasStoppable = stoppable_.has_value();
    stoppable_.reset();
    if (wasStoppable && interruptRequested()) {
      clearInterrupt();
      if (ui_) return reportInstallError(ui_.get(), kCancelled) ? Next::Again : end(1);
    }
    return reportInstallError(ui_.get(), message) ? Next::Again : end(1);
  }

  // The disc image and the install folder: from the command line, the window or the terminal.
  Next choosePaths() {
    if (options_.installFolderGiven) {
      installFolder_ = options_.installFolder.empty() ? defaultInstallFolder() : options_.installFolder;
      return Next::GoOn;
    }
    if (ui_ || hasDialogs()) return choosePathsInAWindow();
    if (!stdinIsTerminal()) {
      std::cerr << "The graphical installer needs Zenity or KDialog.\n"
                   "Install zenity (Debian/Ubuntu: sudo apt install zenity; Arch: sudo pacman -S zenity)\n"
                   "or run corvel-launcher from a terminal to use the text installer.\n";
      return end(1);
    }
    discImage_ = promptDiscImage();
    if (discImage_.empty()) {
      std::cerr << "No disc image was chosen.\n";
      return end(1);
    }
    const fs::path defaultFolder = defaultInstallFolder();
    const std::string answer = promptLine("Install folder [" + pathForMessage(defaultFolder) + "]: ");
    installFolder_ = answer.empty() ? defaultFolder : pathFromText(answer);
    return Next::GoOn;
  }

  // The window's install form (the hub's, or the standalone installer window opened for it). Left
  // without installing, the hub may have asked for Play or Update instead.
  Next choosePathsInAWindow() {
    if (!ui_) {
      std::string error;
      ui_ = services_.openInstallerWindow ? services_.openInstallerWindow(error) : nullptr;
      if (!ui_) {
        std::cerr << "Could not open the installer: " << error << "\n";
        return end(1);
      }
    }
    const InstallerUi::PathPicker pickDiscImage = [] { return chosenPathText(chooseDiscImage()); };
    const InstallerUi::PathPicker pickInstallFolder = [] {
      return chosenPathText(pickFolder("Choose the install folder"));
    };
    std::string chosenImage;
    std::string chosenFolder;
    if (!ui_->chooseInstall(pickDiscImage, pickInstallFolder, chosenImage, chosenFolder)) {
      if (hub_ && hub_->playRequested() && runningFromInstall_) {
        ui_.reset();
        launchGame(launcherFolder_, launcherFolder_ / "corvel.exe");
      }
      if (hub_ && hub_->updateRequested() && services_.runUpdate) {
        services_.runUpdate(*hub_, launcherFolder_, runningFromInstall_);
      }
      return end(0);
    }
    discImage_ = pathFromText(chosenImage);
    installFolder_ = pathFromText(chosenFolder);
    return Next::GoOn;
  }

  // From the disc image to the game data in the install folder.
  Next installData() {
    if (ui_) ui_->setNote("");
    if (discImage_.empty()) {
      if (hasDialogs()) discImage_ = chooseDiscImage();
      if (discImage_.empty() && stdinIsTerminal()) discImage_ = promptDiscImage();
      if (discImage_.empty()) {
        if (ui_) return end(0);
        std::cerr << "No disc image was chosen.\n";
        return end(1);
      }
    }
    fs::path image = discImage_;
    // A close left over from earlier work (the update's progress screen) is not meant for this.
    clearInterrupt();
    // Held from the conversion to the end of the extraction: Ctrl-C and the window's close then
    // only ask the work to stop, so that it removes what it made before the launcher goes.
    stoppable_.emplace();

    if (const Next next = convertIfNeeded(image); next != Next::GoOn) return next;
    DiscImageInfo info;
    const KnownDisc* known = nullptr;
    if (const Next next = checkImage(image, info, known); next != Next::GoOn) return next;
    if (const Next next = checkIntegrity(image, info, known); next != Next::GoOn) return next;
    return extract(image);
  }

  // Compressed images become a temporary ISO first, unless their first bytes already show that
  // they hold no supported GameCube disc (the converter may never end on such an image).
  Next convertIfNeeded(fs::path& image) {
    if (!needsConversion(image)) return Next::GoOn;
    std::string error;
    if (!checkBeforeConversion(image, error)) return failed(error);
    if (converter_.empty()) converter_ = findConverter(launcherFolder_);
    if (converter_.empty() && ui_) converter_ = chooseDolphinTool();
    if (converter_.empty()) {
      return failed(
          "Compressed images need dolphin-tool from a Dolphin installation. Choose it when prompted, or select an "
          "ISO/GCM. For command-line installs, use --dolphin-tool PATH.");
    }
    auto showConverting = [this] {
      if (ui_) ui_->progress(101, "Preparing a temporary ISO", "Converting disc");
    };
    showConverting();
    std::cout << "Converting the disc to a temporary ISO...\n";
    std::cout.flush();
    ConverterWatch watch;
    watch.onTick = showConverting;
    watch.stallLimit = converterStallLimit();
    const Converter convert = [&](const fs::path& in, const fs::path& out, std::string& convertError) {
      return runConverter(converter_, in, out, watch, convertError);
    };
    if (!convertToTemporaryIso(conversion_, image, convert, error)) {
      converter_.clear();  // the next attempt looks for a converter again
      return failed(error);
    }
    image = conversion_.isoPath;
    return Next::GoOn;
  }

  // The forms the reader understands, the disc's description and identity, and the game build
  // the package must hold for it.
  Next checkImage(const fs::path& image, DiscImageInfo& info, const KnownDisc*& known) {
    const std::string extension = asciiLower(pathText(image.extension()));
    if (extension != ".iso" && extension != ".gcm" && extension != ".ciso")
      return failed("Choose an ISO, GCM or CISO (NKit) image, or an RVZ/WIA/GCZ with dolphin-tool available.");
    std::string error;
    if (!openDiscImage(image, info, error)) return failed(error);
    std::cout << "Disc image: " << describeDiscImage(info) << "\n";
    std::cout.flush();
    DiscHeader header;
    if (!readDiscHeader(image, header, error) || !identifyDisc(header, error)) return failed(error);
    known = findKnownDisc(header);
    const std::string variant = known ? known->variant : std::string(kDefaultVariant);
    if (packagedGameBuild(launcherFolder_, variant).empty()) return failed(missingGameMessage(variant));
    return Next::GoOn;
  }

  // The image's integrity: the reference digest, or the structure where the build has none or the
  // form cannot match it. A CISO shorter than its own block map is refused whatever the options:
  // skipping the reference check must not install zeros in place of the missing tail.
  Next checkIntegrity(const fs::path& image, const DiscImageInfo& info, const KnownDisc* known) {
    if (info.isCiso && info.cisoCutShort) {
      return failed("This disc image is incomplete: it is " + std::to_string(info.fileSize) +
                    " bytes, and its own block map needs " + std::to_string(info.requiredFileSize) +
                    ". It was probably cut short while copying or downloading. Copy it again from the original.");
    }
    if (options_.skipVerify) return Next::GoOn;
    std::string error;
    if (info.isCiso || info.isNkit) {
      std::cout << "No reference-dump check for CISO/NKit images (they cannot match it by construction): "
                   "structure checked, every extracted file is verified.\n";
      std::cout.flush();
      if (ui_) {
        ui_->setNote(cisoNote(info));
        ui_->progress(101, "", "Checked the CISO/NKit image (no reference check)");
      }
      return Next::GoOn;
    }
    if (known != nullptr && known->referenceDigest.empty()) {
      // A build without this disc's reference digest checks the disc by its structure.
      if (!checkDiscStructure(image, error)) return failed(error);
      std::cout << "No reference digest for " << known->name
                << " in this build: structure checked, every extracted file is verified.\n";
      std::cout.flush();
      if (ui_) {
        ui_->setNote(noReferenceNote(*known));
        ui_->progress(101, "", "Checked the disc's structure (no reference digest)");
      }
      return Next::GoOn;
    }
    if (ui_) {
      ui_->progress(0, "", "Checking disc");
    } else {
      std::cout << "Checking the image...";
      std::cout.flush();
    }
    const auto onPercent = [this](unsigned percent) {
      if (ui_) ui_->progress(static_cast<int>(percent), "", "Checking disc");
    };
    if (!verifyDiscImage(image, error, onPercent)) {
      if (!ui_) std::cout << "\n";
      std::cout.flush();
      return failed(error);
    }
    if (!ui_) {
      std::cout << " ok.\n";
      std::cout.flush();
    }
    return Next::GoOn;
  }

  // The extraction into the install folder.
  Next extract(const fs::path& image) {
    const auto onExtract = [this](unsigned percent, const std::string& text) {
      if (ui_)
        ui_->progress(static_cast<int>(percent), text, text == "Finishing installation..." ? "Finishing" : "Extracting");
    };
    std::string error;
    if (!installAssets(image, installFolder_, error, onExtract)) return failed(error);
    conversion_.clear();
    // The data is in place: a request that came too late to stop it is dropped with the scope (a
    // signal still ends the process here, and the next start only runs the finishing step).
    stoppable_.reset();
    clearInterrupt();
    return Next::GoOn;
  }

  // The game and the launcher beside the data.
  Next finish() {
    if (ui_) ui_->progress(100, "Installing the launcher and game", "Finishing");
    std::string error;
    if (!installLauncherAndGame(launcherFolder_, installFolder_, error, &finished_)) return failed(error);
    clearInterrupt();  // a close during the finishing step came too late to stop anything
    return Next::GoOn;
  }

  // The completion: the window's closing message and shortcuts, then the game, or the hand-over
  // to the new installation's launcher.
  Next complete(bool justInstalled) {
    // A launcher from an unzipped release finds this installation again at its next start.
    if (!runningFromInstall_ && !isSameFile(installFolder_, launcherFolder_)) rememberInstallation(installFolder_);
    if (ui_ && !playNow_) {
      const std::string hint = isSteamOS()
                                   ? addToSteamAtInstall(installFolder_)
                                   : "To start it from Steam or SteamVR's library, press Add to Steam in its launcher.";
      std::string note = ui_->note;
      if (!justInstalled) note = note.empty() ? reinstallSummary() : reinstallSummary() + "\n\n" + note;
      ui_->setNote(note.empty() ? hint : note + "\n\n" + hint);
      ui_->offeredShortcuts = shortcutChoices();
      ui_->shortcutsAccepted = false;
      ui_->showComplete(pathText(installFolder_), !options_.extractOnly);
      if (ui_->shortcutsAccepted) {
        const std::string shortcutError =
            applyShortcutChoices(installFolder_ / "corvel-launcher.exe", ui_->offeredShortcuts);
        if (!shortcutError.empty() && hub_) hub_->ask("Shortcut not made", shortcutError, "OK", "", true);
      }
    } else if (justInstalled) {
      std::cout << "Installed in: " << quotedPath(installFolder_) << "\n";
      std::cout.flush();
    } else if (!playNow_) {
      std::cout << reinstallSummary() << "\n";
      std::cout.flush();
    }
    if (options_.extractOnly) return end(0);

    const fs::path game = installFolder_ / "corvel.exe";
    if (!isRegularFile(game)) {
      std::cerr << "The game executable is not next to the launcher: " << quotedPath(game) << "\n";
      return end(1);
    }
    if (playNow_) {
      ui_.reset();
      launchGame(installFolder_, game);
    }
    handOver();
    return end(0);
  }

  // What an install over a finished installation did: its data was kept (the disc image was not
  // read) and only the launcher, the game and their files were brought up to this package's.
  std::string reinstallSummary() const {
    return "Already installed in " + quotedPath(installFolder_) +
           ": the game data there was kept and the disc image was not read. " + describeFinish(finished_);
  }

  // Hands over to the new installation's launcher, or says where it is.
  void handOver() {
    const bool hadInterface = ui_ != nullptr;
    ui_.reset();
    const std::string message =
        "To play, open corvel-launcher in " + pathForMessage(installFolder_) + " (to play in VR, start SteamVR first).";
    if (environmentValue("CORVEL_LAUNCHER_TEST_PRESS") == "install") {
      std::cout << "install: done; would open " << pathText(installFolder_ / "corvel-launcher.exe") << "\n";
      std::cout.flush();
      return;
    }
    if (hadInterface) {
      startAndExit(installFolder_ / "corvel-launcher.exe", {});
      showMessageBox("Project Vantrel", message, false);
    }
    std::cout << message << "\n";
    std::cout.flush();
  }

  const StartOptions& options_;
  const fs::path launcherFolder_;
  std::unique_ptr<InstallerUi> ui_;
  HubInterface* hub_;
  const bool playNow_;
  const bool runningFromInstall_;
  const InstallFlowServices& services_;
  fs::path discImage_;
  fs::path installFolder_;
  fs::path converter_;
  FinishReport finished_;
  TemporaryConversion conversion_;
  std::optional<InterruptScope> stoppable_;
  int exitCode_ = 0;
};

}  // namespace

int runInstallFlow(const StartOptions& options, const fs::path& launcherFolder, std::unique_ptr<InstallerUi> ui,
                   HubInterface* hub, bool playNow, bool runningFromInstall, const InstallFlowServices& services) {
  return InstallRun(options, launcherFolder, std::move(ui), hub, playNow, runningFromInstall, services).run();
}

}  // namespace tovrik::launcher
