#include "update/download_archive.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "common/text.h"
#include "common/utf.h"
#include "common/website.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/system_error.h"
#include "update/archive_names.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;


std::uint32_t read16(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}

std::uint32_t read32(const unsigned char* bytes) { return read16(bytes) | read16(bytes + 2) << 16; }

ArchiveSummary summaryError(std::string text) {
  ArchiveSummary summary;
  summary.error = std::move(text);
  return summary;
}

// Whether an entry name could land outside the folder it is unpacked into: an absolute name, a
// drive name, or a ".." step, with either kind of slash (the download is also unpacked on Windows).
bool leavesItsFolder(std::string_view name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool readAt(std::istream& in, std::uint64_t offset, std::vector<unsigned char>& bytes) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return in.gcount() == static_cast<std::streamsize>(bytes.size());
}

constexpr const char* kHoldsMoreThanItsDirectory = "the zip holds more than its directory says";

// Deflate never makes data much larger: at worst 5 bytes for every block of 65535 stored ones.
std::uint64_t largestDeflated(std::uint64_t unpacked) { return unpacked + 5 * (unpacked / 65535 + 1) + 64; }

// Whether an entry holds more than the directory's uncompressed size (its `declared` bytes): more
// stored bytes than that, more deflated bytes than any deflate of that size needs, or a local header
// that promises more. Unpacking such an entry writes more than the directory allowed for, or fails
// half-way.
bool holdsMoreThanDeclared(std::istream& in, const unsigned char* header, std::uint64_t declared) {
  constexpr std::uint32_t localSignature = 0x04034B50;
  const std::uint32_t method = read16(header + 10);
  const std::uint64_t packed = read32(header + 20);
  if (method == 0 && packed > declared) return true;
  if (method == 8 && packed > largestDeflated(declared)) return true;
  std::vector<unsigned char> local(30);
  // A local header that cannot be read is left to the unpacking, which fails on it.
  if (!readAt(in, read32(header + 42), local) || read32(local.data()) != localSignature) return false;
  // With a data descriptor (flag bit 3) the local sizes are zero and say nothing.
  return read32(local.data() + 22) > declared || (read16(local.data() + 8) == 0 && read32(local.data() + 18) > declared);
}

// Whether a zip entry's extra fields (id and size, 16 bits each, then the data) hold an Info-ZIP
// Unicode path field (0x7075), whose name tar takes instead of the plain one.
bool hasSecondName(const unsigned char* extra, std::uint64_t length) {
  constexpr std::uint32_t unicodePathField = 0x7075;
  for (std::uint64_t at = 0; at + 4 <= length; at += 4 + read16(extra + at + 2)) {
    if (read16(extra + at) == unicodePathField) return true;
  }
  return false;
}

// Whether tar would unpack the entry under another name than the directory's `name`: tar takes
// the name beside the data, in the local header (or that header's Unicode path field). A local
// header that cannot be read is left to the unpacking, which fails on it.
bool namedOtherwiseBesideItsData(std::istream& in, const unsigned char* header, std::string_view name) {
  constexpr std::uint32_t localSignature = 0x04034B50;
  constexpr std::uint64_t localSize = 30;
  const std::uint64_t offset = read32(header + 42);
  std::vector<unsigned char> local(localSize);
  if (!readAt(in, offset, local) || read32(local.data()) != localSignature) return false;
  const std::uint64_t nameLength = read16(local.data() + 26);
  std::vector<unsigned char> nameAndExtra(static_cast<size_t>(nameLength + read16(local.data() + 28)));
  if (!readAt(in, offset + localSize, nameAndExtra)) return false;
  const std::string_view localName(reinterpret_cast<const char*>(nameAndExtra.data()), static_cast<size_t>(nameLength));
  return localName != name || hasSecondName(nameAndExtra.data() + nameLength, nameAndExtra.size() - nameLength);
}

// Whether a name is text tar reads the same way on every system: ASCII, or UTF-8 that the entry's
// flag (bit 11) marks as such. Unmarked names are read in the system's own code page on Windows.
bool isPortableName(std::string_view name, std::uint32_t flags) {
  constexpr std::uint32_t utf8Flag = 0x0800;
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii || ((flags & utf8Flag) != 0 && isUtf8(name));
}

std::string linksMessage() {
  return "That file holds links, which a Project Vantrel download never does: it isn't one. Download it again from " +
         websiteHost() + ".";
}

std::string tooLargeMessage() {
  return "That file unpacks to far more than a Project Vantrel download: it isn't one.";
}

// The bytes of the regular files below the folder (links are not followed); what cannot be read
// counts as nothing.
std::uint64_t bytesBelow(const fs::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
      const std::uintmax_t size = it->file_size(sizeError);
      if (!sizeError) bytes += size;
    }
  }
  return bytes;
}

void removeUnpacked(const fs::path& folder) {
  std::error_code ignored;
  removeTree(folder, ignored);
}

}  // namespace

fs::path updateFolder() {
  const fs::path cache = cacheFolder();
  return cache.empty() ? fs::path() : cache / "update";
}

void removeUpdateFolder() {
  const fs::path folder = updateFolder();
  if (!folder.empty()) removeUnpacked(folder);
}

bool isZipName(const fs::path& path) {
  const std::string name = asciiLower(pathText(path.filename()));
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0;
}

ArchiveSummary readZipDirectory(const fs::path& zip) {
  constexpr std::uint64_t endRecordSize = 22;
  constexpr std::uint64_t headerSize = 46;
  constexpr std::uint32_t endSignature = 0x06054B50;
  constexpr std::uint32_t headerSignature = 0x02014B50;

  // The player chose the download: a link to it is followed.
  InputFileStream in;
  std::error_code openError;
  in.open(zip, LinkRule::Follow, openError);
  const std::uint64_t size = in.size();
  if (!in || size <= 21) return summaryError("not a zip");

  std::vector<unsigned char> tail(static_cast<size_t>(std::min<std::uint64_t>(size, endRecordSize + 65535)));
  if (!readAt(in, size - tail.size(), tail)) return summaryError("not a zip");
  size_t record = tail.size() - endRecordSize + 1;
  bool found = false;
  while (record-- > 0) {
    if (read32(&tail[record]) == endSignature) {
      found = true;
      break;
    }
  }
  if (!found) return summaryError("not a zip (no central directory)");

  const std::uint32_t count = read16(&tail[record + 10]);
  const std::uint64_t directorySize = read32(&tail[record + 12]);
  const std::uint64_t directoryOffset = read32(&tail[record + 16]);
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF ||
      directoryOffset + directorySize > size)
    return summaryError("a ZIP64 or damaged zip");

  std::vector<unsigned char> directory(static_cast<size_t>(directorySize));
  if (!readAt(in, directoryOffset, directory)) return summaryError("a damaged zip");
  ArchiveSummary summary;
  if (count == 0) return summary;
  if (directorySize <= headerSize - 1) return summaryError("a damaged zip");

  ArchiveNames names;
  std::uint64_t position = 0;
  while (summary.entries < count) {
    if (position + headerSize > directorySize) return summaryError("a damaged zip");
    const unsigned char* header = &directory[static_cast<size_t>(position)];
    if (read32(header) != headerSignature) return summaryError("a damaged zip");
    const std::uint32_t unpacked = read32(header + 24);
    if (unpacked == 0xFFFFFFFF) return summaryError("a ZIP64 zip");
    const std::uint64_t nameLength = read16(header + 28);
    const std::uint64_t length = headerSize + nameLength + read16(header + 30) + read16(header + 32);
    if (position + length > directorySize) return summaryError("a damaged zip");
    const std::string_view name(reinterpret_cast<const char*>(header + headerSize), static_cast<size_t>(nameLength));
    if (leavesItsFolder(name)) return summaryError("a zip with a name that leads outside its folder");
    if (!isPortableName(name, read16(header + 8))) return summaryError("a zip with a name that is not UTF-8");
    if (hasSecondName(header + headerSize + nameLength, read16(header + 30)) ||
        namedOtherwiseBesideItsData(in, header, name))
      return summaryError("a zip that gives a file two different names");
    if (!names.add(name, name.ends_with('/') || name.ends_with('\\')))
      return summaryError("a zip that names one file twice");
    if (holdsMoreThanDeclared(in, header, unpacked)) return summaryError(kHoldsMoreThanItsDirectory);
    ++summary.entries;
    summary.unpackedBytes += unpacked;
    if ((read32(header + 38) >> 28) == 0xA) summary.hasLink = true;  // S_IFLNK in the Unix mode
    position += length;
  }
  return summary;
}

ArchiveSummary listTarArchive(const fs::path& archive) {
  // The tar that unpacks the download also lists it, so both see the same archive.
  const fs::path tar = systemTarProgram();
  if (tar.empty()) return summaryError("could not start tar");
  std::string output;
  std::string error;
  std::string archiveText;
  if (!exactPathText(archive, archiveText, error)) return summaryError(error);
  if (!runCaptured(tar, {"-tzvf", archiveText}, fs::path(), output, error)) return summaryError(error);

  // Its verbose lines read: mode, link count, owner, group, size, date (three words), one blank,
  // name. tar writes a backslash in a name as two and other unprintable bytes as backslash escapes;
  // taken as slashes, those can only make names alike, never tell alike names apart.
  ArchiveSummary summary;
  ArchiveNames names;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (trimmed(line).empty()) continue;
    std::istringstream words(line);
    std::string mode, links, owner, group, size, month, day, yearOrTime, name;
    if (!(words >> mode >> links >> owner >> group >> size >> month >> day >> yearOrTime) || words.get() != ' ' ||
        !std::getline(words, name) || size.size() > 19 ||
        !std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return summaryError("an unreadable listing");
    if (mode[0] == 'h' || mode[0] == 'l') summary.hasLink = true;
    // A link's line goes on with its target; the link refuses the archive anyway.
    if (!summary.hasLink && !names.add(name, mode[0] == 'd' || name.ends_with('/')))
      return summaryError("an archive that names one file twice");
    ++summary.entries;
    // Each size is capped at the limit, so that no sum of them can wrap around.
    summary.unpackedBytes += std::min<std::uint64_t>(std::stoull(size), maximumUnpackedBytes + 1);
  }
  return summary;
}

bool checkUnpackedTree(const fs::path& folder, std::string& message) {
  std::error_code error;
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    const bool regular = fs::is_regular_file(status);
    const std::uintmax_t hardLinks = regular ? fileNameCount(it->path(), error) : 1;
    if (error) break;
    if (fs::is_symlink(status) || hardLinks > 1) return fail(message, linksMessage());
    if (regular) bytes += it->file_size(error);
    if (error) break;
    if (++entries > maximumArchiveEntries || bytes > maximumUnpackedBytes) return fail(message, tooLargeMessage());
  }
  if (error) return fail(message, "The extracted download couldn't be read (" + systemErrorText(error) + ").");
  return true;
}

bool unpackDownload(const fs::path& archive, const std::string& launcherFileName, fs::path& downloadFolder,
                    std::string& message) {
  const std::string host = websiteHost();
  message.clear();
  downloadFolder.clear();

  std::error_code error;
  const std::uint64_t size = fs::file_size(archive, error);
  if (error) return fail(message, "The file can't be read: " + systemErrorText(error));
  if (size == 0) return fail(message, "The file can't be read: it is empty.");
  if (size > maximumDownloadBytes)
    return fail(message, "That file is far larger than a Project Vantrel download (they are well under 100 MB).");

  const std::string name = pathText(archive.filename());
  const bool zipByName = name.ends_with(".zip") || name.ends_with(".ZIP");
  const ArchiveSummary summary = zipByName ? readZipDirectory(archive) : listTarArchive(archive);
  if (!summary.error.empty())
    return fail(message, "The download couldn't be read (" + summary.error + "). Download it again from " + host + ".");
  if (summary.hasLink) return fail(message, linksMessage());
  if (summary.entries > maximumArchiveEntries || summary.unpackedBytes > maximumUnpackedBytes)
    return fail(message, tooLargeMessage());

  const fs::path folder = updateFolder();
  if (folder.empty())
    return fail(message, "The launcher couldn't make its folder for the update: there is no private cache folder.");
  removeUnpacked(folder);
  if (!createFolders(folder, error))
    return fail(message, "The launcher couldn't make its folder for the update (" + pathForMessage(folder) +
                             "): " + withoutFullStop(systemErrorText(error)) + ".");
  // The listing's sizes are what the unpacking may write. An archive that holds more than its
  // listing says in a way its listing cannot show (a deflated entry that inflates beyond its size)
  // is stopped as soon as the folder outgrows them, so that it cannot fill the disk, and is named
  // for what it is.
  const std::string holdsMore = zipByName ? kHoldsMoreThanItsDirectory : "the archive holds more than its listing says";
  CaptureLimits limits;
  limits.watch = [&] { return bytesBelow(folder) > summary.unpackedBytes ? holdsMore : std::string(); };
  std::string extractError;
  const bool extracted = extractZip(archive, folder, extractError, limits);
  // The folder is measured once more: tar may write an entry whole before it finds it too long.
  const bool overgrown = bytesBelow(folder) > summary.unpackedBytes;
  if (!extracted || overgrown) {
    removeUnpacked(folder);
    if (overgrown || extractError == holdsMore)
      return fail(message,
                  "The download couldn't be extracted: " + holdsMore + ". Download it again from " + host + ".");
    return fail(message,
                "The download couldn't be extracted (" + extractError + "). Download it again from " + host + ".");
  }

  if (!checkUnpackedTree(folder, message)) {
    removeUnpacked(folder);
    return false;
  }

  // The launcher lies at the top, in a folder, or in a folder inside one (a zip of a folder that
  // was itself unpacked from a zip), never deeper.
  const auto holdsLauncher = [&](const fs::path& candidate) {
    std::error_code ignored;
    return fs::is_regular_file(fs::symlink_status(candidate / launcherFileName, ignored)) ||
           fs::is_regular_file(fs::symlink_status(candidate / (launcherFileName + ".real"), ignored));
  };
  const auto subfolders = [](const fs::path& parent) {
    std::vector<fs::path> found;
    std::error_code listError;
    for (fs::directory_iterator it(parent, listError), end; !listError && it != end; it.increment(listError)) {
      std::error_code typeError;
      if (it->is_directory(typeError) && !it->is_symlink(typeError)) found.push_back(it->path());
    }
    return found;
  };
  std::vector<fs::path> candidates = {folder};
  for (const fs::path& child : subfolders(folder)) {
    candidates.push_back(child);
    for (const fs::path& grandchild : subfolders(child)) candidates.push_back(grandchild);
  }
  for (const fs::path& candidate : candidates) {
    if (holdsLauncher(candidate)) {
      downloadFolder = candidate;
      return true;
    }
  }
  removeUnpacked(folder);
  return fail(message, "That file has no Project Vantrel launcher in it: choose the Project Vantrel download itself.");
}

}  // namespace tovrik::launcher
