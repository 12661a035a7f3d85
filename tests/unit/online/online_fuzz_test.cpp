// Random and hostile text fed to every reader of the online subsystem: codes, addresses, the
// --online value, online.conf, co-op names and the Linux route and device files. The seed is
// fixed so that a failure repeats; each check states what a sane result looks like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>

#include "online/addresses.h"
#include "online/coop_saves.h"
#include "online/online_code.h"
#include "online/online_config.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::TempFolder;
using tovrik::testing::writeFile;

// Characters a join code text may be built from in these tests, plus I, L, O and their lower case
// forms, so the readers also meet letters that look like digits; the check on what readJoinTarget
// passes on accepts every one of them.
constexpr std::string_view kCodeSymbols = "0123456789ABCDEFGHJKMNPQRSTVWXYZabcdefghjkmnpqrstvwxyzILOilo";
// Blank, tab, carriage return, line feed, dash, dot and underscore: inserted by mutations and
// mixed into code-like random text, so readers meet codes split in many ways.
constexpr std::string_view kSeparators = " \t\r\n-._";
// Each character a room code may hold, checked against every character readRoomCode returns; it
// has no 0, 1, I, L or O.
constexpr std::string_view kRoomSymbols = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

// Makes hostile input from one seeded mt19937 engine shared by every method, so the order of calls
// fixes which texts a seed gives: an added call early in a test changes every later input.
class Hostile {
 public:
  explicit Hostile(unsigned seed) : random_(seed) {}

  // Uniform in 0 to limit - 1, so below(5) gives 0 to 4; limit must be above zero.
  std::size_t below(std::size_t limit) { return std::uniform_int_distribution<std::size_t>(0, limit - 1)(random_); }

  // Length 0 to most, each byte any of the 256 values, NUL and bytes that are not UTF-8 included.
  std::string bytes(std::size_t most) {
    std::string text(below(most + 1), '\0');
    for (char& c : text) c = static_cast<char>(below(256));
    return text;
  }

  // Length 0 to most, each character drawn from characters, which must not be empty.
  std::string from(std::string_view characters, std::size_t most) {
    std::string text(below(most + 1), '\0');
    for (char& c : text) c = characters[below(characters.size())];
    return text;
  }

  // A text changed in a few places: characters replaced, dropped, added or repeated.
  std::string mutated(std::string text) {
    // One to four edits, each at a random position in the text as it stands after the previous
    // edit.
    const std::size_t changes = 1 + below(4);
    for (std::size_t i = 0; i < changes; ++i) {
      // An empty text gives position 0, so the inserts still work while replacing and erasing are
      // skipped.
      const std::size_t at = text.empty() ? 0 : below(text.size());
      switch (below(5)) {
        case 0:
          if (!text.empty()) text[at] = static_cast<char>(below(256));
          break;
        case 1:
          // Drops one to three characters; erase clamps a count that runs past the end.
          if (!text.empty()) text.erase(at, 1 + below(3));
          break;
        case 2: text.insert(at, 1, kCodeSymbols[below(kCodeSymbols.size())]); break;
        case 3: text.insert(at, 1, kSeparators[below(kSeparators.size())]); break;
        // Appends a copy of up to seven characters from at; substr clamps at the end, and on an
        // empty text it adds nothing.
        default: text += text.substr(at, below(8)); break;
      }
    }
    return text;
  }

  // A random code to encode: kind 1 or 2, a random tag and 1 to kMostCodeEntries entries, each
  // inside the ranges expectSaneCode checks.
  OnlineCode code() {
    OnlineCode made;
    made.kind = 1 + static_cast<unsigned>(below(2));
    made.tag = static_cast<std::uint32_t>(random_());
    const std::size_t count = 1 + below(kMostCodeEntries);
    for (std::size_t i = 0; i < count; ++i) {
      CodeAddress entry;
      // Label 1 to 5, the range expectSaneCode requires.
      entry.label = 1 + static_cast<unsigned>(below(5));
      // About one entry in four is IPv6 with 16 address bytes; the others have 4.
      entry.isIpv6 = below(4) == 0;
      const std::size_t size = entry.isIpv6 ? 16 : 4;
      // Repeat the previous address now and then so that form 2 is exercised.
      if (!entry.isIpv6 && !made.entries.empty() && !made.entries.back().isIpv6 && below(3) == 0) {
        entry.address = made.entries.back().address;
      } else {
        for (std::size_t b = 0; b < size; ++b) entry.address[b] = static_cast<std::uint8_t>(below(256));
      }
      // Port 1 to 65535, never 0, which expectSaneCode refuses.
      entry.port = static_cast<std::uint16_t>(1 + below(65535));
      made.entries.push_back(entry);
    }
    return made;
  }

  // A mix of the kinds of input a box, an argument or a file may hold.
  std::string anyText(const std::vector<std::string>& seeds) {
    // Cases 0 to 3 each come one time in six; the default covers 4 and 5, so a mutated seed comes
    // one time in three.
    switch (below(6)) {
      case 0: return bytes(200);
      // "U!" adds characters that are neither code symbols nor separators.
      case 1: return from(std::string(kCodeSymbols) + std::string(kSeparators) + "U!", 120);
      // Address-like text up to 30 characters: digits, dots, colons, blanks, tabs and dashes.
      case 2: return from("0123456789.: \t-", 30);
      // Up to 9 room symbols, so many texts sit near the six characters a room code has.
      case 3: return from(kRoomSymbols, 9);
      // seeds must not be empty.
      default: return mutated(seeds[below(seeds.size())]);
    }
  }

 private:
  std::mt19937 random_;
};

// Every message decodeOnlineCode may give on failure; any other message fails the test, so a new
// message must be added here too.
const std::set<std::string>& codeMessages() {
  static const std::set<std::string> messages = {
      "Paste the join code first.",
      "That isn't a join code (it has letters a code never has).",
      "That's too short for a join code (part of it is missing).",
      "A letter in the code is wrong or missing: check that the whole code was copied.",
      "This code was made by a newer version of Project Vantrel: both players need the same version.",
      "That isn't a join code.",
  };
  return messages;
}

// Each failure prints the input, so the text that broke a rule shows in the test output.
void expectSaneCode(const OnlineCode& code, const std::string& input) {
  EXPECT_TRUE(code.kind == kJoinCodeKind || code.kind == kReplyCodeKind) << input;
  EXPECT_GE(code.entries.size(), 1u) << input;
  EXPECT_LE(code.entries.size(), kMostCodeEntries) << input;
  for (const CodeAddress& entry : code.entries) {
    EXPECT_GE(entry.label, 1u) << input;
    EXPECT_LE(entry.label, 5u) << input;
    EXPECT_NE(entry.port, 0) << input;
  }
}

// Each of 20000 texts goes through every code reader in turn; seeds are three hand-written texts
// and 40 encoded random codes, which the mutations damage.
TEST(OnlineFuzz, CodeReadersOnRandomAndDamagedText) {
  Hostile hostile(20250131);
  std::vector<std::string> seeds = {"KX7-Q2M", "192.168.1.20:47800", "240G-40R4-088W-CCV4-0YXB-G4Y0-N00H-9ENR-3VT0"};
  // These codes come from the same engine as the later texts, so their count changes every round
  // that follows.
  for (int i = 0; i < 40; ++i) seeds.push_back(encodeOnlineCode(hostile.code()));

  for (int round = 0; round < 20000; ++round) {
    const std::string text = hostile.anyText(seeds);

    OnlineCode code;
    std::string error;
    // A text accepted once must keep its meaning: its code, encoded again and decoded, equals what
    // was read.
    if (decodeOnlineCode(text, code, error)) {
      expectSaneCode(code, text);
      OnlineCode again;
      ASSERT_TRUE(decodeOnlineCode(encodeOnlineCode(code), again, error)) << text;
      EXPECT_EQ(again, code) << text;
    } else {
      EXPECT_TRUE(codeMessages().count(error)) << text << ": " << error;
      // code is fresh each round, so this shows a failed decode adds no entries.
      EXPECT_TRUE(code.entries.empty()) << text;
    }

    // A text taken for a join code never holds a dot, and masking keeps only its start, ending in
    // three masked groups.
    if (looksLikeJoinCode(text)) {
      EXPECT_EQ(text.find('.'), std::string::npos) << text;
      EXPECT_TRUE(maskCodeForDisplay(text).ends_with("-****-****-****")) << text;
    }

    std::string room;
    // A room code is exactly six room symbols, and masking shows its first three; a room "KX7Q2M"
    // would be shown as "KX7-***".
    if (readRoomCode(text, &room)) {
      ASSERT_EQ(room.size(), 6u) << text;
      for (char c : room) EXPECT_NE(kRoomSymbols.find(c), std::string_view::npos) << text;
      EXPECT_EQ(maskCodeForDisplay(text), room.substr(0, 3) + "-***");
    } else if (!looksLikeJoinCode(text)) {
      EXPECT_EQ(maskCodeForDisplay(text), text);
    }

    JoinTarget target;
    error.clear();
    // kUsualPort is the port taken when the text gives none.
    if (readJoinTarget(text, kUsualPort, target, error)) {
      if (target.isCode) {
        // "join-code:" has 10 characters, hence substr(10) for the part after it.
        EXPECT_TRUE(target.value.starts_with("join-code:")) << text;
        // What reaches the game's environment holds only code symbols and separators.
        for (char c : target.value.substr(10)) {
          EXPECT_TRUE(kCodeSymbols.find(c) != std::string_view::npos || c == ' ' || c == '-' || c == '_' ||
                      kRoomSymbols.find(c) != std::string_view::npos)
              << text;
        }
      } else {
        // An address target must carry exactly what joinTarget builds from the parsed address and
        // port.
        EXPECT_EQ(target.value, joinTarget(target.address, target.port)) << text;
        EXPECT_GE(target.port, kLowestPort) << text;
        EXPECT_LE(target.port, kHighestPort) << text;
      }
    } else {
      // Every refusal carries a message to show.
      EXPECT_FALSE(error.empty()) << text;
    }

    std::string reply;
    error.clear();
    // An accepted reply code must decode as a reply-kind code; decodeOnlineCode overwrites code
    // from the earlier check.
    if (checkReplyCode(text, reply, error)) {
      ASSERT_TRUE(decodeOnlineCode(reply, code, error)) << text;
      EXPECT_EQ(code.kind, kReplyCodeKind) << text;
    } else {
      EXPECT_FALSE(error.empty()) << text;
    }
  }
}

// 3000 random codes of both kinds: each decodes back equal to itself and is recognised by
// looksLikeJoinCode.
TEST(OnlineFuzz, RandomCodesRoundTrip) {
  Hostile hostile(47800);
  for (int round = 0; round < 3000; ++round) {
    const OnlineCode code = hostile.code();
    const std::string text = encodeOnlineCode(code);
    OnlineCode decoded;
    std::string error;
    ASSERT_TRUE(decodeOnlineCode(text, decoded, error)) << text << ": " << error;
    EXPECT_EQ(decoded, code) << text;
    EXPECT_TRUE(looksLikeJoinCode(text)) << text;
  }
}

// Random and mutated texts go through the address readers, and with a random prefix through the
// --online reader.
TEST(OnlineFuzz, AddressReadersAndTheOnlineOption) {
  Hostile hostile(1024);
  const std::vector<std::string> seeds = {"192.168.1.20",     "192.168.001.020:50000", "host:47800", "host-code",
                                          "join:10.0.0.1:1024", "join-code:KX7-Q2M",   "1.2.3.4:65535"};
  // The prefixes include bare, colon-ended and blank-led forms, so the option reader meets each
  // shape of malformed prefix.
  const char* prefixes[] = {"", "host", "host:", "host-code", "host-code:", "join:", "join-code:", " join:"};
  for (int round = 0; round < 20000; ++round) {
    const std::string text = hostile.anyText(seeds);
    std::string error;

    std::string normal;
    // A normal form is fixed: reading it again gives it back; it has three dots and at most 15
    // characters, four groups of three digits and three dots.
    if (readAddress(text, normal, error)) {
      std::string again;
      ASSERT_TRUE(readAddress(normal, again, error)) << text;
      EXPECT_EQ(again, normal) << text;
      EXPECT_EQ(std::count(normal.begin(), normal.end(), '.'), 3) << text;
      EXPECT_LE(normal.size(), 15u) << text;
    } else {
      EXPECT_FALSE(error.empty()) << text;
    }

    int port = -1;
    // A parsed address has a port in range and a first group from 1 to 223; std::stoi relies on
    // the normal form starting with digits.
    if (readAddressAndPort(text, kUsualPort, normal, port, error)) {
      EXPECT_GE(port, kLowestPort) << text;
      EXPECT_LE(port, kHighestPort) << text;
      const int first = std::stoi(normal.substr(0, normal.find('.')));
      EXPECT_GE(first, 1) << text;
      EXPECT_LE(first, 223) << text;
    }

    // The prefix is drawn before the option is read, so it is part of the fixed sequence of draws.
    const std::string option = std::string(prefixes[hostile.below(std::size(prefixes))]) + text;
    std::string target;
    error.clear();
    if (parseOnlineOption(option, "0.0.0.0", target, error)) {
      EXPECT_TRUE(target.starts_with("host:0.0.0.0:") || target.starts_with("host-code:") ||
                  target.starts_with("join:") || target.starts_with("join-code:"))
          << option << " -> " << target;
    } else {
      EXPECT_FALSE(error.empty()) << option;
    }
  }
}

// 400 files of 0 to 5 random lines, each read, checked, written and read again.
TEST(OnlineFuzz, OnlineConfFromRandomFiles) {
  Hostile hostile(3478);
  const std::vector<std::string> seeds = {
      "join_address = 192.168.1.20\njoin_port = 50000\nhost_port = 50001\njoin_codes = off\n",
      "stun = stun.example.org:3478,off\nrouter_port = on\nsave = friend\n",
      "# comment\r\nsave = mine\r\njoin_address =\r\n"};
  TempFolder folder;
  for (int round = 0; round < 400; ++round) {
    std::string content;
    // Each line is random text plus a line feed; the text may hold line breaks of its own, so the
    // file can have more lines than the count.
    for (std::size_t lines = hostile.below(6); lines > 0; --lines) content += hostile.anyText(seeds) + "\n";
    // The same online.conf is overwritten each round.
    writeFile(folder / "online.conf", content);
    const OnlineSettings settings = readOnlineSettings(folder.path());
    EXPECT_GE(settings.joinPort, kLowestPort);
    EXPECT_LE(settings.joinPort, kHighestPort);
    EXPECT_GE(settings.hostPort, kLowestPort);
    EXPECT_LE(settings.hostPort, kHighestPort);
    std::string normal, error;
    // A kept join address is either empty or already in the normal form readAddress gives.
    EXPECT_TRUE(settings.joinAddress.empty() ||
                (readAddress(settings.joinAddress, normal, error) && normal == settings.joinAddress))
        << content;
    // The STUN value keeps only letters, digits and "-.:,".
    for (char c : settings.stun) {
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-.:,").find(c) != std::string_view::npos)
          << content;
    }
    EXPECT_TRUE(settings.whoseSave == WhoseSave::Host || settings.whoseSave == WhoseSave::Mine ||
                settings.whoseSave == WhoseSave::Friend);
    // What was read writes out and reads back the same.
    ASSERT_TRUE(writeOnlineSettings(folder.path(), settings));
    // Reading back what was written must give equal settings, so writing keeps every value the
    // reader accepted.
    EXPECT_EQ(readOnlineSettings(folder.path()), settings) << content;
  }
}

// Co-op save names and made-up adapter lists are fed to the readers that pick dates and addresses
// from them.
TEST(OnlineFuzz, CoopNamesAndAdapters) {
  Hostile hostile(1805);
  for (int round = 0; round < 20000; ++round) {
    // Half the names use digits, dash, blank, colon and "a" up to 17 characters, so some have the
    // right shape; the rest are raw bytes.
    const std::string name = hostile.below(2) ? hostile.from("0123456789- :a", 17) : hostile.bytes(20);
    CoopDate date;
    // A name read as a date is exactly 16 characters with every field in range and gets a label
    // that differs from it; any other name is shown as it is.
    if (readCoopDate(name, date)) {
      EXPECT_EQ(name.size(), 16u);
      EXPECT_TRUE(date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31 && date.hour <= 23 &&
                  date.minute <= 59)
          << name;
      EXPECT_NE(coopSaveLabel(name), name);
    } else {
      EXPECT_EQ(coopSaveLabel(name), name);
    }

  }

  // Made-up adapter lists with random addresses, prefixes and kinds.
  for (int round = 0; round < 3000; ++round) {
    // 0 to 69 adapters with indexes 0 to 79, so several may share an index or match none.
    std::vector<NetworkAdapter> adapters(hostile.below(70));
    for (NetworkAdapter& adapter : adapters) {
      adapter.index = static_cast<unsigned>(hostile.below(80));
      adapter.up = hostile.below(3) != 0;
      adapter.kind = static_cast<AdapterKind>(hostile.below(6));
      adapter.friendlyName = hostile.bytes(12);
      adapter.description = hostile.bytes(12);
      for (std::size_t n = hostile.below(4); n > 0; --n) {
        // Each address is any 32-bit value, and its prefix length runs from -3 to 36, so negative
        // and too-long prefixes appear.
        adapter.ipv4.push_back({static_cast<std::uint32_t>(hostile.below(0x100000000ULL)),
                                static_cast<int>(hostile.below(40)) - 3});
      }
    }
    // The route names a random adapter index and a random 32-bit value.
    const RouteChoice route{static_cast<unsigned>(hostile.below(80)),
                            static_cast<std::uint32_t>(hostile.below(0x100000000ULL))};
    // A found main connection must hold a readable address that is not loopback, link-local or
    // 0.0.0.0.
    const MainConnection main = mainConnectionOf(adapters, route);
    if (main.found) {
      std::string normal, error;
      EXPECT_TRUE(readAddress(main.address, normal, error));
      EXPECT_FALSE(main.address.starts_with("127.") || main.address.starts_with("169.254.") ||
                   main.address == "0.0.0.0");
    }
    // No local address in the list is loopback or link-local.
    for (const LocalAddress& local : localAddressesOf(adapters)) {
      EXPECT_FALSE(local.address.starts_with("127.") || local.address.starts_with("169.254.")) << local.address;
    }
  }
}

}  // namespace
}  // namespace tovrik::launcher
