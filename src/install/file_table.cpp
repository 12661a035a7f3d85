#include "install/file_table.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "common/status.h"
#include "common/text.h"
#include "common/utf.h"
#include "disc/disc_image.h"
#include "disc/sha256.h"
#include "install/read_back.h"
#include "install/write_hasher.h"
#include "platform/file_io.h"
#include "platform/file_name_key.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/system_error.h"
#include "platform/test_hooks.h"
#include "platform/text_encoding.h"

namespace tovrik::launcher {
namespace {

constexpr std::uint64_t kFileTableHeaderOffset = 0x424;
constexpr std::size_t kEntrySize = 12;
// Pieces are read into the hasher's buffers, so they share its size (1 MiB).
constexpr std::size_t kPieceSize = WriteHasher::kPieceSize;

std::uint32_t loadBig32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

std::string systemMessage(const std::error_code& code) { return systemErrorText(code); }

bool failCancelled(std::string& error) { return fail(error, kExtractionCancelled); }

bool isDeviceName(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

// The entry's raw name in the string table, or no value when it runs off the table's end or is
// longer than any name a disc holds (the search for its end stops there).
std::optional<std::string_view> rawEntryName(const std::vector<std::uint8_t>& table, std::uint64_t stringTable,
                                             const FstEntry& entry) {
  const std::uint64_t nameStart = stringTable + entry.nameOffset;
  if (nameStart >= table.size()) return std::nullopt;
  const auto* nameBegin = table.data() + nameStart;
  const auto* searchEnd = nameBegin + std::min<std::uint64_t>(table.size() - nameStart, kMaxDiscNameBytes + 1);
  const auto* nameEnd = std::find(nameBegin, searchEnd, std::uint8_t{0});
  if (nameEnd == searchEnd) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(nameBegin), static_cast<std::size_t>(nameEnd - nameBegin));
}

// The parsed table: its entries, and its bytes, which hold the names after the entries.
struct FileTable {
  std::vector<FstEntry> entries;
  std::vector<std::uint8_t> bytes;
};

const char* const kUnsafeName = "The disc's file table contains an unsafe or invalid file name.";

bool readFileTable(std::istream& disc, std::uint64_t discSize, std::uint64_t storedSize, FileTable& parsed,
                   std::string& error) {
  if (discSize == 0) return fail(error, "The disc image is empty.");

  std::uint8_t header[8] = {};
  disc.clear();
  disc.seekg(static_cast<std::streamoff>(kFileTableHeaderOffset));
  disc.read(reinterpret_cast<char*>(header), sizeof header);
  if (!disc || disc.gcount() != sizeof header) return fail(error, "Could not read the disc's file table header.");
  const std::uint64_t tableOffset = loadBig32(header);
  const std::uint64_t tableSize = loadBig32(header + 4);
  if (tableSize < kEntrySize || tableOffset > discSize ||
      tableSize > std::min({discSize - tableOffset, storedSize, kMaxFileTableSize})) {
    return fail(error, "The disc's file table is not valid.");
  }

  std::vector<std::uint8_t>& table = parsed.bytes;
  table.assign(static_cast<std::size_t>(tableSize), 0);
  disc.clear();
  disc.seekg(static_cast<std::streamoff>(tableOffset));
  disc.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size()));
  if (disc.gcount() != static_cast<std::streamsize>(table.size())) {
    return fail(error, "Could not read the disc's file table.");
  }

  const std::uint64_t count = loadBig32(table.data() + 8);
  if (table[0] != 1 || count == 0 || count * kEntrySize > tableSize) {
    return fail(error, "The root of the disc's file table is not valid.");
  }
  std::vector<FstEntry>& entries = parsed.entries;
  entries.assign(static_cast<std::size_t>(count), FstEntry{});
  std::vector<std::uint32_t> openFolderEnds;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint8_t* at = table.data() + i * kEntrySize;
    FstEntry& entry = entries[i];
    entry.isDirectory = at[0] != 0;
    entry.nameOffset = loadBig32(at) & 0xFFFFFF;
    entry.word4 = loadBig32(at + 4);
    entry.word8 = loadBig32(at + 8);
    if (entry.isDirectory && (entry.word8 <= i || entry.word8 > count)) {
      return fail(error, "The disc's file table contains an invalid directory.");
    }
    // Folders are opened and closed as the extraction does, the root not counted.
    while (!openFolderEnds.empty() && openFolderEnds.back() <= i) openFolderEnds.pop_back();
    if (i > 0 && entry.isDirectory) openFolderEnds.push_back(entry.word8);
    if (openFolderEnds.size() > kMaxTreeDepth) {
      return fail(error, "The disc's file table nests folders more than " + std::to_string(kMaxTreeDepth) +
                             " deep.");
    }
  }
  return true;
}

// The first entry that names what an earlier entry of the same folder already named, compared as
// file systems compare names (platform/file_name_key.h: letter case folded, on every target):
// its path below the target, or no value. Extracting both would write the second over the first
// (or into it), and silently lose data.
std::optional<std::string> nameGivenTwice(const std::vector<FstEntry>& entries,
                                          const std::vector<std::uint8_t>& table) {
  const std::uint64_t stringTable = entries.size() * kEntrySize;
  struct Folder {
    std::uint32_t endIndex;
    std::string relative;
    std::set<std::string> names;
  };
  std::vector<Folder> folders = {{static_cast<std::uint32_t>(entries.size()), "", {}}};
  for (std::uint32_t i = 1; i < entries.size(); ++i) {
    while (folders.size() > 1 && folders.back().endIndex <= i) folders.pop_back();
    const std::optional<std::string_view> raw = rawEntryName(table, stringTable, entries[i]);
    if (!raw || !isSafeDiscName(*raw)) return std::nullopt;  // refused as unsafe by the extraction itself
    const std::string name = discNameText(*raw);
    const std::string relative = folders.back().relative.empty() ? name : folders.back().relative + "/" + name;
    if (!folders.back().names.insert(fileNameKey(name)).second) return relative;
    if (entries[i].isDirectory) folders.push_back({entries[i].word8, relative, {}});
  }
  return std::nullopt;
}

struct OpenFolder {
  std::uint32_t endIndex;
  std::filesystem::path path;
  std::filesystem::path relative;
};

const char* const kWrittenIncorrectly =
    " was written incorrectly.\n\nWhat was read back from the destination does not match the image. That usually "
    "means a problem with the storage -- a failing USB stick, a drive with errors -- or that it ran out of room. Try "
    "installing to another drive.";

// Each piece goes to the system in writes of this size. On Linux 6.x with ext4 a write of 1 MiB
// gets its page cache in large blocks, which on a virtual machine that hands freed memory back to
// its host fills several times more slowly than small ones: 1.4 GB written in 1 MiB calls took
// 3.1-4.3 s of system time, in 128 KiB calls 0.47 s (dd, same machine, same cache state). Smaller
// calls cost nothing measurable elsewhere.
constexpr std::size_t kWriteCall = 131072;

// Set only by tests, before an extraction starts.
WrittenPieceHook writtenPieceHook;

// Writes the tree's files on the calling thread, which only reads the disc and writes, while
// the write hasher digests each piece written and the read-back worker reads it back from the
// destination and digests it again, each on a thread of its own. A file's check is settled before
// the next entry is announced or created, so messages, progress and kill points come in the
// order of a plain file-by-file extraction; only the next file's first piece is read ahead.
class TreeWriter {
 public:
  TreeWriter(std::istream& disc, std::uint64_t discSize, bool verify) : disc_(disc), discSize_(discSize) {
    if (verify) readBack_ = std::make_unique<ReadBackWorker>();
  }

  // Reads the first piece of the file `entry` names ahead of time, while the file before it is
  // still being checked. Nothing is written and no error is reported here: a short read is
  // reported when the file is written, where the plain order puts it.
  void readAhead(const FstEntry& entry) {
    // The `write` of this file follows (or the extraction ends) and takes what is read here.
    ahead_ = {};
    if (!fitsTheDisc(entry) || entry.word8 == 0) return;
    ahead_.buffer = hasher_.borrow();
    ahead_.length = static_cast<std::size_t>(std::min<std::uint64_t>(entry.word8, kPieceSize));
    disc_.clear();
    disc_.seekg(static_cast<std::streamoff>(entry.word4));
    disc_.read(ahead_.buffer, static_cast<std::streamsize>(ahead_.length));
    ahead_.complete = disc_.gcount() == static_cast<std::streamsize>(ahead_.length);
  }

  // Waits for the digests of the file written last and compares them; then that file is done
  // (the kill point "extract:file-written").
  bool settle(std::string& error) {
    if (!unsettled_) return true;
    unsettled_ = false;
    const Sha256Digest written = hasher_.takeDigest();
    if (readBack_) {
      Sha256Digest readAgain{};
      if (!readBack_->finish(readAgain, error)) return false;
      if (readAgain != written) return fail(error, unsettledName_ + kWrittenIncorrectly);
    }
    killPoint("extract:file-written");
    return true;
  }

  // Writes one file (its first piece possibly read ahead); its check runs on and is settled by
  // the next `settle`.
  bool write(const FstEntry& entry, const std::filesystem::path& path, const std::string& name, std::string& error) {
    const std::uint64_t size = entry.word8;
    if (!fitsTheDisc(entry)) return fail(error, "The file table points outside the image: " + name);
    std::error_code ignored;
    createFolders(path.parent_path(), ignored);
    // Made new: nothing that stood at the name (a link, a pipe) is ever written through. Each
    // piece goes to the system at once, for the read-back.
    OutputFile out;
    std::error_code createError;
    if (!out.create(path, createError))
      return fail(error, "Could not write " + pathForMessage(path) + ": " + fileProblemText(createError));
    if (readBack_) readBack_->begin(path, size, name);

    std::uint64_t done = 0;
    if (ahead_.buffer != nullptr) {
      const FirstPiece first = std::exchange(ahead_, {});
      if (interruptRequested()) return fail(error, kExtractionCancelled);
      if (!first.complete) return fail(error, "Could not read all of " + name + " from the disc image.");
      if (!writePiece(out, path, first.buffer, first.length, done, name, error)) return false;
    } else {
      disc_.clear();
      disc_.seekg(static_cast<std::streamoff>(entry.word4));
    }
    while (done < size) {
      if (interruptRequested()) return fail(error, kExtractionCancelled);
      const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kPieceSize));
      char* buffer = hasher_.borrow();
      disc_.read(buffer, static_cast<std::streamsize>(piece));
      if (disc_.gcount() != static_cast<std::streamsize>(piece)) {
        return fail(error, "Could not read all of " + name + " from the disc image.");
      }
      if (!writePiece(out, path, buffer, piece, done, name, error)) return false;
    }
    if (!out.close(ignored)) {
      return fail(error, "Could not finish writing " + name + ": check the free space on the destination.");
    }
    hasher_.endFile();
    if (readBack_) readBack_->closed();
    unsettledName_ = name;
    unsettled_ = true;
    return true;
  }

 private:
  struct FirstPiece {
    char* buffer = nullptr;  // borrowed from the hasher; nullptr: nothing read ahead
    std::size_t length = 0;
    bool complete = false;
  };

  bool fitsTheDisc(const FstEntry& entry) const {
    return entry.word4 <= discSize_ && entry.word8 <= discSize_ - entry.word4;
  }

  // Writes a piece at `done`, then hands it to the hasher and the read-back.
  bool writePiece(OutputFile& out, const std::filesystem::path& path, char* buffer, std::size_t piece,
                  std::uint64_t& done, const std::string& name, std::string& error) {
    for (std::size_t at = 0; at < piece; at += kWriteCall) {
      const std::size_t length = std::min(kWriteCall, piece - at);
      std::error_code ignored;
      if (!out.write(buffer + at, length, ignored)) {
        return fail(error, "Could not write all of " + name + ": check the free space on the destination.");
      }
    }
    hasher_.hand(buffer, piece);
    if (writtenPieceHook) writtenPieceHook(path, done, piece);
    done += piece;
    if (readBack_) readBack_->written(done);
    killPoint("extract:piece-written");
    return true;
  }

  std::istream& disc_;
  const std::uint64_t discSize_;
  FirstPiece ahead_;
  bool unsettled_ = false;  // a file is written whose check has not been settled
  std::string unsettledName_;
  // Last: stopped and joined before the rest goes.
  WriteHasher hasher_;
  std::unique_ptr<ReadBackWorker> readBack_;
};

}  // namespace

void setWrittenPieceHook(WrittenPieceHook hook) { writtenPieceHook = std::move(hook); }

bool isSafeDiscName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  if (isDeviceName(name)) return false;
  constexpr std::string_view forbidden = "\"*/:<>?\\|";
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || forbidden.find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string discNameText(std::string_view name) {
  if (isUtf8(name)) return std::string(name);
  std::string text;
  if (shiftJisToUtf8(name, text)) return text;
  text.clear();
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

bool extractFileTable(std::istream& disc, std::uint64_t discSize, std::uint64_t storedSize,
                      const std::filesystem::path& target, std::string& error, const FstEntryCallback& onEntry,
                      bool verify) {
  FileTable parsed;
  if (!readFileTable(disc, discSize, storedSize, parsed, error)) return false;
  const std::vector<FstEntry>& entries = parsed.entries;
  const std::vector<std::uint8_t>& table = parsed.bytes;
  const std::uint64_t count = entries.size();

  if (const auto twice = nameGivenTwice(entries, table))
    return fail(error, "The disc's file table names " + *twice + " twice in one folder.");
  std::error_code created;
  if (!createFolders(target, created))
    return fail(error, "Could not create the game data folder: " + systemMessage(created));

  const std::uint64_t stringTable = count * kEntrySize;
  const auto total = static_cast<std::uint32_t>(count - 1);
  std::vector<OpenFolder> folders = {{static_cast<std::uint32_t>(count), target, {}}};
  TreeWriter writer(disc, discSize, verify);
  for (std::uint32_t i = 1; i < count; ++i) {
    if (interruptRequested()) return failCancelled(error);
    while (folders.size() > 1 && folders.back().endIndex <= i) folders.pop_back();
    const FstEntry& entry = entries[i];
    if (!entry.isDirectory) writer.readAhead(entry);
    if (!writer.settle(error)) return false;

    const std::optional<std::string_view> rawName = rawEntryName(table, stringTable, entry);
    if (!rawName || !isSafeDiscName(*rawName)) return fail(error, kUnsafeName);
    const std::string name = discNameText(*rawName);
    const std::filesystem::path path = folders.back().path / pathFromText(name);
    const std::filesystem::path relative = folders.back().relative / pathFromText(name);
    if (onEntry) onEntry(i, total, pathText(relative));

    if (entry.isDirectory) {
      std::error_code folderError;
      if (!createFolders(path, folderError))
        return fail(error, "Could not create " + pathForMessage(path) + ": " + systemMessage(folderError));
      folders.push_back({entry.word8, path, relative});
      continue;
    }
    if (!writer.write(entry, path, name, error)) return false;
  }
  return writer.settle(error);
}

bool walkDiscTree(const std::filesystem::path& image, std::size_t maxDepth, const DiscTreeVisitor& visit,
                  std::string& error) {
  std::uint64_t discSize = 0;
  std::uint64_t storedSize = 0;
  const std::unique_ptr<std::istream> disc = openDiscStream(image, discSize, error, &storedSize);
  if (!disc) return false;
  FileTable parsed;
  if (!readFileTable(*disc, discSize, storedSize, parsed, error)) return false;

  const std::uint64_t stringTable = parsed.entries.size() * kEntrySize;
  std::vector<std::uint32_t> openFolderEnds;
  std::vector<std::string_view> names;  // the open folders' names, then the entry's own
  for (std::uint32_t i = 1; i < parsed.entries.size(); ++i) {
    while (!openFolderEnds.empty() && openFolderEnds.back() <= i) {
      openFolderEnds.pop_back();
      names.pop_back();
    }
    const FstEntry& entry = parsed.entries[i];
    const std::optional<std::string_view> name = rawEntryName(parsed.bytes, stringTable, entry);
    if (!name || !isSafeDiscName(*name)) return fail(error, kUnsafeName);
    names.push_back(*name);
    if (names.size() <= maxDepth) visit(names, entry.isDirectory);
    if (entry.isDirectory) {
      openFolderEnds.push_back(entry.word8);
    } else {
      names.pop_back();
    }
  }
  return true;
}

bool extractDisc(const std::filesystem::path& image, const std::filesystem::path& target, std::string& error,
                 const FstEntryCallback& onEntry, bool verify) {
  std::uint64_t discSize = 0;
  std::uint64_t storedSize = 0;
  const std::unique_ptr<std::istream> disc = openDiscStream(image, discSize, error, &storedSize);
  if (!disc) return false;
  return extractFileTable(*disc, discSize, storedSize, target, error, onEntry, verify);
}

}  // namespace tovrik::launcher
