#include "core/install_flow.h"

#include <iostream>
#include <optional>

#include "common/file_facts.h"
#include "common/text.h"
#include "core/game_launch.h"
#include "disc/compressed_image.h"
#include "disc/conversion.h"
#include "disc/disc_image.h"
#include "disc/known_discs.h"
#include "install/install_assets.h"
#include "install/install_layout.h"
#include "manage/shortcuts.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/interrupt.h"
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
  std::cout << "Instalador en modo texto (sin Zenity/KDialog).\n";
  return pathFromText(promptLine("Path to your Tovrik disc image (.iso/.gcm/.ciso): "));
}

int runInstallFlow(const StartOptions& options, const fs::path& launcherFolder, std::unique_ptr<Hub> hub,
                   bool playNow, bool runningFromInstall) {
  HubInterface* hubView = hub.get();
  return runInstallFlow(options, launcherFolder, std::unique_ptr<InstallerUi>(std::move(hub)), hubView, playNow,
                        runningFromInstall);
}

int runInstallFlow(const StartOptions& options, const fs::path& launcherFolder, std::unique_ptr<InstallerUi> ui,
                   HubInterface* hub, bool playNow, bool runningFromInstall, const InstallFlowServices& services) {
  fs::path discImage = options.discImage;
  fs::path installFolder = options.installFolder;
  fs::path converter = options.converterProgram;
  TemporaryConversion conversion;
  const InstallerUi::PathPicker pickDiscImage = [] { return pathText(chooseDiscImage()); };
  const InstallerUi::PathPicker pickInstallFolder = [] { return pathText(pickFolder("Choose the install folder")); };

  for (;;) {
    conversion.clear();
    std::string error;
    // Held from the conversion to the end of the extraction: Ctrl-C and the window's close then
    // only ask the work to stop, so that it removes what it made before the launcher goes.
    std::optional<InterruptScope> stoppable;
    // A failure offers the setup again through the window; without one the flow ends with 1.
    // The temporary conversion goes first; ending the scope then ends the process when a signal
    // stopped the work. A close of the window stopped it when the request is still pending.
    auto failed = [&](const std::string& message) {
      conversion.clear();
      const bool wasStoppable = stoppable.has_value();
      stoppable.reset();
      if (wasStoppable && interruptRequested()) {
        clearInterrupt();
        if (ui) return reportInstallError(ui.get(), kCancelled);
      }
      return reportInstallError(ui.get(), message);
    };

    // 1. The paths.
    if (!playNow) {
      if (options.installFolderGiven) {
        installFolder = options.installFolder.empty() ? defaultInstallFolder() : options.installFolder;
      } else if (ui || hasDialogs()) {
        if (!ui) {
          ui = services.openInstallerWindow ? services.openInstallerWindow(error) : nullptr;
          if (!ui) {
            std::cerr << "Could not open the installer: " << error << "\n";
            return 1;
          }
        }
        std::string chosenImage;
        std::string chosenFolder;
        if (!ui->chooseInstall(pickDiscImage, pickInstallFolder, chosenImage, chosenFolder)) {
          if (hub && hub->playRequested() && runningFromInstall) {
            ui.reset();
            launchGame(launcherFolder, launcherFolder / "corvel.exe");
          }
          if (hub && hub->updateRequested() && services.runUpdate) {
            services.runUpdate(*hub, launcherFolder, runningFromInstall);
          }
          return 0;
        }
        discImage = pathFromText(chosenImage);
        installFolder = pathFromText(chosenFolder);
      } else {
        if (!stdinIsTerminal()) {
          std::cerr << "The graphical installer needs Zenity or KDialog.\n"
                       "Install zenity (Debian/Ubuntu: sudo apt install zenity; Arch: sudo pacman -S zenity)\n"
                       "or run corvel-launcher from a terminal to use the text installer.\n";
          return 1;
        }
        discImage = promptDiscImage();
        if (discImage.empty()) {
          std::cerr << "No disc image was chosen.\n";
          return 1;
        }
        const fs::path defaultFolder = defaultInstallFolder();
        const std::string answer = promptLine("Install folder [" + pathText(defaultFolder) + "]: ");
        installFolder = answer.empty() ? defaultFolder : pathFromText(answer);
      }
    }
    // 2. Playing uses the installation the launcher runs from.
    if (playNow) installFolder = launcherFolder;

    bool justInstalled = false;
    // 3. Data already there: only the finishing step runs.
    if (!hasGameData(installFolder)) {
      if (ui) ui->setNote("");

      // 5. The disc image.
      if (discImage.empty()) {
        if (hasDialogs()) discImage = chooseDiscImage();
        if (discImage.empty() && stdinIsTerminal()) discImage = promptDiscImage();
        if (discImage.empty()) {
          if (ui) return 0;
          std::cerr << "No disc image was chosen.\n";
          return 1;
        }
      }
      fs::path image = discImage;
      // A close left over from earlier work (the update's progress screen) is not meant for this.
      clearInterrupt();
      stoppable.emplace();

      // 6. Compressed images become a temporary ISO first, unless their first bytes already show
      // that they hold no supported GameCube disc (the converter may never end on such an image).
      if (needsConversion(image)) {
        if (!checkBeforeConversion(image, error)) {
          if (failed(error)) continue;
          return 1;
        }
        if (converter.empty()) converter = findConverter(launcherFolder);
        if (converter.empty() && ui) converter = chooseDolphinTool();
        if (converter.empty()) {
          if (failed("Compressed images need dolphin-tool from a Dolphin installation. Choose it when prompted, or "
                     "select an ISO/GCM. For command-line installs, use --dolphin-tool PATH."))
            continue;
          return 1;
        }
        auto showConverting = [&] {
          if (ui) ui->progress(101, "Preparing a temporary ISO", "Converting disc");
        };
        showConverting();
        std::cout << "Converting the disc to a temporary ISO...\n";
        std::cout.flush();
        ConverterWatch watch;
        watch.onTick = showConverting;
        watch.stallLimit = converterStallLimit();
        const Converter convert = [&](const fs::path& in, const fs::path& out, std::string& convertError) {
          return runConverter(converter, in, out, watch, convertError);
        };
        if (!convertToTemporaryIso(conversion, image, convert, error)) {
          converter.clear();  // the next attempt looks for a converter again
          if (failed(error)) continue;
          return 1;
        }
        image = conversion.isoPath;
      }

      // 7. Only the forms the reader understands.
      const std::string extension = asciiLower(pathText(image.extension()));
      if (extension != ".iso" && extension != ".gcm" && extension != ".ciso") {
        if (failed("Choose an ISO, GCM or CISO (NKit) image, or an RVZ/WIA/GCZ with dolphin-tool available.")) continue;
        return 1;
      }

      // 8. Open and describe.
      DiscImageInfo info;
      if (!openDiscImage(image, info, error)) {
        if (failed(error)) continue;
        return 1;
      }
      std::cout << "Disc image: " << describeDiscImage(info) << "\n";
      std::cout.flush();

      // 9. Identify.
      DiscHeader header;
      if (!readDiscHeader(image, header, error) || !identifyDisc(header, error)) {
        if (failed(error)) continue;
        return 1;
      }

      // 10. The package must hold the game build for this disc.
      const KnownDisc* known = findKnownDisc(header);
      const std::string variant = known ? known->variant : std::string(kDefaultVariant);
      if (packagedGameBuild(launcherFolder, variant).empty()) {
        if (failed(missingGameMessage(variant))) continue;
        return 1;
      }

      // 11. Integrity. A CISO shorter than its own block map is refused whatever the options:
      // skipping the reference check must not install zeros in place of the missing tail.
      if (info.isCiso && info.cisoCutShort) {
        if (failed("This disc image is incomplete: it is " + std::to_string(info.fileSize) +
                   " bytes, and its own block map needs " + std::to_string(info.requiredFileSize) +
                   ". It was probably cut short while copying or downloading. Copy it again from the original."))
          continue;
        return 1;
      }
      if (!options.skipVerify) {
        if (!info.isCiso && !info.isNkit && known != nullptr && known->referenceDigest.empty()) {
          // A build without this disc's reference digest checks the disc by its structure.
          if (!checkDiscStructure(image, error)) {
            if (failed(error)) continue;
            return 1;
          }
          std::cout << "No reference digest for " << known->name
                    << " in this build: structure checked, every extracted file is verified.\n";
          std::cout.flush();
          if (ui) {
            ui->setNote(noReferenceNote(*known));
            ui->progress(101, "", "Checked the disc's structure (no reference digest)");
          }
        } else if (!info.isCiso && !info.isNkit) {
          if (ui) {
            ui->progress(0, "", "Checking disc");
          } else {
            std::cout << "Checking the image...";
            std::cout.flush();
          }
          const auto onPercent = [&](unsigned percent) {
            if (ui) ui->progress(static_cast<int>(percent), "", "Checking disc");
          };
          if (!verifyDiscImage(image, error, onPercent)) {
            if (!ui) std::cout << "\n";
            std::cout.flush();
            if (failed(error)) continue;
            return 1;
          }
          if (!ui) {
            std::cout << " ok.\n";
            std::cout.flush();
          }
        } else {
          std::cout << "No reference-dump check for CISO/NKit images (they cannot match it by construction): "
                       "structure checked, every extracted file is verified.\n";
          std::cout.flush();
          if (ui) {
            ui->setNote(cisoNote(info));
            ui->progress(101, "", "Checked the CISO/NKit image (no reference check)");
          }
        }
      }

      // 12. Extract.
      const auto onExtract = [&](unsigned percent, const std::string& text) {
        if (ui) ui->progress(static_cast<int>(percent), text, text == "Finishing installation..." ? "Finishing" : "Extracting");
      };
      if (!installAssets(image, installFolder, error, onExtract)) {
        if (failed(error)) continue;
        return 1;
      }
      conversion.clear();
      // The data is in place: a request that came too late to stop it is dropped with the scope
      // (a signal still ends the process here, and the next start only runs the finishing step).
      stoppable.reset();
      clearInterrupt();
      justInstalled = true;
    }

    // 13. Finish: the game and the launcher beside the data.
    if (ui) ui->progress(100, "Installing the launcher and game", "Finishing");
    if (!installLauncherAndGame(launcherFolder, installFolder, error)) {
      if (failed(error)) continue;
      return 1;
    }
    clearInterrupt();  // a close during the finishing step came too late to stop anything

    // 14. Completion.
    if (ui && !playNow) {
      const std::string hint = isSteamOS() ? addToSteamAtInstall(installFolder)
                                           : "To start it from Steam or SteamVR's library, press Add to Steam in its launcher.";
      ui->setNote(ui->note.empty() ? hint : ui->note + "\n\n" + hint);
      ui->offeredShortcuts = shortcutChoices();
      ui->shortcutsAccepted = false;
      ui->showComplete(pathText(installFolder), !options.extractOnly);
      if (ui->shortcutsAccepted) {
        const std::string shortcutError = applyShortcutChoices(installFolder / "corvel-launcher.exe", ui->offeredShortcuts);
        if (!shortcutError.empty() && hub) hub->ask("Shortcut not made", shortcutError, "OK", "", true);
      }
    } else if (justInstalled) {
      std::cout << "Installed in: " << quotedPath(installFolder) << "\n";
      std::cout.flush();
    }

    // 15.
    if (options.extractOnly) return 0;

    // 16.
    const fs::path game = installFolder / "corvel.exe";
    if (!isRegularFile(game)) {
      std::cerr << "The game executable is not next to the launcher: " << quotedPath(game) << "\n";
      return 1;
    }

    // 17.
    if (playNow) {
      ui.reset();
      launchGame(installFolder, game);
    }

    // 18. Hand over to the new installation's launcher, or say where it is.
    const bool hadInterface = ui != nullptr;
    ui.reset();
    const std::string message =
        "To play, open corvel-launcher in " + pathText(installFolder) + " (to play in VR, start SteamVR first).";
    if (environmentValue("CORVEL_LAUNCHER_TEST_PRESS") == "install") {
      std::cout << "install: done; would open " << pathText(installFolder / "corvel-launcher.exe") << "\n";
      std::cout.flush();
    } else {
      if (hadInterface) {
        startAndExit(installFolder / "corvel-launcher.exe", {});
        showMessageBox("Project Vantrel", message, false);
      }
      std::cout << message << "\n";
      std::cout.flush();
    }
    return 0;
  }
}

}  // namespace tovrik::launcher
