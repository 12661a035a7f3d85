/*
 * Packs a list of addresses and ports into a versioned join or reply code, reads such a code back,
 * and tells apart the kinds of text a user may paste. encodeOnlineCode builds bytes (a
 * version-and-kind byte, a 4-byte tag, an entry count, the entries, then a CRC-16 over all of
 * them) and writes them five bits per symbol, in groups of four. decodeOnlineCode reverses each
 * step and rejects the text at the first mismatch. readJoinTarget tries a room code, then a join
 * code, then a typed address, in that order.
 */
#include "online/online_code.h"

#include <algorithm>

#include "common/status.h"
#include "common/text.h"
#include "online/addresses.h"

namespace tovrik::launcher {
namespace {

constexpr std::string_view kCodeAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::string_view kRoomAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
constexpr std::size_t kSymbolsPerGroup = 4;
// 16 symbols are 80 bits; shorter text is turned away before any bits are read.
constexpr std::size_t kFewestCodeSymbols = 16;  // the smallest code (15 bytes) has 24
constexpr std::size_t kRoomCodeSymbols = 6;
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kChecksumSize = 2;
constexpr std::uint8_t kFormatVersion = 1;

// An entry's first byte holds its form in the high nibble and its label (1 to 5) in the low one.
enum EntryForm : unsigned { kFullIpv4 = 1, kRepeatedIpv4 = 2, kIpv6 = 3 };

constexpr const char* kPasteFirst = "Paste the join code first.";
constexpr const char* kForeignLetters = "That isn't a join code (it has letters a code never has).";
constexpr const char* kTooShort = "That's too short for a join code (part of it is missing).";
constexpr const char* kDamaged = "A letter in the code is wrong or missing: check that the whole code was copied.";
constexpr const char* kNewerVersion =
    "This code was made by a newer version of Project Vantrel: both players need the same version.";
constexpr const char* kNotACode = "That isn't a join code.";

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The symbol's 5-bit value after the readers' folding, or -1 for a character no code has.
int codeSymbolValue(char c) {
  c = upperAscii(c);
  if (c == 'I' || c == 'L') c = '1';
  if (c == 'O') c = '0';
  const std::size_t at = kCodeAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool isCodeSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-' || c == '_'; }

void putNumber(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
  // Big-endian: value 0x1234 with size 2 pushes 0x12, then 0x34; numberAt reads it back the same
  // way.
  for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t numberAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
  return value;
}

bool sameIpv4(const CodeAddress& a, const CodeAddress& b) {
  return std::equal(a.address.begin(), a.address.begin() + 4, b.address.begin());
}

bool failEmpty(OnlineCode& code, std::string& error, const char* message) {
  code = OnlineCode();
  return fail(error, message);
}

}  // namespace

std::string codeLabelName(unsigned label) {
  switch (label) {
    case 1: return "public";
    case 2: return "router";
    case 3: return "home network";
    case 4: return "IPv6";
    case 5: return "this PC";
    default: return "?";
  }
}

std::uint16_t crc16CcittFalse(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  // Each byte is shifted in from the top, with polynomial 0x1021 and start value 0xFFFF and no
  // final inversion.
  for (std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

std::string encodeOnlineCode(const OnlineCode& code) {
  if (code.entries.empty() || code.entries.size() > kMostCodeEntries) return {};
  std::vector<std::uint8_t> bytes;
  // The header is six bytes: the version in the high nibble with the kind's low four bits, then
  // the tag big-endian, then the count, which decodeOnlineCode reads at byte 5.
  bytes.push_back(static_cast<std::uint8_t>((kFormatVersion << 4) | (code.kind & 0x0F)));
  putNumber(bytes, code.tag, 4);
  bytes.push_back(static_cast<std::uint8_t>(code.entries.size()));
  const CodeAddress* latestIpv4 = nullptr;
  for (const CodeAddress& entry : code.entries) {
    const unsigned label = entry.label & 0x0F;
    if (entry.isIpv6) {
      bytes.push_back(static_cast<std::uint8_t>((kIpv6 << 4) | label));
      bytes.insert(bytes.end(), entry.address.begin(), entry.address.end());
    } else if (latestIpv4 && sameIpv4(*latestIpv4, entry)) {
      bytes.push_back(static_cast<std::uint8_t>((kRepeatedIpv4 << 4) | label));
    } else {
      bytes.push_back(static_cast<std::uint8_t>((kFullIpv4 << 4) | label));
      bytes.insert(bytes.end(), entry.address.begin(), entry.address.begin() + 4);
    }
    if (!entry.isIpv6) latestIpv4 = &entry;
    putNumber(bytes, entry.port, 2);
  }
  putNumber(bytes, crc16CcittFalse(bytes), 2);

  std::string text;
  std::uint32_t bits = 0;
  int bitCount = 0;
  std::size_t symbols = 0;
  auto putSymbol = [&](unsigned value) {
    // A dash goes before symbols 4, 8, 12 and so on, so the 24 symbols of a 15-byte code come out
    // as six groups of four.
    if (symbols > 0 && symbols % kSymbolsPerGroup == 0) text += '-';
    text += kCodeAlphabet[value & 0x1F];
    ++symbols;
  };
  for (std::uint8_t byte : bytes) {
    bits = (bits << 8) | byte;
    bitCount += 8;
    while (bitCount >= 5) {
      bitCount -= 5;
      putSymbol(bits >> bitCount);
    }
    // Only the bits not yet consumed (at most four) are kept, so the accumulator never holds more
    // than 12.
    bits &= (1u << bitCount) - 1;
  }
  // Leftover bits are padded with zeros to a full symbol: 17 bytes are 136 bits, which gives 27
  // full symbols and a 28th made of 1 bit and 4 zero bits.
  if (bitCount > 0) putSymbol(bits << (5 - bitCount));
  return text;
}

bool decodeOnlineCode(std::string_view text, OnlineCode& code, std::string& error) {
  code = OnlineCode();
  if (text.empty()) return fail(error, kPasteFirst);

  std::vector<std::uint8_t> symbols;
  for (char c : text) {
    // Separators and dots are skipped anywhere, so a code split over lines or retyped with spaces
    // still reads.
    if (isCodeSeparator(c) || c == '.') continue;
    const int value = codeSymbolValue(c);
    if (value < 0) return fail(error, kForeignLetters);
    symbols.push_back(static_cast<std::uint8_t>(value));
  }
  if (symbols.empty()) return fail(error, kPasteFirst);
  if (symbols.size() < kFewestCodeSymbols) return fail(error, kTooShort);

  std::vector<std::uint8_t> bytes;
  bytes.reserve(symbols.size() * 5 / 8);
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (std::uint8_t symbol : symbols) {
    bits = (bits << 5) | symbol;
    bitCount += 5;
    if (bitCount >= 8) {
      bitCount -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> bitCount));
      bits &= (1u << bitCount) - 1;
    }
  }
  // The filler of the last symbol: at most 4 bits, all zero; anything else is a damaged code.
  if (bitCount > 4 || bits != 0 || bytes.size() < 8) return fail(error, kDamaged);
  // Eight bytes at least means the six header bytes and the checksum are present, so bytes[5]
  // exists and checksumAt is at least 6.
  const std::size_t checksumAt = bytes.size() - kChecksumSize;
  if (crc16CcittFalse(std::span(bytes.data(), checksumAt)) != numberAt(bytes, checksumAt, 2)) {
    return fail(error, kDamaged);
  }

  const std::uint8_t header = bytes[0];
  // A header above 0x1F has a version above 1 in its high nibble; a version of 0 is refused just
  // below as not a code.
  if (header > 0x1F) return fail(error, kNewerVersion);
  const unsigned kind = header & 0x0F;
  if ((header >> 4) == 0 || (kind != kJoinCodeKind && kind != kReplyCodeKind)) return fail(error, kNotACode);
  const std::size_t count = bytes[5];
  if (count == 0 || count > kMostCodeEntries) return fail(error, kNotACode);

  OnlineCode read;
  read.kind = kind;
  read.tag = numberAt(bytes, 1, 4);
  std::size_t offset = kHeaderSize;
  std::array<std::uint8_t, 4> latestIpv4{};  // what a form-2 entry repeats
  bool haveIpv4 = false;
  // Entries are read while bytes remain before the checksum and fewer than count have been read.
  // An unknown form, a label outside 1 to 5, an entry running into the checksum, a repeat with no
  // IPv4 before it, or port 0 stops the loop.
  while (offset < checksumAt && read.entries.size() < count) {
    const unsigned form = bytes[offset] >> 4;
    CodeAddress entry;
    entry.label = bytes[offset] & 0x0F;
    if (entry.label < 1 || entry.label > 5) break;
    std::size_t size = 0;
    // The sizes include the form byte and the two port bytes: 1 + 4 + 2, 1 + 2, and 1 + 16 + 2.
    if (form == kFullIpv4) size = 7;
    else if (form == kRepeatedIpv4) size = 3;
    else if (form == kIpv6) size = 19;
    else break;
    if (offset + size > checksumAt) break;
    if (form == kFullIpv4) {
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1), 4, entry.address.begin());
    } else if (form == kRepeatedIpv4) {
      if (!haveIpv4) break;
      std::copy_n(latestIpv4.begin(), 4, entry.address.begin());
    } else {
      entry.isIpv6 = true;
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1), 16, entry.address.begin());
    }
    entry.port = static_cast<std::uint16_t>(numberAt(bytes, offset + size - 2, 2));
    if (entry.port == 0) break;
    if (!entry.isIpv6) {
      std::copy_n(entry.address.begin(), 4, latestIpv4.begin());
      haveIpv4 = true;
    }
    read.entries.push_back(entry);
    offset += size;
  }
  // Stopping early, or leaving bytes before the checksum unread, makes the whole code invalid, and
  // the code is cleared.
  if (read.entries.size() < count || offset != checksumAt) return failEmpty(code, error, kNotACode);
  code = std::move(read);
  return true;
}

bool looksLikeJoinCode(std::string_view text) {
  std::size_t symbols = 0;
  for (char c : text) {
    if (isCodeSeparator(c)) continue;
    if (codeSymbolValue(c) < 0) return false;
    ++symbols;
  }
  // Unlike the decoder, this does not skip dots, so a dotted address is never taken for a join
  // code.
  return symbols >= kFewestCodeSymbols;
}

bool readRoomCode(std::string_view text, std::string* normal) {
  std::string symbols;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-') continue;
    c = upperAscii(c);
    if (kRoomAlphabet.find(c) == std::string_view::npos) return false;
    // A seventh symbol fails at once, because a room code has exactly six.
    if (symbols.size() == kRoomCodeSymbols) return false;
    symbols += c;
  }
  if (symbols.size() != kRoomCodeSymbols) return false;
  if (normal) *normal = symbols;
  return true;
}

std::string cleanedBoxText(std::string_view text) {
  std::string spaced(text);
  std::replace_if(spaced.begin(), spaced.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return trimmed(spaced);
}

bool readJoinTarget(std::string_view text, int defaultPort, JoinTarget& target, std::string& error) {
  const std::string cleaned = cleanedBoxText(text);
  if (cleaned.empty()) return fail(error, "Paste the join code or room code your friend sent you (or type their address).");

  std::string room;
  if (readRoomCode(cleaned, &room)) {
    // A room code is tried first; at six symbols it is too short to be a join code.
    target = {"join-code:" + room, true, {}, defaultPort};
    return true;
  }
  if (looksLikeJoinCode(cleaned)) {
    OnlineCode code;
    if (!decodeOnlineCode(cleaned, code, error)) return false;
    if (code.kind == kReplyCodeKind) {
      return fail(error,
                  "This is a reply code: your friend pastes it into their game (or their launcher) while they host.");
    }
    // The target keeps the pasted text as cleaned, not the decoded entries.
    target = {"join-code:" + cleaned, true, {}, defaultPort};
    return true;
  }

  std::string address;
  int port = 0;
  if (!readAddressAndPort(cleaned, defaultPort, address, port, error)) {
    const bool onlyAddressCharacters = std::all_of(cleaned.begin(), cleaned.end(), [](char c) {
      return (c >= '0' && c <= '9') || c == '.' || c == ' ' || c == ':';
    });
    // The address error stays when the text looks like an attempt at an address, that is, it holds
    // only digits, dots, spaces and colons, or holds any dot. Otherwise, as for "hello", the
    // general message replaces it.
    if (!onlyAddressCharacters && cleaned.find('.') == std::string::npos) {
      return fail(error, "That is neither a join code nor an address. Paste the whole code your friend's game showed.");
    }
    return false;
  }
  // The port is checked again because readAddressAndPort returns the default port untested.
  if (!checkPort(port, error)) return false;
  target = {"join:" + address + ":" + std::to_string(port), false, address, port};
  return true;
}

bool checkReplyCode(std::string_view text, std::string& codeText, std::string& error) {
  const std::string cleaned = cleanedBoxText(text);
  if (cleaned.empty()) return fail(error, "Paste the reply code your friend's game showed.");
  OnlineCode code;
  if (!decodeOnlineCode(cleaned, code, error)) return false;
  if (code.kind == kJoinCodeKind) {
    return fail(error,
                "This is a join code: it goes to your friend. Here goes the reply code your friend's game showed "
                "when it could not reach you.");
  }
  codeText = cleaned;
  return true;
}

std::string maskCodeForDisplay(std::string_view text) {
  std::string room;
  if (readRoomCode(text, &room)) return room.substr(0, 3) + "-***";
  if (looksLikeJoinCode(text)) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    const std::string_view code = text.substr(start);  // a code has symbols, so start is a position
    const std::size_t dash = code.find('-');
    // The first group is kept, and the rest is always shown as three masked groups, whatever the
    // code's length.
    return std::string(dash == std::string_view::npos ? code.substr(0, 4) : code.substr(0, dash)) + "-****-****-****";
  }
  return std::string(text);
}

}  // namespace tovrik::launcher
