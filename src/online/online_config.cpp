/*
 * Reads and writes online.conf as "key = value" lines, turns the --online value into the game's
 * target text, and builds the environment variables for online and co-op starts.
 * readOnlineSettings starts from the defaults of OnlineSettings and lets each line overwrite one
 * field through applyLine, so a damaged file still yields usable settings. parseOnlineOption tries
 * its forms in turn and hands addresses and codes to the address and code readers.
 * onlineEnvironment reads online.conf again on every call, so a start always uses the choices last
 * saved.
 */
#include "online/online_config.h"

#include <algorithm>
#include <sstream>

#include "common/status.h"
#include "common/text.h"
#include "online/online_code.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/system_error.h"

namespace tovrik::launcher {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A port written as 1 to 5 decimal digits.
bool readPortDigits(std::string_view text, int& port) {
  // Five digits at most keep the value under 100000, so the loop below cannot overflow an int; the
  // range itself is left to checkPort. Leading zeros are accepted: "080" gives 80.
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), isDigit)) return false;
  port = 0;
  for (char c : text) port = port * 10 + (c - '0');
  return true;
}

// Only these exact lower-case words count; anything else returns false and leaves `on` as it was,
// so the field keeps its default or an earlier line's value.
bool readSwitch(std::string_view value, bool& on) {
  if (value == "on" || value == "yes" || value == "1") {
    on = true;
    return true;
  }
  if (value == "off" || value == "no" || value == "0") {
    on = false;
    return true;
  }
  return false;
}

// Letters, digits and '-', '.', ':' and ',' are enough for "off" and for comma-separated host:port
// lists, and keep blanks and every other character out of the value handed to the game.
bool isStunText(std::string_view value) {
  return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '.' || c == ':' ||
           c == ',';
  });
}

// Host is also the fall-through result, so a value outside the three enumerators is written as
// "host".
const char* saveWord(WhoseSave whoseSave) {
  switch (whoseSave) {
    case WhoseSave::Mine: return "mine";
    case WhoseSave::Friend: return "friend";
    case WhoseSave::Host: break;
  }
  return "host";
}

// A field changes only when its value passes that key's reader; a refused value keeps the default
// or an earlier line's value, unknown keys are ignored, and a key given twice keeps its last valid
// value. An empty join_address clears the saved address.
void applyLine(const std::string& key, const std::string& value, OnlineSettings& settings) {
  int port = 0;
  std::string error;
  if (key == "join_address") {
    std::string normal;
    if (value.empty()) settings.joinAddress.clear();
    else if (readAddress(value, normal, error)) settings.joinAddress = normal;
  } else if (key == "join_port" || key == "host_port") {
    // The field is picked by reference so both port keys share one parse-and-check path.
    int& field = key == "join_port" ? settings.joinPort : settings.hostPort;
    if (readPortDigits(value, port) && checkPort(port, error)) field = port;
  } else if (key == "join_codes") {
    readSwitch(value, settings.joinCodes);
  } else if (key == "router_port") {
    readSwitch(value, settings.routerPort);
  } else if (key == "stun") {
    if (isStunText(value)) settings.stun = value;
  } else if (key == "save") {
    if (value == "host") settings.whoseSave = WhoseSave::Host;
    else if (value == "mine") settings.whoseSave = WhoseSave::Mine;
    else if (value == "friend") settings.whoseSave = WhoseSave::Friend;
  }
}

// The rest of "host:..." or "host-code:...": a port of 1 to 5 digits that passes the port rule.
bool readOptionPort(std::string_view rest, const char* needsPortMessage, int& port, std::string& error) {
  // Text that is not digits gets the form-specific message; a number out of range gets checkPort's
  // own message.
  if (!readPortDigits(rest, port)) return fail(error, needsPortMessage);
  return checkPort(port, error);
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// A missing or unreadable file gives an empty optional and so the plain defaults.
OnlineSettings readOnlineSettings(const std::filesystem::path& folder) {
  OnlineSettings settings;
  const std::optional<std::string> bytes = readSettingsFile(folder / kOnlineConfName);
  if (!bytes) return settings;
  std::istringstream file(*bytes);
  std::string line;
  while (std::getline(file, line)) {
    // A '#' counts as a comment only in the first column; a line without '=' is skipped.
    if (line.empty() || line[0] == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // The split is at the first '=', so a value may itself contain '='; key and value are trimmed
    // before matching.
    applyLine(trimmed(std::string_view(line).substr(0, equals)), trimmed(std::string_view(line).substr(equals + 1)),
              settings);
  }
  return settings;
}

bool writeOnlineSettings(const std::filesystem::path& folder, const OnlineSettings& settings) {
  std::ostringstream text;
  // The keys written here are the ones applyLine reads; a value it refuses on reading falls back
  // to the default.
  text << "# Project Vantrel launcher: online games (Online tab)\n"
       << "join_address = " << settings.joinAddress << "\n"
       << "join_port = " << settings.joinPort << "\n"
       << "host_port = " << settings.hostPort << "\n"
       << "# Host makes a join code: asks a public STUN server for this PC's internet address\n"
       << "join_codes = " << (settings.joinCodes ? "on" : "off") << "\n"
       << "# STUN servers (host:port, comma separated), or off; empty = the game's defaults\n"
       << "stun = " << settings.stun << "\n"
       << "# Let the hosting game ask the router for a port (UPnP / NAT-PMP); off is safest\n"
       << "router_port = " << (settings.routerPort ? "on" : "off") << "\n"
       << "# Whose save an online game plays: host (the host's), mine (I'm Vesker) or friend (I'm Pello)\n"
       << "save = " << saveWord(settings.whoseSave) << "\n";
  // Replaced whole: a write stopped halfway would otherwise lose the player's saved choices.
  return replaceFileWhole(folder / kOnlineConfName, text.str());
}

std::string onlineBindAddress() {
  const std::string value = environmentValue("CORVEL_ONLINE_BIND");
  std::string normal;
  std::string error;
  if (!value.empty() && readAddress(value, normal, error)) return normal;
  return "0.0.0.0";
}

std::string hostTarget(const std::string& bindAddress, int port) {
  return "host:" + bindAddress + ":" + std::to_string(port);
}

std::string hostCodeTarget(const std::string& bindAddress, int port) {
  if (bindAddress.empty() || bindAddress == "0.0.0.0") return "host-code:" + std::to_string(port);
  return "host-code:" + bindAddress + ":" + std::to_string(port);
}

std::string joinTarget(const std::string& normalAddress, int port) {
  return "join:" + normalAddress + ":" + std::to_string(port);
}

bool parseOnlineOption(std::string_view value, const std::string& bindAddress, std::string& target,
                       std::string& error) {
  const std::string text = trimmed(value);
  const std::string_view view = text;
  int port = kUsualPort;
  if (text == "host-code") {
    target = hostCodeTarget(bindAddress, kUsualPort);
    return true;
  }
  if (startsWith(view, "host-code:")) {
    // 10 is the length of "host-code:", so "host-code:47800" leaves "47800".
    if (!readOptionPort(view.substr(10), "--online host-code:<port> needs a port number, like host-code:47800.", port,
                        error)) {
      return false;
    }
    target = hostCodeTarget(bindAddress, port);
    return true;
  }
  if (text == "host") {
    target = hostTarget(bindAddress, kUsualPort);
    return true;
  }
  if (startsWith(view, "host:")) {
    // 5 is the length of "host:".
    if (!readOptionPort(view.substr(5), "--online host:<port> needs a port number, like host:47800.", port, error)) {
      return false;
    }
    target = hostTarget(bindAddress, port);
    return true;
  }
  if (startsWith(view, "join-code:")) {
    const std::string code = cleanedBoxText(view.substr(10));
    if (!looksLikeJoinCode(code) && !readRoomCode(code)) {
      return fail(error, "--online join-code: needs the code (or the room code) the host's game showed.");
    }
    JoinTarget join;
    if (!readJoinTarget(code, kUsualPort, join, error)) return false;
    target = join.value;
    return true;
  }
  if (startsWith(view, "join:")) {
    std::string address;
    // With no port written, the address is joined on kUsualPort.
    if (!readAddressAndPort(view.substr(5), kUsualPort, address, port, error)) return false;
    target = joinTarget(address, port);
    return true;
  }
  return fail(error, "--online takes host[:<port>], host-code[:<port>], join:<address>[:<port>] or join-code:<code>.");
}

bool readOnlineOption(const std::string& value, std::string& target, std::string& error) {
  // The bind address comes from the environment at each call.
  return parseOnlineOption(value, onlineBindAddress(), target, error);
}

EnvironmentList onlineEnvironment(const std::string& target, const std::filesystem::path& installFolder) {
  const OnlineSettings settings = readOnlineSettings(installFolder);
  EnvironmentList variables;
  variables.emplace_back("TOVRIK_NET", target);
  // An empty stun sets no variable, so the game keeps its own defaults.
  if (!settings.stun.empty()) variables.emplace_back("TOVRIK_NET_STUN", settings.stun);
  const char* routerPort = settings.routerPort ? "on" : "off";
  // One switch drives both router methods.
  variables.emplace_back("TOVRIK_NET_UPNP", routerPort);
  variables.emplace_back("TOVRIK_NET_NATPMP", routerPort);
  // No TOVRIK_NET_SAVE is set for Host, the game's case when the variable is absent.
  if (settings.whoseSave != WhoseSave::Host) variables.emplace_back("TOVRIK_NET_SAVE", saveWord(settings.whoseSave));
  return variables;
}

EnvironmentList coopSaveEnvironment(const std::filesystem::path& coopSaveFolder, bool alsoOnline) {
  // The game starts in its own folder, so a folder given relative to ours must become a full path.
  std::error_code failure;
  // On failure the folder is kept as given rather than refusing the start.
  std::filesystem::path full = std::filesystem::absolute(coopSaveFolder, failure);
  if (failure) full = coopSaveFolder;
  EnvironmentList variables;
  variables.emplace_back("TOVRIK_COOP_SAVE", pathText(full));
  if (alsoOnline) variables.emplace_back("TOVRIK_NET_SAVE", "mine");
  return variables;
}

bool sendReplyCode(const std::filesystem::path& installFolder, std::string_view boxText, std::string& error) {
  std::string code;
  // A refused box writes nothing, so no file is left for the hosting game to read.
  if (!checkReplyCode(boxText, code, error)) return false;
  std::filesystem::path failedPath;
  std::error_code reason;
  // The message names the path that failed, which may differ from the reply file itself.
  if (!replaceFileWhole(installFolder / kReplyFileName, code + "\n", &failedPath, &reason)) {
    return fail(error, "Could not write " + pathForMessage(failedPath) + ": " + systemErrorText(reason));
  }
  return true;
}

}  // namespace tovrik::launcher
