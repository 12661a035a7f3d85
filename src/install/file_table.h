// The disc's file system table (FST) and the extraction of its tree.
//
// GameCube disc fields used (big-endian): the FST offset at disc offset 0x424 and its size at
// 0x428. The FST is a table of 12-byte entries followed by the string table:
//
//   entry offset  size  field
//   0             1     type: 0 = file, any other value = folder
//   1             3     offset of the entry's name in the string table
//   4             4     file: offset of its data in the disc; folder: parent index (unused)
//   8             4     file: size in bytes; folder: index of the first entry after its subtree
//
// Entry 0 is the root folder; its third word is the number of entries, so the string table starts
// at entry count x 12. Names are NUL-terminated byte strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

// The FST may not be larger than this (256 MiB).
inline constexpr std::uint64_t kMaxFileTableSize = 268435456;

// Limits that keep a hostile table's cost small: a GameCube disc's names are short and its tree a
// few levels deep, while a table that makes every entry name one huge string, or nests every
// folder in the one before, would otherwise cost time and memory that grow with its square.
inline constexpr std::size_t kMaxDiscNameBytes = 255;
inline constexpr std::size_t kMaxTreeDepth = 64;

struct FstEntry {
  bool isDirectory = false;
  std::uint32_t nameOffset = 0;  // 24 bits used
  std::uint32_t word4 = 0;
  std::uint32_t word8 = 0;
};

// Called for every entry before it is extracted: (entry index, entries in total, the entry's path
// relative to the target folder in UTF-8).
using FstEntryCallback = std::function<void(std::uint32_t index, std::uint32_t total, const std::string& path)>;

// Whether a raw name from a file table may become a file or folder name: not empty, "." or "..";
// not ending in a dot or blank; no device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, before the
// first dot and trailing blanks, any case); no byte below 0x20 and none of " * / : < > ? \ |.
bool isSafeDiscName(std::string_view name);

// The UTF-8 form of a raw name: the bytes themselves when they are valid UTF-8; else their
// Shift-JIS (code page 932) reading when valid there; else each byte as the character of the same
// value.
std::string discNameText(std::string_view name);

// Extracts the disc's whole tree into the target folder. Every file's bytes are hashed on the
// way in and, with `verify`, read back from the target and hashed again; the read-back runs on a
// second thread, a piece or two behind the writing (install/read_back.h), and each file's check
// is settled before the next entry is announced, so messages and progress come as they would
// file by file. Stops at the first problem, or with "The extraction was cancelled." once a stop
// is requested (platform/interrupt.h, looked at between pieces of 1 MiB); files written so far
// stay (the caller owns the target folder). Kill points: "extract:piece-written" after each
// piece is written and handed to the read-back, "extract:file-written" after every file written
// and checked.
// `storedSize` is how many bytes the image file really holds: a CISO reads absent blocks as
// zeros, so its disc size says nothing about how large a table it can honestly carry.
bool extractFileTable(std::istream& disc, std::uint64_t discSize, std::uint64_t storedSize,
                      const std::filesystem::path& target, std::string& error, const FstEntryCallback& onEntry,
                      bool verify);

// For tests: called on the extracting thread after each piece of a file is written and before
// its read-back may read it, with the file's path and the piece's offset and length, so that a
// test can change what was written behind the extraction's back. Empty (the default): none.
using WrittenPieceHook =
    std::function<void(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length)>;
void setWrittenPieceHook(WrittenPieceHook hook);

// Called by walkDiscTree for each entry it reaches: the names from the root's child down to the
// entry (raw bytes, as the table holds them) and whether the entry is a folder.
using DiscTreeVisitor = std::function<void(const std::vector<std::string_view>& names, bool isFolder)>;

// Reads the image's file table and walks its tree in table order without writing anything;
// `visit` sees each entry at most `maxDepth` names below the root. Fails with the extraction's
// messages wherever the extraction would fail on the table itself: a table or folder that is not
// valid, a tree nested too deep, an unsafe or invalid name at any depth.
bool walkDiscTree(const std::filesystem::path& image, std::size_t maxDepth, const DiscTreeVisitor& visit,
                  std::string& error);

// Opens the image (plain or CISO) and extracts its tree.
bool extractDisc(const std::filesystem::path& image, const std::filesystem::path& target, std::string& error,
                 const FstEntryCallback& onEntry, bool verify);

}  // namespace tovrik::launcher
