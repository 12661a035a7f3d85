/*
 * Opens a disc image, plain or CISO, as one flat stream of disc bytes and gathers the facts the
 * launcher shows about it. openDiscStream picks the reader: a CISO goes through CisoStream,
 * anything else is read byte for byte. openDiscImage first reads a CISO's header for its layout
 * and looks for an NKit record after the stored blocks. It then reopens the image through
 * openDiscStream to look for the NKit marker inside the disc itself. readDiscHeader uses the same
 * stream for the game id and revision, and describeDiscImage and cisoNote turn the gathered facts
 * into text for the user.
 */
#include "disc/disc_image.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "common/status.h"
#include "common/text.h"
#include "disc/ciso_stream.h"
#include "disc/image_file.h"
#include "platform/file_io.h"

namespace tovrik::launcher {
namespace {

constexpr std::size_t kNkitRecordSize = 24;
constexpr std::uint64_t kNkitMarkerOffset = 512;

// The NKit record after a CISO's blocks: "NKIT", "  v2", and at bytes 20 to 23 the big-endian
// CRC32 of the dump the image was made from.
void readNkitRecord(const InputFile& file, DiscImageInfo& info) {
  // The record starts right where the CISO map's bytes end, so the file must hold all 24 bytes
  // beyond that point. For example, requiredFileSize 1000 needs a fileSize of at least 1024. A
  // cut-short CISO always returns here.
  if (info.fileSize < info.requiredFileSize + kNkitRecordSize) return;
  unsigned char record[kNkitRecordSize] = {};
  std::size_t got = 0;
  std::error_code ignored;
  // A failed or short read means no record rather than an error, so the image still opens.
  if (!file.readAt(info.requiredFileSize, record, sizeof record, got, ignored) || got != sizeof record) return;
  if (std::memcmp(record, "NKIT", 4) != 0) return;
  // Any record that starts with "NKIT" marks the image as NKit; only a "  v2" record goes on to
  // give the CRC.
  info.isNkit = true;
  if (std::memcmp(record + 4, "  v2", 4) != 0) return;
  // Bytes 12 34 56 78 at positions 20 to 23 give 0x12345678, which is written as "12345678".
  const std::uint32_t crc = (std::uint32_t{record[20]} << 24) | (std::uint32_t{record[21]} << 16) |
                            (std::uint32_t{record[22]} << 8) | std::uint32_t{record[23]};
  // Eight hex digits plus the terminating null fill the nine bytes.
  char text[9] = {};
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
  info.nkitCrcText = text;
}

}  // namespace

std::unique_ptr<std::istream> openDiscStream(const std::filesystem::path& path, std::uint64_t& discSize,
                                             std::string& error, std::uint64_t* fileSize) {
  // Zeroed first, so every failed open leaves the disc size at 0.
  discSize = 0;
  InputFile file;
  if (!openImageFile(path, file, error)) return nullptr;
  if (fileSize != nullptr) *fileSize = file.size();
  // A CISO's open file is moved into the stream's buffer, and the disc size comes from the CISO
  // layout rather than from the file's length.
  if (isCisoFile(file)) {
    auto stream = std::make_unique<CisoStream>();
    if (!stream->buffer().open(std::move(file), error)) return nullptr;
    discSize = stream->buffer().discSize();
    return stream;
  }
  // An empty plain image is refused here; for a plain image, the disc size is the file size.
  if (file.size() == 0) {
    fail(error, "The disc image is empty.");
    return nullptr;
  }
  discSize = file.size();
  return std::make_unique<InputFileStream>(std::move(file));
}

bool openDiscImage(const std::filesystem::path& path, DiscImageInfo& info, std::string& error) {
  // Reset so that no fact from an earlier call survives a failure part way through.
  info = DiscImageInfo{};
  InputFile file;
  if (!openImageFile(path, file, error)) return false;
  info.fileSize = file.size();

  if (isCisoFile(file)) {
    std::vector<std::uint8_t> header(kCisoHeaderSize);
    std::size_t got = 0;
    std::error_code reason;
    if (!file.readAt(0, header.data(), header.size(), got, reason)) {
      return fail(error, "Could not read the CISO image's header: " + withoutFullStop(fileProblemText(reason)) + ".");
    }
    if (got != header.size()) return fail(error, "This CISO image is cut short: its header is incomplete.");
    CisoLayout layout;
    if (!parseCisoHeader(header, layout, error)) return false;
    info.isCiso = true;
    info.discSize = layout.discSize;
    info.requiredFileSize = layout.requiredFileSize;
    info.blockSize = layout.blockSize;
    info.storedBlocks = static_cast<std::uint32_t>(layout.storedBlocks);
    info.mapBlocks = static_cast<std::uint32_t>(layout.blockOffsets.size());
    // A cut-short CISO still opens; this flag makes describeDiscImage add the INCOMPLETE part.
    info.cisoCutShort = info.fileSize < info.requiredFileSize;
    readNkitRecord(file, info);
  } else {
    info.discSize = info.fileSize;
  }

  // The image is opened again as a stream so the marker at disc offset 512 is found in the flat
  // disc bytes, whether the file is plain or CISO. A failure here fails the whole call.
  std::uint64_t discSize = 0;
  std::unique_ptr<std::istream> disc = openDiscStream(path, discSize, error);
  if (!disc) return false;
  // Looks only when the disc reaches past byte 515; the gcount test below still catches a short
  // read.
  if (info.discSize > kNkitMarkerOffset + 3) {
    char marker[4] = {};
    disc->seekg(static_cast<std::streamoff>(kNkitMarkerOffset));
    disc->read(marker, sizeof marker);
    if (disc->gcount() == sizeof marker && std::memcmp(marker, "NKIT", 4) == 0) info.isNkit = true;
  }
  return true;
}

bool readDiscHeader(const std::filesystem::path& path, DiscHeader& header, std::string& error) {
  header = DiscHeader{};
  std::uint64_t discSize = 0;
  std::unique_ptr<std::istream> disc = openDiscStream(path, discSize, error);
  if (!disc) return false;
  char bytes[8] = {};
  disc->seekg(0);
  disc->read(bytes, sizeof bytes);
  if (disc->gcount() != sizeof bytes) return fail(error, "That file is too small to be a GameCube disc.");
  // The six id bytes are kept as they are, without checks. Byte 6 is skipped, and the revision is
  // byte 7, read as 0 to 255.
  header.gameId.assign(bytes, 6);
  header.revision = static_cast<unsigned char>(bytes[7]);
  return true;
}

std::string describeDiscImage(const DiscImageInfo& info) {
  std::string text;
  if (!info.isCiso) {
    text = info.isNkit ? "ISO image (NKit)" : "ISO image";
  } else {
    text = "CISO image";
    if (info.isNkit) text += " (NKit)";
    // The block size is rounded down to whole KiB: a block of 32768 bytes shows as "32 KiB".
    text += ", " + std::to_string(info.storedBlocks) + " of " + std::to_string(info.mapBlocks) + " blocks of " +
            std::to_string(info.blockSize / 1024) + " KiB stored";
  }
  // Only readNkitRecord fills this, so it appears only for a CISO that carries an NKit v2 record.
  if (!info.nkitCrcText.empty()) text += ", made from a dump with CRC32 " + info.nkitCrcText;
  if (info.cisoCutShort) {
    text += "; INCOMPLETE: " + std::to_string(info.fileSize) + " of " + std::to_string(info.requiredFileSize) +
            " bytes";
  }
  return text;
}

std::string cisoNote(const DiscImageInfo& info) {
  std::string kind;
  if (info.isCiso) kind = info.isNkit ? "CISO (NKit)" : "CISO";
  else if (info.isNkit) kind = "NKit";
  else return {};
  return "Your disc image is a " + kind +
         " file. Those are made by removing the disc's padding, so they can never match the reference dump's "
         "checksum. The launcher checked the file's structure instead and verifies every file it extracts.";
}

}  // namespace tovrik::launcher
