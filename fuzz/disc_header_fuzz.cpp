// Opening an image (plain or CISO, with or without an NKit marker), describing it and reading the
// disc header: nothing but a success with consistent facts, or a refusal with a reason.
#include <cstdint>
#include <memory>
#include <string>

#include "disc/disc_image.h"
#include "fuzz_support.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // All three readers take a path, so the fuzz input is written to a scratch file first.
  const auto path = tovrik::fuzz::writeScratchFile("image.iso", tovrik::fuzz::textOf(data, size));

  DiscImageInfo info;
  std::string error;
  if (openDiscImage(path, info, error)) {
    require(info.fileSize == size, "the described file size is not the file's");
    // A CISO image's disc size comes from its header and can differ from the file's size; only a
    // plain image must match.
    require(info.isCiso || info.discSize == size, "a plain image's disc size is not its file size");
    require(info.nkitCrcText.empty() || info.nkitCrcText.size() == 8, "an NKit CRC that is not eight digits");
    require(!describeDiscImage(info).empty(), "an image described by nothing");
    // Its result is not checked; the call only has to return without a fault.
    cisoNote(info);
  } else {
    require(!error.empty(), "a refused image came without a reason");
  }

  DiscHeader header;
  // Cleared so that each refusal check sees only the reason from its own reader.
  error.clear();
  if (readDiscHeader(path, header, error)) {
    require(header.gameId.size() == 6, "a game id that is not six bytes");
    require(header.revision < 256, "a revision that is not one byte");
  } else {
    require(!error.empty(), "an unreadable header came without a reason");
  }

  std::uint64_t discSize = 0;
  error.clear();
  if (std::unique_ptr<std::istream> disc = openDiscStream(path, discSize, error)) {
    char first[64] = {};
    disc->read(first, sizeof first);
    // A disc shorter than 64 bytes must still give all of its bytes: for a disc size of 10, gcount
    // must be 10.
    require(static_cast<std::uint64_t>(disc->gcount()) == std::min<std::uint64_t>(discSize, sizeof first),
            "the start of the disc could not be read");
  } else {
    require(!error.empty(), "an image that did not open came without a reason");
  }
  return 0;
}
