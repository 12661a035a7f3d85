// What the first bytes of an RVZ, WIA or GCZ image say before the image goes to the converter.
//
// The converter is an outside program that can spin for ever on an image it does not expect (a
// Wii disc without partitions, for one), so the launcher refuses what is plainly not a GameCube
// disc before starting it. The checks read the containers' headers without decoding any data:
//
// WIA and RVZ (all integers big-endian):
//   0x00  4     magic "WIA\x01" or "RVZ\x01"
//   0x04  0x44  the rest of the file head (versions, sizes, hashes)
//   0x48  4     disc type: 1 GameCube, 2 Wii
//   0x4C  12    compression, its level, chunk size
//   0x58  0x80  the disc's first 0x80 bytes, stored plainly (game id, revision, magic words)
//
// GCZ (all integers little-endian):
//   0x00  4     magic 0xB10BC001
//   0x04  4     sub-type: 0 GameCube, 1 Wii
//   0x08  8     compressed data size
//   0x10  8     disc size
//   0x18  4     block size
//   0x1C  4     number of blocks n
//   0x20  8 n   block offsets, relative to the data start; the top bit marks a block stored
//               without compression
//   ...   4 n   block checksums; the data starts after them, at 0x20 + 12 n
// The disc header is readable plainly only when block 0 is stored without compression.
#pragma once

#include <filesystem>
#include <string>

namespace tovrik::launcher {

// True when the image carries the container its extension names and, as far as that container
// shows without decoding, holds a supported GameCube disc. Otherwise `error` says why: the
// "Unrecognised disc" text for a disc that is not one of ours (a Wii disc, a foreign header), a
// request to rename a file whose contents are another form than its name says, or a short or
// unreadable file.
bool checkBeforeConversion(const std::filesystem::path& image, std::string& error);

}  // namespace tovrik::launcher
