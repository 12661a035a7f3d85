#include "install/install_layout.h"

#include <fstream>
#include <vector>

#include "common/file_facts.h"
#include "common/status.h"
#include "common/text.h"
#include "disc/known_discs.h"
#include "manage/folder_rules.h"
#include "platform/files.h"

namespace tovrik::launcher {
namespace {

std::string systemMessage(const std::error_code& code) { return trimmed(code.message()); }

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ignored;
  return std::filesystem::equivalent(a, b, ignored);
}

bool endsWithDll(const std::filesystem::path& path) {
  const std::string name = asciiLower(pathText(path.filename()));
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".dll") == 0;
}

// The regular files of a folder whose names end in ".dll" in any case.
std::vector<std::filesystem::path> librariesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> libraries;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_regular_file(kind) && endsWithDll(it->path())) libraries.push_back(it->path());
  }
  return libraries;
}

// Puts an executable in place. An existing one is moved aside to NAME.old first: a running
// program's file can be renamed but not always overwritten.
bool installExecutable(const std::filesystem::path& source, const std::filesystem::path& destination,
                       std::string& error) {
  if (isSameFile(source, destination)) return true;
  std::error_code ignored;
  if (std::filesystem::exists(std::filesystem::symlink_status(destination, ignored))) {
    std::filesystem::path old = destination;
    old += ".old";
    std::filesystem::remove(old, ignored);
    std::filesystem::rename(destination, old, ignored);
  }
  std::error_code copied;
  std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing, copied);
  if (copied) {
    return fail(error, "Could not install " + pathText(destination.filename()) + ": " + systemMessage(copied));
  }
  return true;
}

}  // namespace

bool hasGameData(const std::filesystem::path& folder) {
  const std::filesystem::path assets = folder / "assets";
  return isRegularFile(assets / ".tovrik-assets") && isFolder(assets / "dataDir") &&
         isRegularFile(assets / "dataDir" / "parms" / "gamePrms.bin");
}

std::string installedVariant(const std::filesystem::path& folder) {
  std::ifstream build(folder / "assets" / ".tovrik-build", std::ios::binary);
  std::string line;
  if (build.is_open() && std::getline(build, line)) {
    const std::string variant = normalizeVariant(line);
    if (!variant.empty()) return variant;
  }
  return isFolder(folder / "assets" / "dataDir" / "screen" / "ger_tex") ? "corvel-pal" : kDefaultVariant;
}

bool installLauncherAndGame(const std::filesystem::path& launcherFolder, const std::filesystem::path& installFolder,
                            std::string& error) {
  if (isSameFile(launcherFolder, installFolder)) return true;
  const std::string variant = installedVariant(installFolder);
  const bool wasInstall = looksLikeInstall(installFolder);

  // Nothing may change while the game (or a library it loaded) runs from the install folder.
  std::vector<std::filesystem::path> candidates = {installFolder / "corvel.exe"};
  for (const auto& library : librariesIn(installFolder)) candidates.push_back(library);
  for (const auto& candidate : candidates) {
    if (isFileInUse(candidate)) {
      return fail(error, "Project Vantrel is running from " + pathText(installFolder) + " (" +
                             pathText(candidate.filename()) + " is in use). Close the game, then try again: nothing "
                             "was changed.");
    }
  }

  std::error_code created;
  std::filesystem::create_directories(installFolder, created);
  if (created) return fail(error, "Could not create the install folder: " + systemMessage(created));

  const std::filesystem::path game = gameSourcePath(launcherFolder, variant, "");
  if (game.empty() || !isRegularFile(game)) return fail(error, missingGameMessage(variant));
  if (!installExecutable(game, installFolder / "corvel.exe", error)) return false;
  const std::filesystem::path launcher = launcherFolder / "corvel-launcher.exe";
  if (!isRegularFile(launcher)) return fail(error, "The package is incomplete: missing " + pathText(launcher) + ".");
  if (!installExecutable(launcher, installFolder / "corvel-launcher.exe", error)) return false;

  for (const auto& library : librariesIn(launcherFolder)) {
    const std::filesystem::path destination = installFolder / library.filename();
    if (isSameFile(library, destination)) continue;
    std::error_code copied;
    std::filesystem::copy_file(library, destination, std::filesystem::copy_options::overwrite_existing, copied);
    if (copied) return fail(error, "Could not copy " + pathText(library.filename()) + ": " + systemMessage(copied));
  }

  // Libraries an older package shipped and the new one no longer does would be loaded by mistake.
  if (wasInstall) {
    for (const char* name : {"SDL2.dll", "libwinpthread-1.dll"}) {
      std::error_code ignored;
      if (!std::filesystem::exists(launcherFolder / name, ignored)) std::filesystem::remove(installFolder / name, ignored);
    }
  }

  for (const char* name : {"vr", "LICENSES"}) {
    if (!isFolder(launcherFolder / name)) continue;
    std::error_code copied;
    std::filesystem::copy(launcherFolder / name, installFolder / name,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          copied);
    if (copied) return fail(error, std::string("Could not copy the ") + name + " folder: " + systemMessage(copied));
  }

  for (const char* name : {"README.txt", "README-VR.md", "EASTER-EGGS.md", "LEGAL.md"}) {
    if (!isRegularFile(launcherFolder / name)) continue;
    std::error_code copied;
    std::filesystem::copy_file(launcherFolder / name, installFolder / name,
                               std::filesystem::copy_options::overwrite_existing, copied);
    if (copied) return fail(error, std::string("Could not copy ") + name + ": " + systemMessage(copied));
  }
  return true;
}

}  // namespace tovrik::launcher
