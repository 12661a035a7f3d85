// The online choices kept in online.conf, the targets the game receives in TOVRIK_NET, the
// --online grammar, the environment of online and co-op starts, and the reply-code hand-over.
//
// The game's target value (TOVRIK_NET) takes one of four forms:
//   host:BIND:PORT          listen on one address (0.0.0.0 for every network)
//   host-code:PORT          make a join code; host-code:BIND:PORT with a chosen bind address
//   join:ADDRESS:PORT       join an address
//   join-code:CODE          join with a join code as typed, or a room code's 6 symbols
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "online/addresses.h"

namespace tovrik::launcher {

// Whose save an online game plays; the numbers are the Online tab's choice.
enum class WhoseSave : int {
  Host = 0,    // the host plays Vesker on the host's save
  Mine = 1,    // this player plays Vesker on their own save
  Friend = 2,  // this player plays Pello on the friend's save
};

// The content of online.conf.
struct OnlineSettings {
  std::string joinAddress;  // normal form, or empty
  int joinPort = kUsualPort;
  int hostPort = kUsualPort;
  bool joinCodes = true;
  std::string stun;  // "host:port" items separated by commas, "off", or empty for the game's defaults
  bool routerPort = false;
  WhoseSave whoseSave = WhoseSave::Host;

  bool operator==(const OnlineSettings&) const = default;
};

inline constexpr const char* kOnlineConfName = "online.conf";
inline constexpr const char* kReplyFileName = "online_reply_in.txt";

// online.conf in the folder; defaults for a missing file and for every line that breaks a rule.
OnlineSettings readOnlineSettings(const std::filesystem::path& folder);

// Writes online.conf in the folder; true when the whole file was written.
bool writeOnlineSettings(const std::filesystem::path& folder, const OnlineSettings& settings);

// The address the hosting game listens on: CORVEL_ONLINE_BIND when it holds a valid address,
// else "0.0.0.0".
std::string onlineBindAddress();

std::string hostTarget(const std::string& bindAddress, int port);
std::string hostCodeTarget(const std::string& bindAddress, int port);
std::string joinTarget(const std::string& normalAddress, int port);

// The value given after --online, as the game's target value.
bool parseOnlineOption(std::string_view value, const std::string& bindAddress, std::string& target,
                       std::string& error);

// What the argument loop does with --online: load the online configuration (the bind address)
// and parse the value against it.
bool readOnlineOption(const std::string& value, std::string& target, std::string& error);

using EnvironmentList = std::vector<std::pair<std::string, std::string>>;

// The variables of an online start, in the order they are set, with the choices of online.conf
// in the install folder.
EnvironmentList onlineEnvironment(const std::string& target, const std::filesystem::path& installFolder);

// The variables of a co-op save start; set after the online ones when both apply.
EnvironmentList coopSaveEnvironment(const std::filesystem::path& coopSaveFolder, bool alsoOnline);

// Hands a reply code to the hosting game that runs from the install folder, through the file
// online_reply_in.txt (replaced whole).
bool sendReplyCode(const std::filesystem::path& installFolder, std::string_view boxText, std::string& error);

}  // namespace tovrik::launcher
