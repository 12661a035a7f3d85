#include "steam/steam_library.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/status.h"
#include "common/text.h"
#include "platform/environment.h"
#include "platform/file_facts.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/self.h"
#include "platform/steam_host.h"
#include "platform/system_error.h"
#include "steam/text_vdf.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAppName = "Project Vantrel";
constexpr const char* kLauncherFile = "corvel-launcher.exe";
// The first SteamID64 of an individual account; the account number is the difference.
constexpr std::uint64_t kSteamId64Base = 76561197960265728ull;

// The whole of one of Steam's files, or no value with `problem` set when it cannot be read. It is
// opened without ever waiting and must be a regular file: a named pipe or a device in its place is
// refused at once. A missing file leaves `problem` empty.
std::optional<std::string> readSteamFile(const fs::path& path, std::string& problem) {
  constexpr std::uintmax_t kLargest = 256u << 20;  // far beyond any list of games
  std::string bytes;
  std::error_code error;
  const FileRead result = readRegularFile(path, bytes, error, kLargest);
  problem = fileReadReason(result, error, kLargest);
  if (result != FileRead::Read) return std::nullopt;
  return bytes;
}

std::optional<std::string> readSteamFile(const fs::path& path) {
  std::string ignored;
  return readSteamFile(path, ignored);
}

bool allDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool sameAsciiText(std::string_view a, std::string_view b) { return asciiLower(a) == asciiLower(b); }

const TextVdfNode* firstTextChild(const std::vector<TextVdfNode>& list, std::string_view key) {
  for (const auto& node : list) {
    if (sameAsciiText(node.key, key)) return &node;
  }
  return nullptr;
}

const BinaryVdfNode* firstBinaryChild(const BinaryVdfNode& map, std::string_view name) {
  for (const auto& child : map.children) {
    if (sameAsciiText(child.name, name)) return &child;
  }
  return nullptr;
}

// The account folder of the most recent sign-in in config/loginusers.vdf, or an empty path.
fs::path accountFromLoginUsers(const fs::path& steamFolder) {
  const fs::path file = steamFolder / "config" / "loginusers.vdf";
  std::string unreadable;
  const auto bytes = readSteamFile(file, unreadable);
  if (!unreadable.empty()) {
    std::fprintf(stderr, "%s can't be read (%s): the account is taken from the userdata folders.\n",
                 pathText(file).c_str(), unreadable.c_str());
    std::fflush(stderr);
  }
  std::vector<TextVdfNode> root;
  if (!bytes || !readTextVdf(*bytes, root) || root.empty()) return {};
  const TextVdfNode* users = firstTextChild(root, "users");
  if (!users || !users->isBlock) return {};
  for (const auto& user : users->children) {
    if (!user.isBlock || !allDigits(user.key)) continue;
    const TextVdfNode* mostRecent = firstTextChild(user.children, "MostRecent");
    if (!mostRecent || mostRecent->value != "1") continue;
    std::uint64_t steamId = 0;
    const auto [end, problem] = std::from_chars(user.key.data(), user.key.data() + user.key.size(), steamId);
    // A number too large for 64 bits is no SteamID64.
    if (problem != std::errc() || steamId <= kSteamId64Base) continue;
    const fs::path folder = steamFolder / "userdata" / std::to_string(steamId - kSteamId64Base);
    if (isFolder(folder)) return folder;
  }
  return {};
}

// The userdata/<digits> folder used last, by the time of its config/localconfig.vdf (or its own
// time); "0" is Steam's folder for no account and never counts.
fs::path accountFromUserdata(const fs::path& steamFolder) {
  std::error_code error;
  fs::directory_iterator entries(steamFolder / "userdata", error);
  if (error) return {};
  fs::path newest;
  std::optional<fs::file_time_type> newestTime;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path& folder = entries->path();
    const std::string name = pathText(folder.filename());
    std::error_code ignored;
    if (!allDigits(name) || name == "0" || !fs::is_directory(folder, ignored)) continue;
    fs::file_time_type time = fs::last_write_time(folder / "config" / "localconfig.vdf", ignored);
    if (ignored) {
      ignored.clear();
      time = fs::last_write_time(folder, ignored);
      if (ignored) time = fs::file_time_type::min();
    }
    if (!newestTime || time > *newestTime) {
      newest = folder;
      newestTime = time;
    }
  }
  return newest;
}

std::string systemReason(const std::error_code& error) { return systemErrorText(error); }

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

// How long a launcher waits for another one that is changing the list.
constexpr std::chrono::seconds kLockPatience{60};

// The list as read from the disk: parsed into `root`, with `hadFile` telling whether there was a
// file. False with the reason in `message`.
bool readShortcutList(const fs::path& listPath, BinaryVdfList& root, bool& hadFile, std::string& message) {
  root.clear();
  std::string problem;
  const auto bytes = readSteamFile(listPath, problem);
  hadFile = bytes.has_value();
  if (!bytes) {
    if (problem.empty()) return true;  // no list yet: a new one is made
    return fail(message, "Steam's list of non-Steam games could not be read (" + pathForMessage(listPath) + "): " +
                             withoutFullStop(problem));
  }
  std::string readError;
  if (!bytes->empty() && !readBinaryVdf(*bytes, root, readError))
    return fail(message, "Steam's list of non-Steam games is in a form this launcher doesn't know (" + readError + ")");
  return true;
}

// The list's map of shortcuts, made when the list has none; null with `message` set when an entry
// of that name is not a map (anything added to it would be dropped on writing, and a success
// reported that never happened).
BinaryVdfNode* shortcutMap(BinaryVdfList& root, std::string& message) {
  BinaryVdfNode* list = findShortcutList(root);
  if (list && list->type != binary_vdf_type::Map) {
    message = "Steam's list of non-Steam games is in a form this launcher doesn't know (its \"" + list->name +
              "\" entry is not a map)";
    return nullptr;
  }
  if (!list) {
    BinaryVdfNode shortcuts;
    shortcuts.type = binary_vdf_type::Map;
    shortcuts.name = "shortcuts";
    root.push_back(std::move(shortcuts));
    list = &root.back();
  }
  return list;
}

// Whether the list's bytes hold an entry for the program.
bool listHolds(const std::string& bytes, const ShortcutRequest& request, std::string& readError) {
  BinaryVdfList root;
  if (!readBinaryVdf(bytes, root, readError)) return false;
  const BinaryVdfNode* list = findShortcutList(root);
  if (!list || !findShortcutByExe(*list, shortcutExeText(request.program))) {
    readError = "the new entry is missing";
    return false;
  }
  return true;
}

// Writes a file of this process's own, flushed to the disk: a leftover of an earlier press at the
// name goes, and the file is made exclusively, so the bytes never go through a link or into a pipe.
bool writeOwnFile(const fs::path& file, std::string_view bytes, std::error_code& error) {
  OutputFile out;
  if (!removeLeftoverFile(file, error) || !out.create(file, error)) return false;
  return out.write(bytes, error) && out.flushToDisk(error) && out.close(error);
}

// Keeps the present list beside it as NAME.before-project-vantrel: copied under a temporary name of
// this process, then renamed over the copy of an earlier press, so that nothing standing at the copy's
// name (a link, a pipe) is ever opened, let alone written through.
bool keepCopyOfList(const fs::path& listPath, std::error_code& error) {
  const fs::path temporary =
      withSuffix(listPath, ".project-vantrel-new." + std::to_string(currentProcessId()) + ".copy");
  if (copyFileContents(listPath, temporary, error) &&
      renamePath(temporary, withSuffix(listPath, ".before-project-vantrel"), error))
    return true;
  std::error_code ignored;
  removePath(temporary, ignored);
  return false;
}

// Writes the new list: the previous one kept beside it, the new bytes under this process's own
// temporary name, flushed, then renamed over the list. False with the reason in `message`.
bool replaceShortcutList(const fs::path& listPath, bool hadFile, const std::string& bytes, std::string& message) {
  std::error_code error;
  if (hadFile && !keepCopyOfList(listPath, error))
    return fail(message, "could not keep a copy of Steam's list as " +
                             pathText(withSuffix(listPath, ".before-project-vantrel")) + " (" + systemReason(error) +
                             ")");
  const fs::path temporary = withSuffix(listPath, ".project-vantrel-new." + std::to_string(currentProcessId()));
  std::error_code ignored;
  if (!writeOwnFile(temporary, bytes, error)) {
    fs::remove(temporary, ignored);
    return fail(message, "could not write " + pathForMessage(temporary) + " (" + systemReason(error) + ")");
  }
  if (!renamePath(temporary, listPath, error)) {
    fs::remove(temporary, ignored);
    return fail(message, "could not replace Steam's list (" + systemReason(error) + ")");
  }
  flushFolderToDisk(listPath.parent_path(), ignored);
  return true;
}

// Temporary lists of launchers that ended before renaming theirs: only the lock's holder writes
// one, so while it is held every other one is left over.
void removeLeftTemporaries(const fs::path& listPath) {
  const std::string prefix = pathText(listPath.filename()) + ".project-vantrel-new";
  std::error_code error;
  for (fs::directory_iterator it(listPath.parent_path(), error), end; !error && it != end; it.increment(error)) {
    if (pathText(it->path().filename()).rfind(prefix, 0) != 0) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

}  // namespace

ShortcutRequest launcherShortcutRequest(const fs::path& installFolder) {
  return ShortcutRequest{kAppName, installFolder / kLauncherFile, "", true};
}

namespace {

// Fills `result` with an entry's name and VR flag.
void describeEntry(const BinaryVdfNode& entry, AddToSteamResult& result) {
  const BinaryVdfNode* name = firstBinaryChild(entry, "AppName");
  if (name && name->type == binary_vdf_type::Text) result.existingName = name->text;
  const BinaryVdfNode* vr = firstBinaryChild(entry, "OpenVR");
  result.existingVr = vr && vr->type == binary_vdf_type::Int32 && vr->number != 0;
}

// The program an entry starts when it is a map named `appName` with an "Exe" text, else nothing.
std::optional<fs::path> programOfEntryNamed(const BinaryVdfNode& entry, std::string_view appName) {
  if (entry.type != binary_vdf_type::Map) return std::nullopt;
  const BinaryVdfNode* name = firstBinaryChild(entry, "AppName");
  const BinaryVdfNode* exe = firstBinaryChild(entry, "Exe");
  if (!name || name->type != binary_vdf_type::Text || name->text != appName) return std::nullopt;
  if (!exe || exe->type != binary_vdf_type::Text) return std::nullopt;
  return shortcutProgram(exe->text);
}

// Nothing at all stands at the path; a doubt (no permission to look) counts as something.
bool nothingStandsAt(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::not_found;
}

// See addShortcutToSteam: our entry for a launcher that is gone, or null.
BinaryVdfNode* findAbandonedLauncherEntry(BinaryVdfNode& list, std::string_view appName) {
  for (BinaryVdfNode& entry : list.children) {
    const std::optional<fs::path> program = programOfEntryNamed(entry, appName);
    if (!program || !program->is_absolute() || !samePathText(program->filename(), kLauncherFile)) continue;
    if (nothingStandsAt(*program) && isFolder(program->parent_path().parent_path())) return &entry;
  }
  return nullptr;
}

// A change of the list: looks at the list as read (under the lock unless only checking) and
// either changes it and answers true, with `result.status` set to what the change reports once it
// is on the disk, or answers false with `result` complete and nothing to write.
using ListChange = std::function<bool(BinaryVdfNode& shortcuts, AddToSteamResult& result)>;

// The one way the list is changed: the account found, the lock taken, the list read again, the
// change made, the new bytes read back, written under this process's temporary name and renamed
// over the list, and read back from the disk, where the request's program must have its entry.
AddToSteamResult changeShortcutList(const fs::path& steamFolder, bool checkOnly, const ShortcutRequest& request,
                                    const ListChange& change) {
  AddToSteamResult result;
  if (steamFolder.empty() || !isFolder(steamFolder)) {
    result.status = AddToSteamStatus::NoSteamFolder;
    return result;
  }
  if (!findSteamAccount(steamFolder, result.shortcutsPath, result.message)) {
    result.status = AddToSteamStatus::NoAccount;
    return result;
  }
  const fs::path& listPath = result.shortcutsPath;
  // The entry names the program by its text, which must name it again exactly.
  std::string programText;
  std::string unnamable;
  if (!exactPathText(request.program, programText, unnamable)) {
    result.message = "the path " + pathForMessage(request.program) +
                     " holds a character that is not valid Unicode (shown as \xEF\xBF\xBD), which Steam's list "
                     "can't hold";
    return result;
  }

  // From here to the rename, no other launcher of ours changes the list. A look while Steam runs
  // changes nothing and needs no lock: the list is only ever replaced whole.
  std::unique_ptr<ExclusiveFileLock> lock;
  if (!checkOnly) {
    std::error_code error;
    fs::create_directories(listPath.parent_path(), error);
    lock = ExclusiveFileLock::take(withSuffix(listPath, ".project-vantrel-lock"), kLockPatience, error);
    if (!lock) {
      result.message = error == std::errc::timed_out
                           ? "another launcher kept Steam's list busy for a minute"
                           : "could not lock Steam's list (" + systemReason(error) + ")";
      return result;
    }
    removeLeftTemporaries(listPath);
  }

  BinaryVdfList root;
  bool hadFile = false;
  if (!readShortcutList(listPath, root, hadFile, result.message)) return result;
  BinaryVdfNode* list = shortcutMap(root, result.message);
  if (!list) return result;
  if (!change(*list, result)) return result;
  if (checkOnly) {
    result.status = AddToSteamStatus::SteamRunning;
    return result;
  }
  const AddToSteamStatus changed = result.status;
  result.status = AddToSteamStatus::Failed;

  const std::string bytes = writeBinaryVdf(root);
  std::string readError;
  if (!listHolds(bytes, request, readError)) {
    result.message = "the new list did not read back (" + readError + ")";
    return result;
  }
  if (!replaceShortcutList(listPath, hadFile, bytes, result.message)) return result;

  // What counts is what the disk holds now.
  std::string problem;
  const auto written = readSteamFile(listPath, problem);
  if (!written || !listHolds(*written, request, readError)) {
    result.message = "Steam's list did not read back from the disk (" +
                     (written ? readError : problem.empty() ? std::string("it is gone") : withoutFullStop(problem)) +
                     ")";
    return result;
  }
  result.status = changed;
  return result;
}

// Points `entry` at the request's program, noting what it started before.
void moveEntry(BinaryVdfNode& entry, const fs::path& previous, const ShortcutRequest& request,
               AddToSteamResult& result) {
  describeEntry(entry, result);
  result.previousProgram = previous;
  pointShortcutAt(entry, request.program);
  result.status = AddToSteamStatus::Moved;
}

}  // namespace

AddToSteamResult addShortcutToSteam(const fs::path& steamFolder, bool checkOnly, const ShortcutRequest& request) {
  return changeShortcutList(steamFolder, checkOnly, request, [&request](BinaryVdfNode& list, AddToSteamResult& result) {
    if (const BinaryVdfNode* existing = findShortcutByExe(list, shortcutExeText(request.program))) {
      describeEntry(*existing, result);
      result.status = AddToSteamStatus::AlreadyThere;
      return false;
    }
    if (BinaryVdfNode* abandoned = findAbandonedLauncherEntry(list, request.appName)) {
      moveEntry(*abandoned, *programOfEntryNamed(*abandoned, request.appName), request, result);
      return true;
    }
    list.children.push_back(makeShortcutEntry(nextShortcutIndex(list), request));
    result.status = AddToSteamStatus::Added;
    return true;
  });
}

SteamEntryMoveResult moveShortcutInSteam(const fs::path& steamFolder, bool checkOnly, const fs::path& oldProgram,
                                         const ShortcutRequest& request) {
  bool looked = false;  // the list was read and searched
  bool found = false;   // it holds the entry to move
  const AddToSteamResult changed = changeShortcutList(
      steamFolder, checkOnly, request, [&](BinaryVdfNode& list, AddToSteamResult& result) {
        looked = true;
        // An entry for the new place already (a move back to where an older entry points): nothing
        // to move, and no second entry made.
        if (findShortcutByExe(list, shortcutExeText(request.program))) return false;
        for (BinaryVdfNode& entry : list.children) {
          const std::optional<fs::path> program = programOfEntryNamed(entry, request.appName);
          if (!program || !(samePathText(*program, oldProgram) || isSameFile(*program, oldProgram))) continue;
          found = true;
          moveEntry(entry, *program, request, result);
          return true;
        }
        return false;
      });

  SteamEntryMoveResult result;
  result.message = changed.message;
  result.shortcutsPath = changed.shortcutsPath;
  if (changed.status == AddToSteamStatus::Moved) {
    result.status = SteamEntryMoveStatus::Moved;
  } else if (changed.status == AddToSteamStatus::SteamRunning) {
    result.status = SteamEntryMoveStatus::SteamRunning;
  } else if (changed.status == AddToSteamStatus::Failed && (!looked || found)) {
    // The list could not be locked or read (it may hold our entry), or the change not written.
    result.status = SteamEntryMoveStatus::Failed;
  } else {
    result.status = SteamEntryMoveStatus::NothingToMove;
    result.message.clear();
  }
  return result;
}

bool findSteamAccount(const fs::path& steamFolder, fs::path& shortcutsPath, std::string& error) {
  fs::path account = accountFromLoginUsers(steamFolder);
  if (account.empty()) account = accountFromUserdata(steamFolder);
  if (account.empty()) {
    return fail(error,
                "Steam has no account on this computer yet. Start Steam and sign in once, close it, then press Add to "
                "Steam again.");
  }
  shortcutsPath = account / "config" / "shortcuts.vdf";
  return true;
}

fs::path findSteamFolder() {
  for (const fs::path& candidate : steamFolderCandidates()) {
    if (isFolder(candidate)) return candidate;
  }
  return {};
}

bool isSteamRunning() { return steamClientRuns(); }

// Steam's documented address for adding a non-Steam game only opens its dialog, without a way to
// name the program, so there is nothing to hand a running Steam.
bool askRunningSteamToAdd(const fs::path& /*program*/, std::string& command) {
  command.clear();
  return false;
}

bool isSteamOS() {
  const std::string test = environmentValue("TOVRIK_TEST_STEAMOS");
  if (!test.empty()) return test != "0";
  return environmentValue("SteamOS") == "1" || environmentValue("SteamDeck") == "1";
}

bool isVrManifestListed(const fs::path& steamFolder) {
  const auto text = readSteamFile(steamFolder / "config" / "appconfig.json");
  return text && asciiLower(*text).find("tovrikvr.vrmanifest") != std::string::npos;
}

}  // namespace tovrik::launcher
