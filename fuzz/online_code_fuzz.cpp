// Join, reply and room codes: a code that decodes encodes to a text that decodes to the same code,
// and that text encodes again to itself; a refused text leaves no entries behind.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "online/online_code.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tovrik::fuzz::textOf(data, size);
  OnlineCode code;
  std::string error;
  if (decodeOnlineCode(text, code, error)) {
    require(!code.entries.empty() && code.entries.size() <= kMostCodeEntries, "a decoded code with a wrong entry count");
    require(code.kind == kJoinCodeKind || code.kind == kReplyCodeKind, "a decoded code of an unknown kind");
    // The input may be written in more than one way, so the test compares decoded codes, not the
    // input with this text.
    const std::string encoded = encodeOnlineCode(code);
    require(!encoded.empty(), "a decoded code does not encode");
    OnlineCode again;
    // On failure `error` holds the second decode's reason, which the finding then shows.
    require(decodeOnlineCode(encoded, again, error), "an encoded code does not decode: " + error);
    require(again == code, "decode, encode, decode gave another code");
    // Encoding must be a fixed point: the same code always yields one text.
    require(encodeOnlineCode(again) == encoded, "encoding the same code twice gave two texts");
    require(looksLikeJoinCode(encoded), "an encoded code does not look like one");
  } else {
    require(!error.empty(), "a refused code came without a reason");
    require(code.entries.empty(), "a refused code kept entries");
  }

  std::string normal;
  // The normal form must itself pass as a room code, checked here with no output asked for.
  if (readRoomCode(text, &normal)) {
    require(normal.size() == 6, "a room code that is not six symbols");
    require(readRoomCode(normal), "a room code's own symbols are not a room code");
  }
  std::string cleaned;
  // Only the cleaned text is decoded, since it is the text the check accepted.
  if (checkReplyCode(text, cleaned, error)) {
    OnlineCode reply;
    require(decodeOnlineCode(cleaned, reply, error) && reply.kind == kReplyCodeKind,
            "an accepted reply code is not a reply code");
  }
  // Their results are not checked; they run so that every input reaches them.
  maskCodeForDisplay(text);
  cleanedBoxText(text);
  return 0;
}
