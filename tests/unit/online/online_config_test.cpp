/*
 * Tests the launcher's online setup. It covers parsing the --online option into a target string,
 * taking the bind address from CORVEL_ONLINE_BIND, and building the target forms. It also covers
 * reading and writing online.conf, turning settings into the ordered environment lists handed to
 * the game, and passing a reply code over through online_reply_in.txt. Every file test works in
 * its own TempFolder. Refusals are checked by their exact message and by leaving the output
 * target, earlier files and foreign objects as they were.
 */
#include <gtest/gtest.h>

#include <map>

#include "common/text.h"
#include "online/online_code.h"
#include "online/online_config.h"
#include "support/environment_guard.h"
#include "support/message_checks.h"
#include "support/named_pipe.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;
using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;
namespace fs = std::filesystem;

// Expected when a port is all digits but outside 1024 to 65535 (80, 1023, 65536). The six-digit
// 123456 instead gets kHostPort in the cases, so a value that long counts as malformed, not out of
// range.
const std::string kPortRule = "The port is a number from 1024 to 65535 (the usual one is 47800); both players must use the same.";
// Expected for an empty port, a non-digit, a leading sign, a space after the colon, or too many
// digits.
const std::string kHostPort = "--online host:<port> needs a port number, like host:47800.";
const std::string kHostCodePort = "--online host-code:<port> needs a port number, like host-code:47800.";
// Expected when the text after join-code: is empty, is an address, or is a word that is not a
// code.
const std::string kJoinCodeNeeded = "--online join-code: needs the code (or the room code) the host's game showed.";
// Prefix matching is case-sensitive and needs the colon, so "Host", "join", "join-code", a bare
// address and "host 47800" all land here.
const std::string kTakes = "--online takes host[:<port>], host-code[:<port>], join:<address>[:<port>] or join-code:<code>.";
// A join code that decodes. It is used both as accepted join-code input and as the base of a reply
// code.
const char* const kCode = "240G-40R4-088W-CCV4-0YXB-G4Y0-N00H-9ENR-3VT0";

TEST(OnlineOption, Grammar) {
  OnlineCode reply;
  std::string error;
  // The reply-code case below depends on this decode. Without it the test would check a
  // meaningless code.
  ASSERT_TRUE(decodeOnlineCode(kCode, reply, error));
  // Re-encoding with only the kind changed gives a well-formed code that join-code must refuse
  // with the reply-code message, not the damaged-code one.
  reply.kind = kReplyCodeKind;
  const std::string replyText = encodeOnlineCode(reply);

  struct Case {
    std::string value;
    std::string bind;
    bool accepted;
    // Holds the full target string on acceptance, or the exact error text on refusal.
    std::string result;  // the target, or the message
  } cases[] = {
      {"host", "0.0.0.0", true, "host:0.0.0.0:47800"},
      {"host", "192.168.1.20", true, "host:192.168.1.20:47800"},
      {"  host\t", "0.0.0.0", true, "host:0.0.0.0:47800"},
      {"host:50000", "0.0.0.0", true, "host:0.0.0.0:50000"},
      {"host:01024", "0.0.0.0", true, "host:0.0.0.0:1024"},
      {"host:80", "0.0.0.0", false, kPortRule},
      {"host:65536", "0.0.0.0", false, kPortRule},
      {"host:", "0.0.0.0", false, kHostPort},
      {"host:123456", "0.0.0.0", false, kHostPort},
      {"host: 47800", "0.0.0.0", false, kHostPort},
      {"host:+4780", "0.0.0.0", false, kHostPort},
      {"host-code", "0.0.0.0", true, "host-code:47800"},
      {"host-code", "", true, "host-code:47800"},
      {"host-code", "192.168.1.20", true, "host-code:192.168.1.20:47800"},
      {"host-code:50000", "0.0.0.0", true, "host-code:50000"},
      {"host-code:50000", "10.0.0.2", true, "host-code:10.0.0.2:50000"},
      {"host-code:1023", "0.0.0.0", false, kPortRule},
      {"host-code:", "0.0.0.0", false, kHostCodePort},
      {"host-code:x", "0.0.0.0", false, kHostCodePort},
      {"join:192.168.1.20", "0.0.0.0", true, "join:192.168.1.20:47800"},
      {"join:192.168.1.20:50000", "0.0.0.0", true, "join:192.168.1.20:50000"},
      {"join: 192.168.001.020 ", "0.0.0.0", true, "join:192.168.1.20:47800"},
      {"join:192.168.1.20:80", "0.0.0.0", false, kPortRule},
      {"join:", "0.0.0.0", false, "Type your friend's address: four numbers with dots, like 192.168.1.20."},
      {"join:my-pc", "0.0.0.0", false,
       "Use the IP address (four numbers with dots, like 192.168.1.20 or 100.101.102.103), not a name."},
      {"join:224.0.0.1", "0.0.0.0", false,
       "Nobody can be joined at that address. Use the address your friend copied in their launcher."},
      {"join-code:KX7-Q2M", "0.0.0.0", true, "join-code:KX7Q2M"},
      {"join-code: kx7 q2m", "0.0.0.0", true, "join-code:KX7Q2M"},
      {std::string("join-code:") + kCode, "0.0.0.0", true, std::string("join-code:") + kCode},
      {"join-code:\t240g 40r4 088w ccv4 0yxb g4y0 n00h 9enr 3vt0", "0.0.0.0", true,
       "join-code:240g 40r4 088w ccv4 0yxb g4y0 n00h 9enr 3vt0"},
      {"join-code:", "0.0.0.0", false, kJoinCodeNeeded},
      {"join-code:192.168.1.20", "0.0.0.0", false, kJoinCodeNeeded},
      {"join-code:hello", "0.0.0.0", false, kJoinCodeNeeded},
      {"join-code:" + replyText, "0.0.0.0", false,
       "This is a reply code: your friend pastes it into their game (or their launcher) while they host."},
      {std::string("join-code:") + std::string(kCode).substr(0, 30), "0.0.0.0", false,
       "A letter in the code is wrong or missing: check that the whole code was copied."},
      {"Host", "0.0.0.0", false, kTakes},
      {"HOST-CODE", "0.0.0.0", false, kTakes},
      {"", "0.0.0.0", false, kTakes},
      {"join", "0.0.0.0", false, kTakes},
      {"join-code", "0.0.0.0", false, kTakes},
      {"192.168.1.20", "0.0.0.0", false, kTakes},
      {"hostx", "0.0.0.0", false, kTakes},
      {"host 47800", "0.0.0.0", false, kTakes},
  };
  for (const Case& c : cases) {
    // A sentinel, so a refusal that wrote a partial target would be caught.
    std::string target = "unchanged";
    // error is shared across iterations and with the decode above, so a stale message must not
    // satisfy a later case.
    error.clear();
    const bool accepted = parseOnlineOption(c.value, c.bind, target, error);
    // Streaming the input names the failing case in the gtest output.
    EXPECT_EQ(accepted, c.accepted) << c.value;
    if (c.accepted) {
      EXPECT_EQ(target, c.result) << c.value;
    } else {
      EXPECT_EQ(error, c.result) << c.value;
      // A refused value must leave the caller's target exactly as it was.
      EXPECT_EQ(target, "unchanged") << c.value;
    }
  }
}

TEST(OnlineOption, BindAddressComesFromTheEnvironment) {
  EnvironmentGuard env{{"CORVEL_ONLINE_BIND", std::nullopt}};
  std::string target;
  std::string error;
  EXPECT_EQ(onlineBindAddress(), "0.0.0.0");
  // Unlike parseOnlineOption, this takes the bind address from onlineBindAddress instead of a
  // parameter.
  ASSERT_TRUE(readOnlineOption("host", target, error));
  EXPECT_EQ(target, "host:0.0.0.0:47800");

  // Leading zeros in the variable are normalised, the same way as in the option.
  env.set("CORVEL_ONLINE_BIND", "192.168.001.020");
  EXPECT_EQ(onlineBindAddress(), "192.168.1.20");
  ASSERT_TRUE(readOnlineOption("host", target, error));
  EXPECT_EQ(target, "host:192.168.1.20:47800");
  ASSERT_TRUE(readOnlineOption("host-code", target, error));
  EXPECT_EQ(target, "host-code:192.168.1.20:47800");
  // Changing the bind source does not change the grammar: wrong case is still refused with kTakes.
  EXPECT_FALSE(readOnlineOption("Host", target, error));
  EXPECT_EQ(error, kTakes);

  for (const char* invalid : {"", "my-pc", "192.168.1", "300.1.1.1", "192.168.1.20:47800"}) {
    env.set("CORVEL_ONLINE_BIND", invalid);
    EXPECT_EQ(onlineBindAddress(), "0.0.0.0") << invalid;
  }
}

TEST(OnlineTargets, FourForms) {
  EXPECT_EQ(hostTarget("0.0.0.0", 47800), "host:0.0.0.0:47800");
  EXPECT_EQ(hostCodeTarget("0.0.0.0", 1024), "host-code:1024");
  EXPECT_EQ(hostCodeTarget("", 1024), "host-code:1024");
  EXPECT_EQ(hostCodeTarget("10.1.2.3", 65535), "host-code:10.1.2.3:65535");
  EXPECT_EQ(joinTarget("192.168.1.5", 50000), "join:192.168.1.5:50000");
}

TEST(OnlineSettingsFile, MissingFileGivesDefaults) {
  TempFolder folder;
  // A missing file, a missing folder and a directory named online.conf (below) all give defaults,
  // with no error.
  EXPECT_EQ(readOnlineSettings(folder.path()), OnlineSettings());
  EXPECT_EQ(readOnlineSettings(folder / "no such folder"), OnlineSettings());
  // These defaults are what every refused line in online.conf falls back to.
  const OnlineSettings defaults;
  EXPECT_EQ(defaults.joinAddress, "");
  EXPECT_EQ(defaults.joinPort, 47800);
  EXPECT_EQ(defaults.hostPort, 47800);
  EXPECT_TRUE(defaults.joinCodes);
  EXPECT_EQ(defaults.stun, "");
  EXPECT_FALSE(defaults.routerPort);
  EXPECT_EQ(defaults.whoseSave, WhoseSave::Host);
  // A folder in the file's place cannot be read either.
  fs::create_directories(folder / "online.conf");
  // The read fails quietly and still returns defaults.
  EXPECT_EQ(readOnlineSettings(folder.path()), OnlineSettings());
}

TEST(OnlineSettingsFile, ReadsEveryKeyAndSkipsLinesThatBreakARule) {
  struct Case {
    const char* content;
    OnlineSettings expected;
  };
  // Starts from defaults and applies one change, so each case lists only the fields it expects to
  // differ.
  auto with = [](auto change) {
    OnlineSettings settings;
    change(settings);
    return settings;
  };
  // Booleans take only lowercase on/off, yes/no or 1/0, and save takes only host, mine or friend.
  // Ports must be plain digits within 1024 to 65535. stun keeps its text verbatim, including
  // "off", but refuses blanks, ';' and empty values.
  const Case cases[] = {
      {"join_address = 192.168.001.020\njoin_port = 50000\nhost_port=1024\njoin_codes = off\nstun = "
       "stun.example.org:3478,10.0.0.1:19302\nrouter_port = yes\nsave = friend\n",
       with([](OnlineSettings& s) {
         // Stored normalised from 192.168.001.020.
         s.joinAddress = "192.168.1.20";
         s.joinPort = 50000;
         s.hostPort = 1024;
         s.joinCodes = false;
         // The comma-separated list and the host names are kept as written, not split or resolved.
         s.stun = "stun.example.org:3478,10.0.0.1:19302";
         s.routerPort = true;
         s.whoseSave = WhoseSave::Friend;
       })},
      // Values that break their rule keep the default.
      {"join_port = 80\nsave = Mine\nrouter_port = On\nhost_port = 65536\njoin_codes = maybe\n", OnlineSettings()},
      {"join_port = 047800x\nhost_port = 123456\nhost_port = -1\njoin_address = my-pc\njoin_address = 1.2.3\n",
       OnlineSettings()},
      {"stun = off\n", with([](OnlineSettings& s) { s.stun = "off"; })},
      {"stun = a b\n", OnlineSettings()},
      {"stun = stun.example.org:3478;rm\n", OnlineSettings()},
      {"stun = \n", OnlineSettings()},
      // The later valid line wins; an empty join address clears an earlier one.
      {"save = mine\nsave = bogus\njoin_address = 10.0.0.1\njoin_address =\n",
       with([](OnlineSettings& s) { s.whoseSave = WhoseSave::Mine; })},
      {"router_port = 1\nrouter_port = no\njoin_codes = 0\njoin_codes = yes\nsave = friend\nsave = host\n",
       OnlineSettings()},
      // Comments, lines without '=', unknown and differently cased keys are skipped.
      {"# join_port = 50000\n\nnonsense\nJOIN_PORT = 50000\nport = 50000\n=50000\n  \t \n", OnlineSettings()},
      {"  join_port\t=\t 50000  \nsave==mine\n", with([](OnlineSettings& s) { s.joinPort = 50000; })},
      {"join_address = 10.0.0.1 = 2\n", OnlineSettings()},
      {"join_port = 50000", with([](OnlineSettings& s) { s.joinPort = 50000; })},  // no final line end
      {"\xEF\xBB\xBFjoin_port = 50000\njoin_port=\xFF\x00\n", OnlineSettings()},
  };
  // Each case gets a fresh folder, so no file carries over between cases.
  for (const Case& c : cases) {
    TempFolder folder;
    // content is a C string, so the last case ends at its \x00: the file's final line is
    // join_port= followed by the single byte 0xFF. The leading BOM is not stripped, so the first
    // key is not recognised.
    writeFile(folder / "online.conf", c.content);
    // Spaces and tabs around key and value are trimmed. A second '=' stays in the value and makes
    // it invalid, e.g. "save==mine" gives value "=mine".
    EXPECT_EQ(readOnlineSettings(folder.path()), c.expected) << c.content;
  }
}

TEST(OnlineSettingsFile, CrLfReadsTheSameAsLf) {
  const std::string lf =
      "# comment\njoin_address = 10.0.0.7\njoin_port = 50001\nhost_port = 50002\njoin_codes = off\nstun = off\n"
      "router_port = on\nsave = mine\n";
  std::string crlf;
  // Replaces every LF with CR LF and copies other characters as they are.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  TempFolder a, b;
  writeFile(a / "online.conf", lf);
  writeFile(b / "online.conf", crlf);
  const OnlineSettings read = readOnlineSettings(a.path());
  EXPECT_EQ(read.joinAddress, "10.0.0.7");
  EXPECT_EQ(read.hostPort, 50002);
  EXPECT_EQ(read.stun, "off");
  EXPECT_EQ(read.whoseSave, WhoseSave::Mine);
  // Comparing the whole struct means each value must come back without its CR. Otherwise "mine\r"
  // or "on\r" would be refused and revert to defaults.
  EXPECT_EQ(readOnlineSettings(b.path()), read);
}

TEST(OnlineSettingsFile, WritesTheCommentedFileAndReadsItBack) {
  TempFolder folder;
  OnlineSettings settings;
  settings.joinAddress = "192.168.1.5";
  settings.joinPort = 50000;
  settings.hostPort = 50001;
  settings.joinCodes = false;
  settings.stun = "stun.example.org:3478";
  settings.routerPort = true;
  settings.whoseSave = WhoseSave::Friend;
  // Fails only when the file cannot be written. The missing-folder case below shows this.
  ASSERT_TRUE(writeOnlineSettings(folder.path(), settings));
  // Booleans are written as on/off, the save choice as a lowercase word, and comment lines sit
  // before join_codes, stun, router_port and save.
  EXPECT_EQ(readFile(folder / "online.conf"),
            "# Project Vantrel launcher: online games (Online tab)\n"
            "join_address = 192.168.1.5\n"
            "join_port = 50000\n"
            "host_port = 50001\n"
            "# Host makes a join code: asks a public STUN server for this PC's internet address\n"
            "join_codes = off\n"
            "# STUN servers (host:port, comma separated), or off; empty = the game's defaults\n"
            "stun = stun.example.org:3478\n"
            "# Let the hosting game ask the router for a port (UPnP / NAT-PMP); off is safest\n"
            "router_port = on\n"
            "# Whose save an online game plays: host (the host's), mine (I'm Vesker) or friend (I'm Pello)\n"
            "save = friend\n");
  // The written file must read back to exactly the same settings.
  EXPECT_EQ(readOnlineSettings(folder.path()), settings);

  // Defaults write an empty join address and STUN text, and read back as defaults.
  ASSERT_TRUE(writeOnlineSettings(folder.path(), OnlineSettings()));
  const std::string text = readFile(folder / "online.conf");
  // The leading "\n" anchors each key at a line start, so a match inside a comment does not count.
  EXPECT_NE(text.find("\njoin_address = \n"), std::string::npos);
  EXPECT_NE(text.find("\nstun = \n"), std::string::npos);
  EXPECT_NE(text.find("\nsave = host\n"), std::string::npos);
  EXPECT_EQ(readOnlineSettings(folder.path()), OnlineSettings());

  // Writing does not create the folder.
  EXPECT_FALSE(writeOnlineSettings(folder / "missing", settings));
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

// Applies the lists in order into one map, so a later list's value replaces an earlier one for the
// same name. This mirrors setting them as environment variables one after another.
std::map<std::string, std::string> applied(const std::vector<EnvironmentList>& lists) {
  std::map<std::string, std::string> environment;
  for (const EnvironmentList& list : lists) {
    for (const auto& [name, value] : list) environment[name] = value;
  }
  return environment;
}

TEST(OnlineEnvironment, VariablesInOrderFromOnlineConf) {
  TempFolder install;
  using List = EnvironmentList;
  // With no online.conf, UPNP and NATPMP are both "off", and neither STUN nor SAVE is added for
  // default values.
  EXPECT_EQ(onlineEnvironment("host-code:47800", install.path()),
            (List{{"TOVRIK_NET", "host-code:47800"}, {"TOVRIK_NET_UPNP", "off"}, {"TOVRIK_NET_NATPMP", "off"}}));

  // One router_port switch turns on both UPnP and NAT-PMP, and a non-host save adds
  // TOVRIK_NET_SAVE last.
  writeFile(install / "online.conf", "router_port = on\nsave = friend\n");
  EXPECT_EQ(onlineEnvironment("join:192.168.1.20:47800", install.path()),
            (List{{"TOVRIK_NET", "join:192.168.1.20:47800"},
                  {"TOVRIK_NET_UPNP", "on"},
                  {"TOVRIK_NET_NATPMP", "on"},
                  {"TOVRIK_NET_SAVE", "friend"}}));

  // stun goes between TOVRIK_NET and the router variables. join_port and join_codes produce no
  // variable here.
  writeFile(install / "online.conf", "stun = off\nsave = mine\njoin_port = 50000\njoin_codes = off\n");
  EXPECT_EQ(onlineEnvironment("join-code:KX7Q2M", install.path()),
            (List{{"TOVRIK_NET", "join-code:KX7Q2M"},
                  {"TOVRIK_NET_STUN", "off"},
                  {"TOVRIK_NET_UPNP", "off"},
                  {"TOVRIK_NET_NATPMP", "off"},
                  {"TOVRIK_NET_SAVE", "mine"}}));
}

TEST(OnlineEnvironment, CoopSaveListsAndTheirOrder) {
  TempFolder install;
  const fs::path save = install / "save" / "coop" / "2025-01-31 18-05";
  // The bool adds TOVRIK_NET_SAVE=mine after the path, and false adds nothing more.
  EXPECT_EQ(coopSaveEnvironment(save, false), (EnvironmentList{{"TOVRIK_COOP_SAVE", save.string()}}));
  EXPECT_EQ(coopSaveEnvironment(save, true),
            (EnvironmentList{{"TOVRIK_COOP_SAVE", save.string()}, {"TOVRIK_NET_SAVE", "mine"}}));

  // The game starts in its own folder: a relative folder is handed over in full.
  const EnvironmentList relative = coopSaveEnvironment("save/coop/x", false);
  ASSERT_EQ(relative.size(), 1u);
  // Made absolute against the launcher's current directory, because the game resolves paths from
  // its own folder.
  EXPECT_EQ(relative[0].second, (fs::current_path() / "save" / "coop" / "x").string());

  // Set after the online list, the co-op values win whatever online.conf says.
  writeFile(install / "online.conf", "save = friend\n");
  // The co-op list comes second, so its save=mine overrides online.conf's friend, while TOVRIK_NET
  // from the first list survives.
  const auto environment =
      applied({onlineEnvironment("host-code:47800", install.path()), coopSaveEnvironment(save, true)});
  EXPECT_EQ(environment.at("TOVRIK_NET_SAVE"), "mine");
  EXPECT_EQ(environment.at("TOVRIK_COOP_SAVE"), save.string());
  EXPECT_EQ(environment.at("TOVRIK_NET"), "host-code:47800");
}

// The decode result is ignored because the Grammar test already asserts kCode decodes. Only the
// kind changes.
OnlineCode replyCode() {
  OnlineCode code;
  std::string error;
  decodeOnlineCode(kCode, code, error);
  code.kind = kReplyCodeKind;
  return code;
}

TEST(SendReplyCode, WritesTheFileWholeOrNotAtAll) {
  TempFolder install;
  const std::string reply = encodeOnlineCode(replyCode());
  std::string error;
  // Blanks and CR LF around the pasted code are trimmed. The file holds the code plus one "\n".
  ASSERT_TRUE(sendReplyCode(install.path(), " \n" + reply + "\r\n", error)) << error;
  EXPECT_EQ(readFile(install / "online_reply_in.txt"), reply + "\n");
  // The code is written to a .part file and renamed, and no .part is left after success.
  EXPECT_FALSE(fs::exists(install / "online_reply_in.txt.part"));

  // A refused code writes nothing and keeps the previous hand-over.
  EXPECT_FALSE(sendReplyCode(install.path(), kCode, error));
  EXPECT_EQ(error,
            "This is a join code: it goes to your friend. Here goes the reply code your friend's game showed when it "
            "could not reach you.");
  EXPECT_FALSE(sendReplyCode(install.path(), "", error));
  EXPECT_EQ(error, "Paste the reply code your friend's game showed.");
  // Both refusals happen before any write, so the earlier hand-over file is unchanged.
  EXPECT_EQ(readFile(install / "online_reply_in.txt"), reply + "\n");
}

TEST(SendReplyCode, FailuresLeaveNoPartFile) {
  const std::string reply = encodeOnlineCode(replyCode());
  std::string error;
  {
    // The rename cannot replace a folder that is in the file's place.
    TempFolder install;
    // A non-empty directory at the final name makes the rename fail. The error names the final
    // file, not the .part.
    fs::create_directories(install / "online_reply_in.txt" / "inside");
    EXPECT_FALSE(sendReplyCode(install.path(), reply, error));
    EXPECT_TRUE(tovrik::testing::saysWhyAfter(error, "Could not write " + (install / "online_reply_in.txt").string()));
    EXPECT_FALSE(fs::exists(install / "online_reply_in.txt.part"));
  }
  {
    TempFolder install;
    const fs::path missing = install / "gone";
    // The .part cannot be created in a missing folder, so the error names the .part path, and the
    // folder is not created.
    EXPECT_FALSE(sendReplyCode(missing, reply, error));
    EXPECT_TRUE(tovrik::testing::saysWhyAfter(error, "Could not write " + (missing / "online_reply_in.txt.part").string()));
    EXPECT_FALSE(fs::exists(missing));
  }
  {
    // Something else in the .part file's place is not ours to remove.
    TempFolder install;
    // A directory at the .part name is refused and left in place, not removed.
    fs::create_directories(install / "online_reply_in.txt.part");
    EXPECT_FALSE(sendReplyCode(install.path(), reply, error));
    EXPECT_TRUE(tovrik::testing::saysWhyAfter(error, "Could not write " + (install / "online_reply_in.txt.part").string()));
    EXPECT_TRUE(fs::is_directory(install / "online_reply_in.txt.part"));
  }
}

// A failure on a very long name quotes it shortened in its middle, and the system's reason follows.
TEST(SendReplyCode, AFailureOnAVeryLongNameIsShortenedAndSaysWhy) {
  TempFolder install;
  fs::path missing = install.path();
  // Sixty nested names make the path far longer than a readable message allows.
  for (int i = 0; i < 60; ++i) missing /= "a-folder-that-is-not-there-" + std::to_string(i);
  std::string error;
  EXPECT_FALSE(sendReplyCode(missing, encodeOnlineCode(replyCode()), error));
  const std::string shown = pathForMessage(missing / "online_reply_in.txt.part");
  // The shown form must be under a quarter of the full path's length.
  EXPECT_LT(shown.size(), pathText(missing).size() / 4);
  EXPECT_TRUE(tovrik::testing::saysWhyAfter(error, "Could not write " + shown));
  // The whole message, with the system's reason included, stays under 400 characters.
  EXPECT_LT(error.size(), 400u) << error;
}

// Named pipes where online.conf or the reply code's files are: refused at once, never waited on,
// and a pipe in the temporary file's place is left as it was.
TEST(OnlineFiles, APipeIsRefusedWithoutWaitingPosix) {
  TempFolder install;
  const fs::path conf = install / "online.conf";
  const fs::path replyPart = install / "online_reply_in.txt.part";
  tovrik::testing::makeNamedPipe(conf);
  tovrik::testing::makeNamedPipe(replyPart);
  OnlineSettings settings;
  // Set away from the default so the check below proves the read ran and returned defaults.
  settings.hostPort = 1;
  bool sent = true;
  std::string error;
  // Both pipe paths are passed, and the read and the send run inside the helper's call.
  EXPECT_TRUE(tovrik::testing::endsWithoutWaitingOn({conf, replyPart}, [&] {
    settings = readOnlineSettings(install.path());
    sent = sendReplyCode(install.path(), encodeOnlineCode(replyCode()), error);
  }));
  // A pipe as online.conf is treated like an unreadable file, and defaults come back.
  EXPECT_EQ(settings.hostPort, OnlineSettings{}.hostPort);
  EXPECT_FALSE(sent);
  EXPECT_TRUE(tovrik::testing::saysWhyAfter(error, "Could not write " + replyPart.string()));
  // The pipe at the .part name is still a pipe after the failed send.
  EXPECT_TRUE(fs::is_fifo(replyPart));
  // The send stops before any rename, so no hand-over file appears.
  EXPECT_FALSE(fs::exists(install / "online_reply_in.txt"));

  // A pipe in the hand-over file's own place is replaced whole, not written into.
  fs::remove(replyPart);
  // The rename puts a regular file over the pipe, so the pipe itself is never opened for writing.
  tovrik::testing::makeNamedPipe(install / "online_reply_in.txt");
  EXPECT_TRUE(tovrik::testing::endsWithoutWaitingOn({install / "online_reply_in.txt"}, [&] {
    sent = sendReplyCode(install.path(), encodeOnlineCode(replyCode()), error);
  }));
  EXPECT_TRUE(sent) << error;
  EXPECT_TRUE(fs::is_regular_file(install / "online_reply_in.txt"));
}

}  // namespace
}  // namespace tovrik::launcher
