/*
 * Checks the join and reply codes exchanged between players. An OnlineCode with a kind, a
 * four-byte tag and one to eight address entries is written as bytes with a CRC-16 at the end,
 * then as base 32 symbols in dashed groups of four. The local textOf helper does the same base 32
 * step on any bytes, so tests can build codes the encoder refuses to make and check the decoder's
 * message for each. Other tests cover six-symbol room codes, readJoinTarget sorting pasted text
 * into a code or an address, checkReplyCode for the reply box, and the masked form used for
 * display.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "online/online_code.h"

namespace tovrik::launcher {
namespace {

const std::string kPasteFirst = "Paste the join code first.";
const std::string kForeignLetters = "That isn't a join code (it has letters a code never has).";
const std::string kTooShort = "That's too short for a join code (part of it is missing).";
const std::string kDamaged = "A letter in the code is wrong or missing: check that the whole code was copied.";
const std::string kNewer = "This code was made by a newer version of Project Vantrel: both players need the same version.";
const std::string kNotACode = "That isn't a join code.";
const std::string kReplyInJoinBox =
    "This is a reply code: your friend pastes it into their game (or their launcher) while they host.";
const std::string kJoinInReplyBox =
    "This is a join code: it goes to your friend. Here goes the reply code your friend's game showed when it could "
    "not reach you.";
const std::string kNeither = "That is neither a join code nor an address. Paste the whole code your friend's game showed.";

// The 32 code symbols, digits and letters without I, L, O and U, so each symbol carries five bits.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// The worked examples: a join code with tag 01 02 03 04 and two entries on port 47800.
const char* const kExampleText = "240G-40R4-088W-CCV4-0YXB-G4Y0-N00H-9ENR-3VT0";
const std::vector<std::uint8_t> kExampleBytes = {0x11, 0x01, 0x02, 0x03, 0x04, 0x02, 0x11, 0xC6, 0x33, 0x64, 0x07,
                                                 0xBA, 0xB8, 0x13, 0xC0, 0xA8, 0x01, 0x14, 0xBA, 0xB8, 0x1E, 0xF4};
const char* const kRepeatedText = "240G-40R4-088W-CCV4-0YXB-G9DT-Q047-T";

// Builds an IPv4 entry; isIpv6 keeps its default.
CodeAddress ipv4(unsigned label, std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
  CodeAddress entry;
  entry.label = label;
  entry.address = {a, b, c, d};
  entry.port = port;
  return entry;
}

OnlineCode exampleCode() {
  OnlineCode code;
  code.kind = kJoinCodeKind;
  code.tag = 0x01020304;
  code.entries = {ipv4(1, 198, 51, 100, 7, 47800), ipv4(3, 192, 168, 1, 20, 47800)};
  return code;
}

// The text form of raw bytes, with the checksum appended when asked: lets tests make codes the
// encoder never would (other header bytes, broken entry lists).
std::string textOf(std::vector<std::uint8_t> bytes, bool appendChecksum = true) {
  // The checksum is appended high byte first.
  if (appendChecksum) {
    const std::uint16_t crc = crc16CcittFalse(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  }
  std::string text;
  unsigned bits = 0;
  int count = 0;
  // Bits are taken five at a time from the top, so 22 bytes (176 bits) give 35 whole symbols with
  // one bit left over.
  for (std::uint8_t byte : bytes) {
    bits = (bits << 8) | byte;
    count += 8;
    while (count >= 5) {
      count -= 5;
      text += kAlphabet[(bits >> count) & 0x1F];
    }
  }
  // The leftover bits are shifted up and padded with zeros into one last symbol.
  if (count > 0) text += kAlphabet[(bits << (5 - count)) & 0x1F];
  return text;
}

TEST(OnlineCodeFormat, Crc16CheckValue) {
  const std::string digits = "123456789";
  // These are the standard check values of CRC-16/CCITT-FALSE; with no bytes the register keeps
  // its start value.
  EXPECT_EQ(crc16CcittFalse(std::span(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size())), 0x29B1);
  EXPECT_EQ(crc16CcittFalse({}), 0xFFFF);
  // The example code's last two bytes are the checksum of the rest.
  EXPECT_EQ(crc16CcittFalse(std::span(kExampleBytes.data(), kExampleBytes.size() - 2)), 0x1EF4);
}

TEST(OnlineCodeFormat, WorkedExamplesByteForByte) {
  // The fixture's own base 32 agrees with the worked example's bytes and text.
  EXPECT_EQ(textOf(kExampleBytes, false), "240G40R4088WCCV40YXBG4Y0N00H9ENR3VT0");

  // The example's 36 symbols come out in nine dashed groups of four.
  EXPECT_EQ(encodeOnlineCode(exampleCode()), kExampleText);
  OnlineCode decoded;
  std::string error;
  ASSERT_TRUE(decodeOnlineCode(kExampleText, decoded, error)) << error;
  EXPECT_EQ(decoded, exampleCode());
  EXPECT_EQ(codeLabelName(decoded.entries[0].label), "public");
  EXPECT_EQ(codeLabelName(decoded.entries[1].label), "home network");

  // The second entry at the first one's address is written in form 2: 25 BA B8.
  OnlineCode repeated = exampleCode();
  // The same address as the first entry with a new label, so the encoder can use the short
  // repeating form.
  repeated.entries[1] = ipv4(5, 198, 51, 100, 7, 47800);
  EXPECT_EQ(encodeOnlineCode(repeated), kRepeatedText);
  // The repeated code shares its first 13 bytes with the example and ends in the three form-2
  // bytes; textOf then appends a fresh checksum.
  std::vector<std::uint8_t> repeatedBytes(kExampleBytes.begin(), kExampleBytes.begin() + 13);
  repeatedBytes.insert(repeatedBytes.end(), {0x25, 0xBA, 0xB8});
  EXPECT_EQ(textOf(repeatedBytes), "240G40R4088WCCV40YXBG9DTQ047T");
  ASSERT_TRUE(decodeOnlineCode(kRepeatedText, decoded, error)) << error;
  EXPECT_EQ(decoded, repeated);
  EXPECT_EQ(codeLabelName(decoded.entries[1].label), "this PC");
}

TEST(OnlineCodeFormat, LabelNames) {
  const char* names[] = {"?", "public", "router", "home network", "IPv6", "this PC", "?"};
  // Labels 1 to 5 have names; 0 and anything above 5 give "?".
  for (unsigned label = 0; label <= 6; ++label) EXPECT_EQ(codeLabelName(label), names[label]);
  EXPECT_EQ(codeLabelName(15), "?");
}

TEST(OnlineCodeFormat, EncodingNeedsOneToEightEntries) {
  OnlineCode code = exampleCode();
  code.entries.clear();
  // An empty string means the code could not be made.
  EXPECT_EQ(encodeOnlineCode(code), "");
  code.entries.assign(9, ipv4(3, 192, 168, 1, 20, 47800));
  EXPECT_EQ(encodeOnlineCode(code), "");
  // Eight identical entries still encode: repeats are allowed, only the count is limited.
  code.entries.resize(8);
  EXPECT_NE(encodeOnlineCode(code), "");
}

TEST(OnlineCodeFormat, MixedEntriesRoundTrip) {
  OnlineCode code;
  code.kind = kReplyCodeKind;
  // The largest tag, ports 1 and 65535 and an IPv6 entry test the edges; ports below 1024
  // round-trip in a code.
  code.tag = 0xFFFFFFFF;
  CodeAddress v6;
  v6.label = 4;
  v6.isIpv6 = true;
  v6.address = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD};
  v6.port = 65535;
  // A form-2 entry repeats the latest IPv4 entry even with an IPv6 entry in between.
  code.entries = {ipv4(2, 203, 0, 113, 7, 1), v6, ipv4(5, 203, 0, 113, 7, 2), ipv4(3, 10, 0, 0, 1, 3),
                  ipv4(1, 10, 0, 0, 1, 4)};
  // 47 bytes are 376 bits, which need 75.2 symbols, rounded up to 76; 19 groups of four need 18
  // dashes.
  const std::string text = encodeOnlineCode(code);
  OnlineCode decoded;
  std::string error;
  ASSERT_TRUE(decodeOnlineCode(text, decoded, error)) << error;
  EXPECT_EQ(decoded, code);
  // 6 + 7 + 19 + 3 + 7 + 3 + 2 = 47 bytes: 76 symbols and 18 dashes.
  EXPECT_EQ(text.size(), 76u + 18u);
}

TEST(DecodeOnlineCode, EveryFoldingGivesTheSameCode) {
  std::string lower = kExampleText;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  std::string undashed = kExampleText;
  std::erase(undashed, '-');
  std::string withLetters = kExampleText;  // 'O' for '0', 'I' and 'L' for '1'
  std::replace(withLetters.begin(), withLetters.end(), '0', 'O');
  const std::string texts[] = {
      lower,
      undashed,
      withLetters,
      "240G-40R4-088W-CCV4-0YXB-G4Y0-N00H-9ENR-3VT0",
      "240g-40r4-088w-ccv4\r\n-0yxb-g4y0-\nn00h-9enr-3vto",
      "  240G 40R4\t088W.CCV4_0YXB-G4Y0-N00H-9ENR-3VT0\n",
      "2-4-0-G-4-0-R-4-0-8-8-W-C-C-V-4-0-Y-X-B-G-4-Y-0-N-0-0-H-9-E-N-R-3-V-T-0",
  };
  // Decoding folds case, reads O as 0, and skips dashes, blanks, tabs, line breaks, dots and
  // underscores, so every text here is the example code.
  for (const std::string& text : texts) {
    OnlineCode decoded;
    std::string error;
    EXPECT_TRUE(decodeOnlineCode(text, decoded, error)) << text << ": " << error;
    EXPECT_EQ(decoded, exampleCode()) << text;
  }
  // The example holds no '1'; a code that does reads the same with 'I', 'i', 'L' and 'l'.
  OnlineCode ones = exampleCode();
  ones.tag = 0x42108421;  // bits that make symbols of value 1
  const std::string text = encodeOnlineCode(ones);
  ASSERT_NE(text.find('1'), std::string::npos) << text;
  for (char letter : {'I', 'i', 'L', 'l'}) {
    std::string replaced = text;
    std::replace(replaced.begin(), replaced.end(), '1', letter);
    OnlineCode decoded;
    std::string error;
    EXPECT_TRUE(decodeOnlineCode(replaced, decoded, error)) << replaced << ": " << error;
    EXPECT_EQ(decoded, ones);
  }
}

TEST(DecodeOnlineCode, AnyOneChangedSymbolIsCaught) {
  const std::string text = kExampleText;
  // Each of the 36 symbols is swapped for each of the 31 other symbols in turn, 1116 texts in all,
  // and every one must fail the checksum.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '-') continue;
    for (char replacement : kAlphabet) {
      if (replacement == text[at]) continue;
      std::string changed = text;
      changed[at] = replacement;
      OnlineCode decoded = exampleCode();
      std::string error;
      EXPECT_FALSE(decodeOnlineCode(changed, decoded, error)) << changed;
      EXPECT_EQ(error, kDamaged) << changed;
      // decoded starts out filled, so an empty entry list shows that a failed decode clears its
      // output.
      EXPECT_TRUE(decoded.entries.empty()) << changed;
    }
  }
}

TEST(DecodeOnlineCode, EveryFailureHasItsMessage) {
  std::string undashed = kExampleText;
  std::erase(undashed, '-');
  std::vector<std::uint8_t> newer = kExampleBytes;
  // The first 20 bytes of the example; textOf adds a fresh checksum, so these cases pass the CRC
  // and reach the later checks.
  newer.resize(20);
  std::vector<std::uint8_t> header13 = newer, header21 = newer, header01 = newer, count0 = newer, count9 = newer;
  // The header variants change only byte 0 and the count variants only byte 5, so each case tests
  // one field.
  header13[0] = 0x13;
  header21[0] = 0x21;
  header01[0] = 0x01;
  count0[5] = 0;
  count9[5] = 9;
  std::vector<std::uint8_t> header10 = newer;
  header10[0] = 0x10;
  auto withEntries = [](std::vector<std::uint8_t> entries, std::uint8_t count) {
    // Builds a code with a zero tag, the given count and raw entry bytes, plus a valid checksum.
    std::vector<std::uint8_t> bytes = {0x11, 0, 0, 0, 0, count};
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    return textOf(bytes);
  };
  // A one-entry list the decoder accepts, the base for the broken ones below.
  const std::vector<std::uint8_t> goodEntry = {0x13, 192, 168, 1, 20, 0xBA, 0xB8};
  struct Case {
    std::string text;
    const std::string* message;
  } cases[] = {
      {"", &kPasteFirst},
      {" - \r\n._-", &kPasteFirst},
      {undashed.substr(0, 15), &kTooShort},
      {"A", &kTooShort},
      {std::string(kExampleText) + "U", &kForeignLetters},
      {"240G-40R4-088W-CCV4-0YXB-G4Y0-N00H-9ENR-3VT0!", &kForeignLetters},
      {"240G-40R4-088W-CCV4-0YXB-G4Y0-N00H-9ENR-3VT\xC3\x98", &kForeignLetters},
      {undashed.substr(0, 35), &kDamaged},
      // A zero symbol after the filler still passes the checksum (the register of a CRC without
      // a final XOR takes a zero byte after its own value); the entry list catches it.
      {undashed + "0", &kNotACode},
      {undashed + "00", &kDamaged},
      {undashed.substr(0, 35) + "1", &kDamaged},  // filler bits that are not zero
      {std::string(16, '0'), &kDamaged},
      {textOf(header21), &kNewer},
      {textOf(std::vector<std::uint8_t>(newer.size(), 0xFF)), &kNewer},
      {textOf(header13), &kNotACode},
      {textOf(header10), &kNotACode},
      {textOf(header01), &kNotACode},
      {textOf(count0), &kNotACode},
      {textOf(count9), &kNotACode},
      // Entry lists that do not add up.
      {withEntries(goodEntry, 2), &kNotACode},                                           // fewer than N
      {withEntries({0x13, 192, 168, 1, 20, 0xBA, 0xB8, 0x00}, 1), &kNotACode},           // a byte left over
      {withEntries({0x10, 192, 168, 1, 20, 0xBA, 0xB8}, 1), &kNotACode},                 // label 0
      {withEntries({0x16, 192, 168, 1, 20, 0xBA, 0xB8}, 1), &kNotACode},                 // label 6
      {withEntries({0x43, 192, 168, 1, 20, 0xBA, 0xB8}, 1), &kNotACode},                 // form 4
      {withEntries({0x03, 192, 168, 1, 20, 0xBA, 0xB8}, 1), &kNotACode},                 // form 0
      {withEntries({0x23, 0xBA, 0xB8, 0x13, 192, 168, 1, 20, 0xBA, 0xB8}, 2), &kNotACode},  // form 2 first
      {withEntries({0x13, 192, 168, 1, 20, 0x00, 0x00}, 1), &kNotACode},                 // port 0
      {withEntries({0x33, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1), &kNotACode},                   // IPv6 cut short
  };
  // Texts of 15 symbols or of one symbol are too short, and 35 symbols lose part of the checksum
  // and read as damaged. A symbol outside the alphabet, such as U, "!" or a non-ASCII byte, gives
  // kForeignLetters. The entry cases break goodEntry with a label of 0 or 6, a form of 0 or 4, a
  // repeat with no earlier entry, port 0, or an IPv6 entry cut to 9 bytes.
  for (const Case& c : cases) {
    OnlineCode decoded = exampleCode();
    std::string error;
    EXPECT_FALSE(decodeOnlineCode(c.text, decoded, error)) << c.text;
    EXPECT_EQ(error, *c.message) << c.text;
    EXPECT_TRUE(decoded.entries.empty()) << c.text;
    EXPECT_EQ(decoded.kind, kJoinCodeKind) << c.text;
    // The tag is 0 even though the example started with another, so a failed decode resets the tag
    // rather than keeping the old one.
    EXPECT_EQ(decoded.tag, 0u) << c.text;
  }
  // The fixture's entries are themselves sound: one entry with count 1 reads.
  OnlineCode decoded;
  std::string error;
  EXPECT_TRUE(decodeOnlineCode(withEntries(goodEntry, 1), decoded, error)) << error;
  EXPECT_EQ(decoded.entries.size(), 1u);
}

TEST(LooksLikeJoinCode, SixteenCodeSymbolsAndNoDots) {
  // Only the shape is checked: 16 symbols and the 36-symbol example pass while 15 fail, and any
  // dot, colon or foreign letter refuses.
  EXPECT_TRUE(looksLikeJoinCode(kExampleText));
  EXPECT_TRUE(looksLikeJoinCode("0123-4567-89ab-cdef"));
  EXPECT_TRUE(looksLikeJoinCode(" oooo_iiii\tllll\r\n0000 "));
  EXPECT_FALSE(looksLikeJoinCode("0123-4567-89AB-CDE"));  // 15 symbols
  EXPECT_FALSE(looksLikeJoinCode("192.168.1.20"));
  EXPECT_FALSE(looksLikeJoinCode("100.101.102.103"));
  EXPECT_FALSE(looksLikeJoinCode("1921681020000000.0"));
  EXPECT_FALSE(looksLikeJoinCode("0123-4567-89AB-CDEU"));
  EXPECT_FALSE(looksLikeJoinCode("0123456789ABCDEF:47800"));
  EXPECT_FALSE(looksLikeJoinCode(""));
}

TEST(ReadRoomCode, FormsOfOneRoomCode) {
  for (const char* text : {"KX7-Q2M", "kx7-q2m", "KX7 Q2M", "KX7Q2M", " kX7-\r\nQ2m\t", "K-X-7-Q-2-M"}) {
    std::string normal;
    // A room code is six symbols once blanks and dashes are dropped, given back in capitals with
    // no separators.
    EXPECT_TRUE(readRoomCode(text, &normal)) << text;
    EXPECT_EQ(normal, "KX7Q2M") << text;
  }
  EXPECT_TRUE(readRoomCode("UUUUUU"));  // room codes have a U, join codes do not
  // Unlike join codes, room codes refuse 0, 1, I, L and O instead of folding them, and take
  // neither dots nor underscores as separators; a refused text leaves normal as it was.
  for (const char* text : {"KX7-Q2", "KX7-Q2MA", "KX0-Q2M", "KX1-Q2M", "KXI-Q2M", "KXL-Q2M", "KXO-Q2M", "KX7_Q2M",
                           "KX7.Q2M", "", "KX7-Q2\xC3\x89", "KX7-Q2M-KX7-Q2M"}) {
    std::string normal = "unchanged";
    EXPECT_FALSE(readRoomCode(text, &normal)) << text;
    EXPECT_EQ(normal, "unchanged") << text;
  }
}

OnlineCode replyCode() {
  OnlineCode code = exampleCode();
  code.kind = kReplyCodeKind;
  return code;
}

TEST(ReadJoinTarget, CodesRoomCodesAndAddresses) {
  const std::string reply = encodeOnlineCode(replyCode());
  struct Case {
    std::string text;
    int defaultPort;
    const char* value;  // nullptr: refused with `message`
    bool isCode;
    const char* address;
    int port;
    std::string message;
  } cases[] = {
      {"kx7 q2m", 47800, "join-code:KX7Q2M", true, "", 47800, ""},
      {std::string("\t") + kExampleText + "\r\n", 47800, "join-code:240G-40R4-088W-CCV4-0YXB-G4Y0-N00H-9ENR-3VT0",
       true, "", 47800, ""},
      // Inner blanks are kept as typed; line breaks become blanks.
      {"240g 40r4 088w\nccv4-0yxb-g4y0-n00h-9enr-3vt0", 47800,
       "join-code:240g 40r4 088w ccv4-0yxb-g4y0-n00h-9enr-3vt0", true, "", 47800, ""},
      {"192.168.1.20", 47800, "join:192.168.1.20:47800", false, "192.168.1.20", 47800, ""},
      {" 192.168.001.005:50000 ", 47800, "join:192.168.1.5:50000", false, "192.168.1.5", 50000, ""},
      {"192.168.1.20", 52000, "join:192.168.1.20:52000", false, "192.168.1.20", 52000, ""},
      {"", 47800, nullptr, false, "", 0, "Paste the join code or room code your friend sent you (or type their address)."},
      {" \t\r\n", 47800, nullptr, false, "", 0,
       "Paste the join code or room code your friend sent you (or type their address)."},
      {reply, 47800, nullptr, false, "", 0, kReplyInJoinBox},
      {std::string(kExampleText).substr(0, 40), 47800, nullptr, false, "", 0, kDamaged},
      {"hello", 47800, nullptr, false, "", 0, kNeither},
      {"hello:47800", 47800, nullptr, false, "", 0, kNeither},
      {"KX7-Q2", 47800, nullptr, false, "", 0, kNeither},
      {"my.pc", 47800, nullptr, false, "", 0,
       "Use the IP address (four numbers with dots, like 192.168.1.20 or 100.101.102.103), not a name."},
      {"192.168.1", 47800, nullptr, false, "", 0, "An address has four numbers with dots between them, like 192.168.1.20."},
      {"0.0.0.0", 47800, nullptr, false, "", 0,
       "Nobody can be joined at that address. Use the address your friend copied in their launcher."},
      {"192.168.1.20:80", 47800, nullptr, false, "", 0,
       "The port is a number from 1024 to 65535 (the usual one is 47800); both players must use the same."},
      // The default port is checked too.
      {"192.168.1.20", 80, nullptr, false, "", 0,
       "The port is a number from 1024 to 65535 (the usual one is 47800); both players must use the same."},
      {"192 168 1 20", 47800, nullptr, false, "", 0,
       "An address has four numbers with dots between them, like 192.168.1.20."},
  };
  for (const Case& c : cases) {
    JoinTarget target;
    target.value = "unchanged";
    std::string error;
    // Room codes come back in normal form after "join-code:", join codes as typed with only the
    // ends trimmed, and addresses as "join:" plus the normalised address and port. A code keeps
    // the default port and leaves the address empty. Unlike readAddressAndPort, the default port
    // is held to the port rule too, and five symbols that fit no form give kNeither.
    const bool read = readJoinTarget(c.text, c.defaultPort, target, error);
    if (c.value) {
      EXPECT_TRUE(read) << c.text << ": " << error;
      EXPECT_EQ(target.value, c.value) << c.text;
      EXPECT_EQ(target.isCode, c.isCode) << c.text;
      EXPECT_EQ(target.address, c.address) << c.text;
      EXPECT_EQ(target.port, c.port) << c.text;
    } else {
      EXPECT_FALSE(read) << c.text;
      EXPECT_EQ(error, c.message) << c.text;
      EXPECT_EQ(target.value, "unchanged") << c.text;
    }
  }
}

TEST(CheckReplyCode, AcceptsOnlyReplyCodes) {
  const std::string reply = encodeOnlineCode(replyCode());
  std::string code;
  std::string error;
  // Blanks at both ends are trimmed and the rest is returned as typed.
  ASSERT_TRUE(checkReplyCode("\n " + reply + "\t", code, error)) << error;
  EXPECT_EQ(code, reply);
  // The code goes to the game as typed, separators and all, only cleaned at its ends.
  std::string dotted = reply;
  std::replace(dotted.begin(), dotted.end(), '-', '.');
  ASSERT_TRUE(checkReplyCode(dotted + "\n", code, error)) << error;
  EXPECT_EQ(code, dotted);

  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "Paste the reply code your friend's game showed."},
      {"\r\n\t ", "Paste the reply code your friend's game showed."},
      {kExampleText, kJoinInReplyBox},
      {reply.substr(0, reply.size() - 1), kDamaged},
      {"KX7-Q2M", kTooShort},
      {"192.168.1.20", kTooShort},
      {"hello", kTooShort},  // h, e, l, l, o are all code symbols after folding
      {"hello?", kForeignLetters},
  };
  // A join code gets its own message, a reply missing its last symbol fails the checksum, and
  // short texts made only of code symbols after folding are too short rather than foreign.
  for (const Case& c : cases) {
    code = "unchanged";
    EXPECT_FALSE(checkReplyCode(c.text, code, error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
    EXPECT_EQ(code, "unchanged") << c.text;
  }
}

TEST(MaskCodeForDisplay, HidesCodesAndLeavesOtherText) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"KX7-Q2M", "KX7-***"},
      {" kx7 q2m ", "KX7-***"},
      {kExampleText, "240G-****-****-****"},
      {std::string("  \r\n") + kExampleText, "240G-****-****-****"},
      {"240G40R4088WCCV40YXBG4Y0N00H9ENR3VT0", "240G-****-****-****"},
      {"240G40R4 088W-CCV4", "240G40R4 088W-****-****-****"},
      {"192.168.1.20", "192.168.1.20"},
      {"hello", "hello"},
      {"", ""},
  };
  // Room codes keep their first three symbols. Join codes keep the typed text before the first
  // dash, or the first four symbols when there is no dash, followed by "-****-****-****". Other
  // text is shown unchanged.
  for (const Case& c : cases) EXPECT_EQ(maskCodeForDisplay(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace tovrik::launcher
