#include "steam/add_to_steam.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/file_facts.h"
#include "common/status.h"
#include "common/text.h"
#include "platform/files.h"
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

void logLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The whole file, or no value when it cannot be opened or read to its end (a read error, such as
// reading a folder, sets the stream's badbit; the end of the file does not).
std::optional<std::string> readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  do {
    in.read(buffer, sizeof buffer);
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  } while (in);
  if (in.bad()) return std::nullopt;
  return bytes;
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
  const auto bytes = readWholeFile(steamFolder / "config" / "loginusers.vdf");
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

fs::path withSuffix(const fs::path& path, const char* suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

// The file's bytes: written, flushed and closed; any failure leaves no file behind.
bool writeWholeFile(const fs::path& path, const std::string& bytes) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (!out.fail()) return true;
    }
  }
  std::error_code ignored;
  fs::remove(path, ignored);
  return false;
}

std::string handMadeHint(const fs::path& installFolder) {
  return std::string("You can add it by hand: in Steam, Games > Add a Non-Steam Game to My Library, then Browse to ") +
         kLauncherFile + " in " + pathText(installFolder) + ".";
}

bool environmentIsSet(const char* name) { return std::getenv(name) != nullptr; }

// Steam's folder and whether it runs, made up when a test names a folder.
struct SteamHost {
  fs::path folder;
  bool running = false;
};

std::optional<SteamHost> madeUpSteam() {
  const std::string folder = environmentValue("CORVEL_LAUNCHER_TEST_STEAM_DIR");
  if (folder.empty()) return std::nullopt;
  return SteamHost{pathFromText(folder), environmentValue("CORVEL_LAUNCHER_TEST_STEAM_RUNNING") == "1"};
}

}  // namespace

ShortcutRequest launcherShortcutRequest(const fs::path& installFolder) {
  return ShortcutRequest{kAppName, installFolder / kLauncherFile, "", true};
}

AddToSteamResult addShortcutToSteam(const fs::path& steamFolder, bool checkOnly, const ShortcutRequest& request) {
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

  std::error_code stateError;
  const bool hadFile = fs::exists(listPath, stateError) && !stateError;
  BinaryVdfList root;
  if (hadFile) {
    const auto bytes = readWholeFile(listPath);
    if (!bytes) {
      result.message = "Steam's list of non-Steam games could not be read (" + pathText(listPath) + ")";
      return result;
    }
    std::string readError;
    if (!bytes->empty() && !readBinaryVdf(*bytes, root, readError)) {
      result.message = "Steam's list of non-Steam games is in a form this launcher doesn't know (" + readError + ")";
      return result;
    }
  }

  BinaryVdfNode* list = findShortcutList(root);
  // An entry of another kind under that name cannot hold shortcuts: anything added to it would be
  // dropped on writing, and a success reported that never happened.
  if (list && list->type != binary_vdf_type::Map) {
    result.message = "Steam's list of non-Steam games is in a form this launcher doesn't know (its \"" + list->name +
                     "\" entry is not a map)";
    return result;
  }
  if (!list) {
    BinaryVdfNode shortcuts;
    shortcuts.type = binary_vdf_type::Map;
    shortcuts.name = "shortcuts";
    root.push_back(std::move(shortcuts));
    list = &root.back();
  }

  if (const BinaryVdfNode* existing = findShortcutByExe(*list, shortcutExeText(request.program))) {
    result.status = AddToSteamStatus::AlreadyThere;
    const BinaryVdfNode* name = firstBinaryChild(*existing, "AppName");
    if (name && name->type == binary_vdf_type::Text) result.existingName = name->text;
    const BinaryVdfNode* vr = firstBinaryChild(*existing, "OpenVR");
    result.existingVr = vr && vr->type == binary_vdf_type::Int32 && vr->number != 0;
    return result;
  }
  if (checkOnly) {
    result.status = AddToSteamStatus::SteamRunning;
    return result;
  }

  list->children.push_back(makeShortcutEntry(nextShortcutIndex(*list), request));
  const std::string bytes = writeBinaryVdf(root);
  BinaryVdfList readBack;
  std::string readError;
  if (!readBinaryVdf(bytes, readBack, readError)) {
    result.message = "the new list did not read back (" + readError + ")";
    return result;
  }
  const BinaryVdfNode* listReadBack = findShortcutList(readBack);
  if (!listReadBack || !findShortcutByExe(*listReadBack, shortcutExeText(request.program))) {
    result.message = "the new list did not read back (the new entry is missing)";
    return result;
  }

  std::error_code error;
  fs::create_directories(listPath.parent_path(), error);
  if (hadFile) {
    error.clear();
    // The platform's own copy: std::filesystem's refuses to overwrite on Windows (it takes every two
    // files there for the same one).
    copyFileContents(listPath, withSuffix(listPath, ".before-project-vantrel"), error);
    if (error) {
      result.message = "could not keep a copy of Steam's list (" + systemReason(error) + ")";
      return result;
    }
  }
  const fs::path temporary = withSuffix(listPath, ".project-vantrel-new");
  if (!writeWholeFile(temporary, bytes)) {
    result.message = "could not write " + pathText(temporary);
    return result;
  }
  error.clear();
  renamePath(temporary, listPath, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    result.message = "could not replace Steam's list (" + systemReason(error) + ")";
    return result;
  }
  result.status = AddToSteamStatus::Added;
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
  const auto text = readWholeFile(steamFolder / "config" / "appconfig.json");
  return text && asciiLower(*text).find("tovrikvr.vrmanifest") != std::string::npos;
}

void addToSteamFromHub(QuestionBox& box, const fs::path& installFolder) {
  SteamHost steam;
  if (const auto madeUp = madeUpSteam()) {
    steam = *madeUp;
  } else if (!environmentValue("CORVEL_LAUNCHER_TEST_PRESS").empty()) {
    box.ask("Add to Steam", "(a test without CORVEL_LAUNCHER_TEST_STEAM_DIR: the real Steam is left alone)", "OK", "",
            false);
    return;
  } else {
    steam = {findSteamFolder(), isSteamRunning()};
  }

  const ShortcutRequest request = launcherShortcutRequest(installFolder);
  const AddToSteamResult result = addShortcutToSteam(steam.folder, steam.running, request);
  const auto show = [&box](const std::string& title, const std::string& text, bool warning) {
    box.ask(title, text, "OK", "", warning);
  };

  switch (result.status) {
    case AddToSteamStatus::Added: {
      logLine("Add to Steam: added to " + pathText(result.shortcutsPath));
      std::string text =
          "Project Vantrel is in your Steam library now, and in SteamVR's library in the headset. Start it from there "
          "once Steam runs: Steam opens this launcher, where you press Play (or Host or Join in the Online tab).\n\n"
          "To go straight into the game when you play alone, give it the launch option --play in Steam (Properties of "
          "Project Vantrel, Launch Options).";
      if (isVrManifestListed(steam.folder)) {
        text +=
            "\n\nThe game's own entry is in SteamVR's library too, so the headset would show Project Vantrel twice. "
            "Remove that one in the game: F1 > VR > Remove from SteamVR Library.";
      }
      show("Added to Steam", text, false);
      return;
    }
    case AddToSteamStatus::AlreadyThere: {
      logLine("Add to Steam: already there (" + result.existingName + ")");
      std::string text = "Project Vantrel is already in your Steam library";
      if (!result.existingName.empty() && result.existingName != kAppName) {
        text += " (as \"" + result.existingName + "\")";
      }
      text += ". Nothing was changed.";
      if (!result.existingVr) {
        text +=
            "\n\nTo start it from SteamVR's library in the headset too, tick \"Include in VR Library\" in its "
            "Properties in Steam.";
      }
      show("Already in Steam", text, false);
      return;
    }
    case AddToSteamStatus::SteamRunning: {
      std::string command;
      if (askRunningSteamToAdd(request.program, command)) {
        logLine("Add to Steam: Steam is running; asked it to add the launcher: " + command);
        show("Adding to Steam",
             "Steam is adding Project Vantrel to your library now: it shows up there in a moment, under Non-Steam "
             "games.\n\nTo start it from SteamVR's library in the headset too, tick \"Include in VR Library\" in its "
             "Properties in Steam. To go straight into the game when you play alone, give it the launch option --play "
             "there.",
             false);
        return;
      }
      logLine("Add to Steam: Steam is running; nothing changed");
      if (isSteamOS()) {
        show("Couldn't add it to Steam",
             std::string("Steam runs and couldn't be asked to add Project Vantrel. Nothing was changed.\n\nIn Desktop "
                         "Mode you can add it by hand: in Steam, Games > Add a Non-Steam Game to My Library, then "
                         "Browse to ") +
                 kLauncherFile + " in " + pathText(installFolder) + ".",
             true);
      } else {
        show("Close Steam first",
             "Steam keeps its list of games while it runs and writes it back when it closes, so it has to be closed "
             "while Project Vantrel is added. Close Steam (Steam > Exit, or its icon by the clock > Exit), then press "
             "Add to Steam again. Nothing was changed.",
             false);
      }
      return;
    }
    case AddToSteamStatus::NoSteamFolder:
      logLine("Add to Steam: no Steam folder");
      show("Steam not found",
           "Steam isn't installed on this computer, or this launcher can't find it. Install Steam and sign in once, "
           "then press Add to Steam again.",
           true);
      return;
    case AddToSteamStatus::NoAccount:
      logLine("Add to Steam: no account");
      show("No Steam account", result.message, true);
      return;
    case AddToSteamStatus::Failed:
      logLine("Add to Steam: failed: " + result.message);
      show("Couldn't add it to Steam",
           "Project Vantrel couldn't be added to Steam: " + result.message + ". Nothing was changed.\n\n" +
               handMadeHint(installFolder),
           true);
      return;
  }
}

std::string addToSteamAtInstall(const fs::path& installFolder) {
  const std::string defaultSentence =
      "Press Add to Steam in its launcher, then play it from Steam (Game Mode too), so the controllers work.";
  SteamHost steam;
  if (const auto madeUp = madeUpSteam()) {
    steam = *madeUp;
  } else if (environmentIsSet("TOVRIK_TEST_STEAMOS") || environmentIsSet("CORVEL_LAUNCHER_TEST_PRESS")) {
    logLine("install: SteamOS, a test without a made-up Steam: the real Steam is left alone");
    return defaultSentence;
  } else {
    steam = {findSteamFolder(), isSteamRunning()};
  }

  const ShortcutRequest request = launcherShortcutRequest(installFolder);
  const AddToSteamResult result = addShortcutToSteam(steam.folder, steam.running, request);
  switch (result.status) {
    case AddToSteamStatus::Added:
      logLine("install: added to Steam (" + pathText(result.shortcutsPath) + ")");
      return "It is in your Steam library now, under Non-Steam: play it from there (Game Mode too), so the controllers "
             "work.";
    case AddToSteamStatus::AlreadyThere:
      logLine("install: already in Steam");
      return "It is in your Steam library already: play it from there (Game Mode too), so the controllers work.";
    case AddToSteamStatus::SteamRunning: {
      std::string command;
      if (askRunningSteamToAdd(request.program, command)) {
        logLine("install: asked the running Steam to add it: " + command);
        return "Steam is adding it to your library, under Non-Steam: play it from there (Game Mode too), so the "
               "controllers work.";
      }
      break;
    }
    default:
      break;
  }
  logLine("install: not added to Steam");
  return defaultSentence;
}

}  // namespace tovrik::launcher
