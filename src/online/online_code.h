// Join codes, reply codes and room codes: the texts two players send each other to meet online.
//
// A join or reply code is a small binary record written in base 32. The game makes real codes;
// the launcher reads them, refuses damaged ones with a precise message before starting the game,
// and can write one itself. Binary form, all multi-byte numbers big-endian:
//
//   offset 0   1 byte   header: high nibble format version (1), low nibble kind (1 join, 2 reply)
//   offset 1   4 bytes  tag (the game's own; carried, never interpreted)
//   offset 5   1 byte   entry count N, 1 to 8
//   offset 6   N entries back to back; each starts with a byte: high nibble form, low nibble label
//                form 1: 4-byte IPv4 address, 2-byte port                  (7 bytes in all)
//                form 2: 2-byte port, IPv4 address of the latest IPv4 entry (3 bytes in all)
//                form 3: 16-byte IPv6 address, 2-byte port                 (19 bytes in all)
//   last 2     CRC-16/CCITT-FALSE of every byte before it
//
// Text form: the bytes as one bit string cut into 5-bit symbols of "0123456789ABCDEFGHJKMNPQRSTVWXYZ"
// (the last one filled with zero bits), with a '-' after every fourth symbol. Readers fold lower
// case, read I and L as 1 and O as 0, and skip blanks, line breaks, '-', '.' and '_'.
//
// A room code is 6 symbols of "ABCDEFGHJKMNPQRSTUVWXYZ23456789", shown as "KX7-Q2M".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

inline constexpr unsigned kJoinCodeKind = 1;
inline constexpr unsigned kReplyCodeKind = 2;
inline constexpr std::size_t kMostCodeEntries = 8;

// Where the code's maker can be reached. Labels: 1 public, 2 router, 3 home network, 4 IPv6,
// 5 this PC.
struct CodeAddress {
  unsigned label = 1;
  bool isIpv6 = false;
  std::array<std::uint8_t, 16> address{};  // an IPv4 address fills the first 4 bytes, network order
  std::uint16_t port = 0;

  bool operator==(const CodeAddress&) const = default;
};

struct OnlineCode {
  unsigned kind = kJoinCodeKind;
  std::uint32_t tag = 0;
  std::vector<CodeAddress> entries;

  bool operator==(const OnlineCode&) const = default;
};

// The name of an entry's label ("public", "router", "home network", "IPv6", "this PC", else "?").
std::string codeLabelName(unsigned label);

// CRC-16 with polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR.
std::uint16_t crc16CcittFalse(std::span<const std::uint8_t> bytes);

// The text form of a code, or an empty text when it has no entries or more than 8.
std::string encodeOnlineCode(const OnlineCode& code);

// Reads a code's text. On failure the code holds no entries and the error says what is wrong.
bool decodeOnlineCode(std::string_view text, OnlineCode& code, std::string& error);

// Whether a text is worth decoding as a code: only code symbols and separators (no dots, so an
// address is never taken for a code), and at least 16 symbols.
bool looksLikeJoinCode(std::string_view text);

// Whether a text is a room code; `normal` (when given) receives its 6 symbols without the dash.
bool readRoomCode(std::string_view text, std::string* normal = nullptr);

// What the join box asks the game to do.
struct JoinTarget {
  std::string value;    // the game's TOVRIK_NET value: "join-code:..." or "join:ADDRESS:PORT"
  bool isCode = false;  // joined by a join code or a room code
  std::string address;  // for a join by address: the address in normal form
  int port = 0;         // for a join by address: the port used; for a code: the default port
};

// Reads what a joining player typed: a room code, a join code or an address with an optional
// port (the default port otherwise).
bool readJoinTarget(std::string_view text, int defaultPort, JoinTarget& target, std::string& error);

// Accepts the reply-code box: `codeText` receives the cleaned code to hand to the hosting game.
bool checkReplyCode(std::string_view text, std::string& codeText, std::string& error);

// The text shown over a code box while it is not edited, so a shared screen never shows a code.
std::string maskCodeForDisplay(std::string_view text);

// A box's text with tabs and line breaks turned into blanks and blanks removed at both ends.
std::string cleanedBoxText(std::string_view text);

}  // namespace tovrik::launcher
