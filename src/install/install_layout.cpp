#include "install/install_layout.h"

#include <chrono>
#include <thread>
#include <vector>

#include "common/status.h"
#include "common/text.h"
#include "disc/known_discs.h"
#include "manage/folder_rules.h"
#include "platform/file_facts.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/system_error.h"
#include "platform/test_hooks.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConsoleCompanion = "corvel-launcher.com";
constexpr const char* kDocuments[] = {"README.txt", "README-VR.md", "EASTER-EGGS.md", "LEGAL.md"};

std::string systemMessage(const std::error_code& code) { return systemErrorText(code); }

bool endsWith(const std::string& text, std::string_view ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool endsWithDll(const fs::path& path) { return endsWith(asciiLower(pathText(path.filename())), ".dll"); }

fs::path withSuffix(const fs::path& path, const char* suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

// The regular files of a folder whose names end in ".dll" in any case.
std::vector<fs::path> librariesIn(const fs::path& folder) {
  std::vector<fs::path> libraries;
  listFolder(folder, [&](const ListedEntry& entry) {
    if (endsWithDll(entry.path) && (entry.link ? isRegularFile(entry.path) : entry.regularFile))
      libraries.push_back(entry.path);
    return true;
  });
  return libraries;
}

// Writes the source's bytes beside the destination as NAME.part; the destination itself is not
// touched, so a failure (a full disk) leaves the previous file as it was.
bool stage(const fs::path& source, const fs::path& destination, std::error_code& error) {
  const fs::path part = withSuffix(destination, ".part");
  if (copyFileContents(source, part, error)) return true;
  std::error_code ignored;
  removePath(part, ignored);
  return false;
}

// Renames a staged NAME.part over the destination.
bool commit(const fs::path& destination, std::error_code& error) {
  const fs::path part = withSuffix(destination, ".part");
  if (renamePath(part, destination, error)) return true;
  std::error_code ignored;
  removePath(part, ignored);
  return false;
}

// A file replaced whole: a reader, or a kill, never meets it half written.
bool copyWhole(const fs::path& source, const fs::path& destination, std::error_code& error) {
  return stage(source, destination, error) && commit(destination, error);
}

// A folder tree copied file by file, each file whole; existing files are replaced. Links in the
// package are copied as what they lead to.
bool copyFolderWhole(const fs::path& source, const fs::path& destination, std::error_code& error) {
  if (!createFolders(destination, error)) return false;
  std::vector<fs::path> entries;
  if (!listFolder(source, [&](const ListedEntry& entry) { return entries.push_back(entry.path), true; }, error))
    return false;
  for (const fs::path& entry : entries) {
    const fs::path target = destination / entry.filename();
    if (isFolder(entry) ? !copyFolderWhole(entry, target, error) : !copyWhole(entry, target, error)) return false;
  }
  return true;
}

// Puts a staged executable in place and keeps the previous one as NAME.old. Where the system
// allows it the previous file first gets NAME.old as a second name and the new one is renamed over
// NAME, so NAME holds a whole executable at every moment. Where it does not (no hard links, or a
// running program's file that can be renamed but not replaced) the previous file is moved aside
// first; a step cut off between the two renames is repaired by the next start
// (cleanUpAfterFinishing puts NAME.old back).
bool commitExecutable(const fs::path& destination, const std::string& role, std::error_code& error) {
  const fs::path part = withSuffix(destination, ".part");
  const fs::path old = withSuffix(destination, ".old");
  std::error_code ignored;
  if (!lookUpEntry(destination)) return commit(destination, error);

  removePath(old, ignored);
  // A file that a running program maps (Windows: the launcher updating itself) can be renamed but
  // not replaced: it is moved aside. Any other keeps its bytes under the .old name while the new
  // file is renamed over it, so the executable is never missing.
  if (!isFileInUse(destination)) {
    if (keepPreviousExecutable(destination, old, error)) {
      killPoint("finish:" + role + "-kept-as-old");
      if (renamePath(part, destination, error)) return true;
      removePath(old, ignored);  // the bytes still stand under the executable's own name
    }
  }
  renamePath(destination, old, ignored);
  killPoint("finish:" + role + "-moved-aside");
  if (renamePath(part, destination, error)) return true;
  renamePath(old, destination, ignored);
  removePath(part, ignored);
  return false;
}

// Whether the file stays in use through a short grace: a game that has just ended may hold its
// files a moment longer (Windows lets go of a program's image only after its process is gone), and
// a player who closed the game and pressed at once should not be told it still runs.
bool inUseAfterGrace(const fs::path& file) {
  constexpr auto kGrace = std::chrono::seconds(3);
  constexpr auto kPoll = std::chrono::milliseconds(100);
  const auto until = std::chrono::steady_clock::now() + kGrace;
  while (isFileInUse(file)) {
    if (std::chrono::steady_clock::now() >= until) return true;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

// A file the finishing step puts into the install folder.
struct Placed {
  fs::path source;
  fs::path destination;
  std::string role;  // names the kill points: "game", "launcher", "companion" or "library"
  bool executable = false;

  std::string failure(const std::error_code& code) const {
    return (executable ? "Could not install " : "Could not copy ") + pathForMessage(destination.filename()) + ": " +
           systemMessage(code);
  }
};

void removeStaged(const std::vector<Placed>& files) {
  for (const Placed& file : files) {
    std::error_code ignored;
    removePath(withSuffix(file.destination, ".part"), ignored);
  }
}

}  // namespace

bool hasGameData(const fs::path& folder) {
  const fs::path assets = folder / "assets";
  // A folder being removed after a move may still hold all of these for a while.
  return isRegularFile(assets / ".tovrik-assets") && isFolder(assets / "dataDir") &&
         isRegularFile(assets / "dataDir" / "parms" / "gamePrms.bin") && !isBeingRemoved(folder);
}

std::string installedVariant(const fs::path& folder) {
  // The marker is the launcher's own: a link, a pipe, a device or anything larger than a line
  // counts as no marker at all.
  std::string bytes;
  std::error_code error;
  constexpr std::uintmax_t kLargest = 4096;  // one name on one line
  const fs::path tag = folder / "assets" / ".tovrik-build";
  const FileRead read = readRegularFile(tag, bytes, error, kLargest);
  if (read == FileRead::Read) {
    const std::string variant = normalizeVariant(bytes.substr(0, bytes.find('\n')));
    if (!variant.empty()) return variant;
  } else if (read != FileRead::Missing) {
    reportUnreadableFile(tag, fileReadReason(read, error, kLargest), "the game build is told by the installed files");
  }
  return isFolder(folder / "assets" / "dataDir" / "screen" / "ger_tex") ? "corvel-pal" : kDefaultVariant;
}

std::string describeFinish(const FinishReport& report) {
  auto listed = [](const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
      if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
      text += names[i];
    }
    return text;
  };
  std::vector<std::string> parts;
  if (!report.replaced.empty()) parts.push_back("replaced " + listed(report.replaced));
  if (!report.added.empty()) parts.push_back("added " + listed(report.added));
  if (!report.removed.empty()) parts.push_back("removed " + listed(report.removed));
  if (parts.empty()) return "Nothing needed to be copied.";
  std::string sentence;
  for (size_t i = 0; i < parts.size(); ++i) sentence += (i > 0 ? "; " : "") + parts[i];
  sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  return sentence + ".";
}

bool installLauncherAndGame(const fs::path& launcherFolder, const fs::path& installFolder, std::string& error,
                            FinishReport* report) {
  FinishReport unused;
  FinishReport& done = report ? *report : unused;
  done = {};
  // Whether a name was there before this step wrote it: the report tells replaced from added.
  auto noteWritten = [&done](const fs::path& destination, bool existed) {
    (existed ? done.replaced : done.added).push_back(pathText(destination.filename()));
  };
  if (isSameFile(launcherFolder, installFolder)) return true;
  const std::string variant = installedVariant(installFolder);
  const bool wasInstall = looksLikeInstall(installFolder);

  // Nothing may change while the game (or a library it loaded) runs from the install folder.
  std::vector<fs::path> candidates = {installFolder / "corvel.exe"};
  for (const auto& library : librariesIn(installFolder)) candidates.push_back(library);
  for (const auto& candidate : candidates) {
    if (inUseAfterGrace(candidate)) {
      return fail(error, "Project Vantrel is running from " + pathForMessage(installFolder) + " (" +
                             pathForMessage(candidate.filename()) + " is in use). Close the game, then try again: nothing "
                             "was changed.");
    }
  }

  std::error_code created;
  if (!createFolders(installFolder, created))
    return fail(error, "Could not create the install folder: " + systemMessage(created));

  const fs::path game = gameSourcePath(launcherFolder, variant, "");
  if (game.empty() || !isRegularFile(game)) return fail(error, missingGameMessage(variant));
  const fs::path launcher = launcherFolder / "corvel-launcher.exe";
  if (!isRegularFile(launcher)) return fail(error, "The package is incomplete: missing " + pathForMessage(launcher) + ".");

  // The executables and libraries are all written under temporary names first, so that a full
  // disk stops the step before any of them changes; then each is renamed into place.
  std::vector<Placed> files = {{game, installFolder / "corvel.exe", "game", true},
                               {launcher, installFolder / "corvel-launcher.exe", "launcher", true}};
  // The Windows launcher's console companion, through which shells run it, goes where it goes.
  const fs::path companion = launcherFolder / kConsoleCompanion;
  if (isRegularFile(companion)) files.push_back({companion, installFolder / kConsoleCompanion, "companion", true});
  for (const auto& library : librariesIn(launcherFolder)) {
    files.push_back({library, installFolder / library.filename(), "library", false});
  }
  std::erase_if(files, [](const Placed& file) { return isSameFile(file.source, file.destination); });
  std::vector<bool> existed;
  for (const Placed& file : files) existed.push_back(lookUpEntry(file.destination).has_value());
  for (size_t i = 0; i < files.size(); ++i) {
    std::error_code copied;
    if (!stage(files[i].source, files[i].destination, copied)) {
      removeStaged({files.begin(), files.begin() + static_cast<std::ptrdiff_t>(i)});
      return fail(error, files[i].failure(copied));
    }
    killPoint("finish:" + files[i].role + "-staged");
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const Placed& file = files[i];
    std::error_code placed;
    if (!(file.executable ? commitExecutable(file.destination, file.role, placed) : commit(file.destination, placed))) {
      removeStaged({files.begin() + static_cast<std::ptrdiff_t>(i) + 1, files.end()});
      return fail(error, file.failure(placed));
    }
    noteWritten(file.destination, existed[i]);
    killPoint("finish:" + file.role + "-installed");
  }

  // Libraries an older package shipped and the new one no longer does would be loaded by mistake.
  if (wasInstall) {
    for (const char* name : {"SDL2.dll", "libwinpthread-1.dll"}) {
      std::error_code ignored;
      if (lookUpEntry(launcherFolder / name) || !lookUpEntry(installFolder / name)) continue;
      if (removePath(installFolder / name, ignored)) done.removed.push_back(name);
    }
    killPoint("finish:old-libraries-removed");
  }

  for (const char* name : {"vr", "LICENSES"}) {
    if (!isFolder(launcherFolder / name)) continue;
    std::error_code copied;
    const bool folderExisted = lookUpEntry(installFolder / name).has_value();
    if (!copyFolderWhole(launcherFolder / name, installFolder / name, copied)) {
      return fail(error, std::string("Could not copy the ") + name + " folder: " + systemMessage(copied));
    }
    noteWritten(installFolder / name, folderExisted);
    killPoint(std::string("finish:") + asciiLower(name) + "-copied");
  }

  for (const char* name : kDocuments) {
    if (!isRegularFile(launcherFolder / name)) continue;
    std::error_code copied;
    const bool documentExisted = lookUpEntry(installFolder / name).has_value();
    if (!copyWhole(launcherFolder / name, installFolder / name, copied)) {
      return fail(error, std::string("Could not copy ") + name + ": " + systemMessage(copied));
    }
    noteWritten(installFolder / name, documentExisted);
    killPoint("finish:document-copied");
  }
  return true;
}

void cleanUpAfterFinishing(const fs::path& folder) {
  std::error_code ignored;
  for (const char* name : {"corvel.exe", "corvel-launcher.exe", kConsoleCompanion}) {
    const fs::path executable = folder / name;
    const fs::path old = withSuffix(executable, ".old");
    removePath(withSuffix(executable, ".part"), ignored);
    if (isRegularFile(executable)) {
      removePath(old, ignored);
    } else if (isRegularFile(old) && !lookUpEntry(executable)) {
      renamePath(old, executable, ignored);
    }
  }
  // Libraries and documents whose step was cut off before they got their names.
  std::vector<fs::path> leftovers;
  listFolder(folder, [&](const ListedEntry& entry) {
    const std::string name = pathText(entry.path.filename());
    if (!endsWith(name, ".part") || !entry.regularFile) return true;
    const fs::path placed = entry.path.parent_path() / entry.path.stem();
    bool ours = endsWithDll(placed);
    for (const char* document : kDocuments) ours = ours || pathText(placed.filename()) == document;
    if (ours) leftovers.push_back(entry.path);
    return true;
  });
  for (const fs::path& leftover : leftovers) removePath(leftover, ignored);
}

}  // namespace tovrik::launcher
