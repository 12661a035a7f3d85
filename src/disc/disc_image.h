// Opening a disc image as one flat disc, the facts shown to the user about it, and its header.
//
// Two container forms are read directly: plain images (ISO/GCM, the disc's bytes one for one)
// and CISO images (ciso_stream.h). NKit images are recognised by a marker and read like the
// container that carries them:
//   - on the disc: the bytes "NKIT" at disc offset 512;
//   - after the stored blocks of a CISO (file offset = the layout's required file size), a 24-byte
//     record: "NKIT", then "  v2" for version 2, whose bytes 20 to 23 hold the CRC32 of the dump
//     it was made from (big-endian).
//
// GameCube disc header fields read here: the game id (6 bytes at disc offset 0) and the revision
// (the byte at disc offset 7).
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>

namespace tovrik::launcher {

// What openDiscImage reports about an image.
struct DiscImageInfo {
  bool isCiso = false;
  bool isNkit = false;
  bool cisoCutShort = false;           // CISO only: the file is smaller than its map needs
  std::uint64_t fileSize = 0;          // on disk
  std::uint64_t discSize = 0;          // CISO: the layout's disc size; plain: the file size
  std::uint64_t requiredFileSize = 0;  // CISO only
  std::uint32_t blockSize = 0;         // CISO only
  std::uint32_t storedBlocks = 0;      // CISO only
  std::uint32_t mapBlocks = 0;         // CISO only: map entries up to the last stored block
  std::string nkitCrcText;             // eight upper-case hex digits from an NKit v2 record, or empty
};

struct DiscHeader {
  std::string gameId;         // the first 6 bytes of the disc
  unsigned revision = 0;      // the byte at disc offset 7
};

// Opens a plain or CISO image (disc/image_file.h) as one input stream positioned at disc offset
// 0; `discSize` gets the flat disc's size, and `fileSize`, when given, the image file's own.
// Returns no stream (and sets `error`) on failure.
std::unique_ptr<std::istream> openDiscStream(const std::filesystem::path& path, std::uint64_t& discSize,
                                             std::string& error, std::uint64_t* fileSize = nullptr);

// Describes the image: its form, NKit markers, sizes and whether a CISO is complete.
bool openDiscImage(const std::filesystem::path& path, DiscImageInfo& info, std::string& error);

// Reads the game id and revision from disc offset 0.
bool readDiscHeader(const std::filesystem::path& path, DiscHeader& header, std::string& error);

// The description shown to the user, e.g. "CISO image (NKit), 1000 of 44555 blocks of 32 KiB
// stored, made from a dump with CRC32 0A1B2C3D".
std::string describeDiscImage(const DiscImageInfo& info);

// Why a CISO or NKit image gets no reference check; empty for a plain image without NKit marker.
std::string cisoNote(const DiscImageInfo& info);

}  // namespace tovrik::launcher
