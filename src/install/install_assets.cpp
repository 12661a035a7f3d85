#include "install/install_assets.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "common/status.h"
#include "common/text.h"
#include "disc/disc_image.h"
#include "disc/known_discs.h"
#include "install/file_table.h"
#include "install/needed_files.h"
#include "manage/folder_rules.h"
#include "platform/file_facts.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/interrupt.h"
#include "platform/replace_file.h"
#include "platform/self.h"
#include "platform/system_error.h"

namespace tovrik::launcher {
namespace {

std::string systemMessage(const std::error_code& code) { return systemErrorText(code); }

// The markers are what make the folder an installation, so each is replaced whole and flushed:
// an install that reports success always has them, complete, even after a power cut.
bool writeMarker(const std::filesystem::path& path, const std::string& line, std::string& error) {
  std::filesystem::path failed;
  std::error_code reason;
  if (replaceFileWhole(path, line, &failed, &reason)) return true;
  return fail(error, "Could not write " + pathForMessage(failed) + ": " + withoutFullStop(systemMessage(reason)) +
                         ". Check that the install folder's drive has free space and can be written to.");
}

void removeFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  removeTree(folder, ignored);
}

// Renames the finished tree to `assets`. A file manager or a virus scanner briefly holding the
// folder shows as "permission denied" or "busy", so those are tried again after short pauses.
std::error_code renameIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
  constexpr int kPausesMs[] = {250, 500, 750, 1000};
  std::error_code result;
  for (int attempt = 0;; ++attempt) {
    if (lookUpEntry(to)) {
      result = std::make_error_code(std::errc::file_exists);
    } else {
      result.clear();
      renamePath(from, to, result);
      if (!result) return result;
    }
    const bool transient = result == std::errc::permission_denied || result == std::errc::device_or_resource_busy;
    if (!transient || attempt >= 4) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPausesMs[attempt]));
  }
}

// Extractions of runs that were killed (their process is gone) are removed, with a line saying so;
// a live one belongs to another launcher installing into the same folder and stays.
void removeAbandonedExtractions(const std::filesystem::path& installFolder) {
  for (const auto& removed : removeAbandonedPartialInstalls(installFolder)) {
    std::cout << "install: removed the unfinished install folder " << quotedPath(removed)
              << " left by an install that was stopped\n";
    std::cout.flush();
  }
}

}  // namespace

bool installAssets(const std::filesystem::path& image, const std::filesystem::path& installFolder,
                   std::string& error, const InstallProgress& progress) {
  // Ctrl-C, a termination request or the window's close stops the extraction, which then removes
  // its folder; a signal ends the process only after that (when the outermost scope ends).
  InterruptScope interruptible;
  DiscHeader header;
  if (!readDiscHeader(image, header, error)) return false;
  if (!identifyDisc(header, error)) return false;
  // The table is looked at before anything is written: a disc that lacks the game's data, or puts
  // a folder where a file the launcher or the game needs goes, is refused with nothing created.
  NeededFiles needed;
  std::string treeError;
  if (!walkDiscTree(
          image, NeededFiles::kDepth,
          [&](const std::vector<std::string_view>& names, bool isFolder) { needed.see(names, isFolder); }, treeError))
    return fail(error, "Extraction failed: " + treeError);
  if (!needed.check(error)) return false;

  const std::filesystem::path target = installFolder / "assets";
  const std::filesystem::path temporary =
      installFolder / (kPartialInstallPrefix + std::to_string(currentProcessId()));

  std::error_code created;
  if (!createFolders(installFolder, created))
    return fail(error, "Could not create the install folder: " + systemMessage(created));
  removeAbandonedExtractions(installFolder);
  if (lookUpEntry(temporary)) {
    return fail(error, "A temporary extraction already exists at " + pathForMessage(temporary) +
                           ". Remove it by hand if nothing is using it.");
  }

  const KnownDisc* disc = findKnownDisc(header);
  const std::string variant = disc ? disc->variant : std::string(kDefaultVariant);

  std::cout << "Extracting the game data. Your disc image is not copied or modified...\n";
  std::cout.flush();
  unsigned lastPercent = 101;
  std::string extractError;
  const bool extracted = extractDisc(
      image, temporary, extractError,
      [&](std::uint32_t index, std::uint32_t total, const std::string& name) {
        const unsigned percent = total == 0 ? 100u : static_cast<unsigned>(std::uint64_t{index} * 100 / total);
        if (percent == lastPercent) return;
        std::cout << "\r[" << percent << "%] " << name << "          ";
        std::cout.flush();
        if (progress) progress(percent, name);
        lastPercent = percent;
      },
      true);
  std::cout << "\n";
  std::cout.flush();
  if (!extracted) {
    removeFolder(temporary);
    if (interruptRequested()) return fail(error, kInstallCancelled);
    return fail(error, "Extraction failed: " + extractError);
  }

  if (!isRegularFile(temporary / "dataDir" / "parms" / "gamePrms.bin")) {
    removeFolder(temporary);
    return fail(error, "The image does not contain the expected dataDir tree.");
  }
  if (!writeMarker(temporary / ".tovrik-assets", header.gameId + " revision=" + std::to_string(header.revision) + "\n",
                   error) ||
      !writeMarker(temporary / ".tovrik-build", variant + "\n", error)) {
    removeFolder(temporary);
    return false;
  }

  if (lookUpEntry(target)) {
    removeFolder(temporary);
    return fail(error, "An assets folder already exists at " + pathForMessage(target) +
                           ". It will not be overwritten automatically.");
  }
  // A stop asked for after the last file still stops: the install is not made complete under it.
  if (interruptRequested()) {
    removeFolder(temporary);
    return fail(error, kInstallCancelled);
  }
  if (progress) progress(100, "Finishing installation...");

  const std::error_code renamed = renameIntoPlace(temporary, target);
  if (renamed) {
    return fail(error, "Could not finish the installation: " + withoutFullStop(systemMessage(renamed)) +
                           ". Close programs using the install folder. The extracted files remain at " +
                           pathText(temporary) +
                           ". Choose another install folder, or remove that partial folder before trying again.");
  }
  // The new name of the folder lives in the install folder: flushed, it survives a power cut.
  std::error_code notFlushed;
  flushFolderToDisk(target.parent_path(), notFlushed);
  std::cout << "Game data installed in " << quotedPath(target) << "\n";
  std::cout.flush();
  return true;
}

}  // namespace tovrik::launcher
