// A stand-in for the tar.exe of Windows 10 and later (bsdtar), for test runs on a Windows without
// one (Wine). It answers as bsdtar does for what the tests and the launcher ask of it:
//   tar --format zip|ustar|pax -cf ARCHIVE -C FOLDER .   archive the folder's tree
//   tar -tvf ARCHIVE (also -tzvf)                        list a zip or tar verbosely
//   tar -xf ARCHIVE -C FOLDER                            unpack a zip of stored or deflated entries
// Archives hold "./", folders with a trailing slash, regular files, and hard links (tar only).
// Anything else ends with bsdtar's exit status 1 and a message on standard error.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/windows/wide.h"
#include "stb_image.h"
#include "unit/update/zip_bytes.h"

namespace {

namespace fs = std::filesystem;
using tovrik::testing::crc32;
using tovrik::testing::ZipEntry;
using tovrik::testing::zipBytes;

// Prints the message after a "tar.exe: " prefix on standard error and returns bsdtar's status 1,
// so callers can either return it at once or keep it as a status and go on.
int failWith(const std::string& message) {
  std::fprintf(stderr, "tar.exe: %s\n", message.c_str());
  return 1;
}

// Reads the file in 64 KiB blocks until fread returns nothing; `bytes` is cleared only once the
// file has opened, so a failed open leaves it as it was.
bool readWhole(const fs::path& path, std::string& bytes) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return false;
  bytes.clear();
  char block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  std::fclose(file);
  return true;
}

// Truncates or creates the file; success needs both every byte written and fclose succeeding, and
// fclose runs even when the write came up short.
bool writeWhole(const fs::path& path, const std::string& bytes) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

std::string utf8(const std::wstring& text) { return tovrik::launcher::windows::narrowReplacing(text); }

fs::path fromUtf8(const std::string& text) { return fs::path(tovrik::launcher::windows::widenReplacing(text)); }

// One entry of the tree: its name in the archive ("./vr/actions.json"), and for a file that shares
// its data with an earlier one (a hard link), that one's name.
struct TreeEntry {
  std::string name;
  bool folder = false;
  std::string data;
  std::string linkTarget;
};

// The file's identity (volume and index) and its link count.
bool fileIdentity(const fs::path& path, std::uint64_t& identity, DWORD& links) {
  // Access 0 with FILE_FLAG_BACKUP_SEMANTICS asks only for metadata, so it needs no read access to
  // the file.
  HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION facts{};
  const bool known = ::GetFileInformationByHandle(file, &facts) != 0;
  ::CloseHandle(file);
  // The volume serial is folded into the top 16 bits: index 0x5 on serial 0x1234ABCD gives
  // 0xABCD000000000005. The outputs are filled even when the query failed (zeroed facts), but the
  // result is false then.
  identity = (static_cast<std::uint64_t>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow;
  identity ^= static_cast<std::uint64_t>(facts.dwVolumeSerialNumber) << 48;
  links = facts.nNumberOfLinks;
  return known;
}

// All paths are gathered first and sorted, so the entry order does not depend on the directory
// listing. For hard links, the first path in sorted order carries the data, and later ones only
// name it.
bool collectTree(const fs::path& folder, std::vector<TreeEntry>& entries, std::string& problem) {
  entries.push_back({"./", true, "", ""});
  std::map<std::uint64_t, std::string> seen;
  std::error_code error;
  std::vector<fs::path> paths;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    paths.push_back(it->path());
  // The comma expression sets `problem` and returns false in one statement, the pattern used for
  // every failure below.
  if (error) return problem = "Couldn't read " + utf8(folder.wstring()), false;
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    std::string name = "./" + utf8(path.lexically_relative(folder).generic_wstring());
    // symlink_status does not follow links, so a symbolic link or any other special file ends the
    // whole archive with an error instead of being stored.
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_directory(status)) {
      entries.push_back({name + "/", true, "", ""});
      continue;
    }
    if (!fs::is_regular_file(status)) return problem = name + ": not a regular file", false;
    std::uint64_t identity = 0;
    DWORD links = 1;
    if (!fileIdentity(path, identity, links)) return problem = "Couldn't open " + name, false;
    // Only files with more than one link are recorded in `seen`, so ordinary files never pay for
    // the lookup.
    if (links > 1 && seen.count(identity)) {
      entries.push_back({name, false, "", seen[identity]});
      continue;
    }
    if (links > 1) seen[identity] = name;
    TreeEntry entry{name, false, "", ""};
    if (!readWhole(path, entry.data)) return problem = "Couldn't read " + name, false;
    entries.push_back(std::move(entry));
  }
  return true;
}

// ---- tar (ustar headers; pax needs nothing more for these trees) ----

void putOctal(std::string& block, size_t at, size_t width, std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(width - 1), static_cast<unsigned long long>(value));
  block.replace(at, width - 1, text, width - 1);
}

std::string tarBytes(const std::vector<TreeEntry>& entries) {
  std::string out;
  for (const TreeEntry& entry : entries) {
    std::string header(512, '\0');
    // Names longer than 100 bytes are cut to 100; no prefix field is used.
    header.replace(0, std::min<size_t>(entry.name.size(), 100), entry.name.substr(0, 100));
    putOctal(header, 100, 8, entry.folder ? 0755 : 0644);
    putOctal(header, 108, 8, 0);
    putOctal(header, 116, 8, 0);
    putOctal(header, 124, 12, entry.data.size());
    putOctal(header, 136, 12, 0);
    // Type '5' is a folder, '1' a hard link to `linkTarget`, and '0' a regular file; hard links
    // carry no data, so their size field is 0.
    header[156] = entry.folder ? '5' : (entry.linkTarget.empty() ? '0' : '1');
    header.replace(157, std::min<size_t>(entry.linkTarget.size(), 100), entry.linkTarget.substr(0, 100));
    header.replace(257, 8, std::string("ustar\0" "00", 8));
    // The checksum field must count as eight spaces while summing. Six octal digits and a NUL then
    // overwrite its first seven bytes, leaving the eighth a space.
    header.replace(148, 8, 8, ' ');
    unsigned sum = 0;
    for (const char c : header) sum += static_cast<unsigned char>(c);
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%06o", sum);
    header.replace(148, 7, checksum, 7);
    // Data is padded to a multiple of 512: 700 bytes get (512-188)%512 = 324 zero bytes, while 512
    // bytes get none. Two zero blocks close the archive.
    out += header + entry.data + std::string((512 - entry.data.size() % 512) % 512, '\0');
  }
  return out + std::string(1024, '\0');
}

// Leading spaces or NULs are skipped, and the first space or NUL after a digit ends the number.
// Any other non-octal character makes the result 0.
std::uint64_t octal(const std::string& field) {
  std::uint64_t value = 0;
  for (const char c : field) {
    if (c == ' ' || c == '\0') {
      if (value) break;
      continue;
    }
    if (c < '0' || c > '7') return 0;
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Recomputes the header sum with the checksum field taken as spaces. An all-zero block sums to 256
// against a stored 0, so it never counts as a header.
bool isTar(const std::string& bytes) {
  if (bytes.size() < 512) return false;
  unsigned sum = 0;
  for (size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(bytes[i]);
  return sum == octal(bytes.substr(148, 8));
}

// bsdtar's verbose line: mode, link count, owner, group, size, date, name.
void printLine(char kind, bool folder, std::uint64_t size, const std::string& name, const std::string& linkTarget) {
  // Link count, owner, group and date are fixed, so a line depends only on kind, size, name and
  // link target.
  const char* permissions = folder ? "rwxr-xr-x" : "rw-r--r--";
  std::printf("%c%s  0 0      0    %8llu Jan  1  1980 %s", kind, permissions, static_cast<unsigned long long>(size),
              name.c_str());
  if (!linkTarget.empty()) std::printf(" link to %s", linkTarget.c_str());
  std::printf("\n");
}

int listTar(const std::string& bytes) {
  for (size_t at = 0; at + 512 <= bytes.size();) {
    const std::string header = bytes.substr(at, 512);
    // The zero end block is tested before isTar, which would reject it as damaged.
    if (header == std::string(512, '\0')) return 0;
    if (!isTar(header)) return failWith("Damaged tar archive");
    const std::uint64_t size = octal(header.substr(124, 12));
    const char type = header[156];
    const std::string name = header.substr(0, header.find('\0') < 100 ? header.find('\0') : 100);
    // When no NUL follows 157, find gives npos, and the difference exceeds 100, so the full
    // 100-byte link field is used.
    const std::string link = header.substr(157, header.find('\0', 157) - 157 < 100 ? header.find('\0', 157) - 157 : 100);
    const char kind = type == '5' ? 'd' : type == '1' ? 'h' : type == '2' ? 'l' : '-';
    printLine(kind, type == '5', type == '1' ? 0 : size, name, type == '1' ? link : "");
    // Skips the header plus the data rounded up to 512: size 700 advances 512 + 1024 bytes.
    at += 512 + static_cast<size_t>((size + 511) / 512 * 512);
  }
  return 0;
}

// ---- zip (stored and deflated entries) ----

std::uint32_t read16(const std::string& bytes, size_t at) {
  // Little-endian, as every zip field is.
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}
std::uint32_t read32(const std::string& bytes, size_t at) { return read16(bytes, at) | (read16(bytes, at + 2) << 16); }

// `mode` is the Unix mode from the upper half of the external attributes, `packed` the compressed
// size, and `offset` the local header's position.
struct ZipItem {
  std::string name;
  std::uint32_t mode = 0;
  std::uint32_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t packed = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
};

bool zipDirectory(const std::string& bytes, std::vector<ZipItem>& items) {
  if (bytes.size() < 22) return false;
  size_t end = bytes.size() - 22;
  // Searches backwards for the end-of-directory record, from the last place it fits to at most a
  // 65535-byte comment before the end. The end==0 test comes before the decrement, so `end` cannot
  // wrap.
  while (read32(bytes, end) != 0x06054B50) {
    if (end == 0 || bytes.size() - end > 22 + 65535) return false;
    --end;
  }
  // Takes the total entry count and the central directory's offset from the end record.
  const std::uint32_t count = read16(bytes, end + 10);
  size_t at = read32(bytes, end + 16);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (at + 46 > bytes.size() || read32(bytes, at) != 0x02014B50) return false;
    ZipItem item;
    item.method = read16(bytes, at + 10);
    item.crc = read32(bytes, at + 16);
    item.packed = read32(bytes, at + 20);
    item.size = read32(bytes, at + 24);
    const std::uint32_t nameLength = read16(bytes, at + 28);
    item.mode = read32(bytes, at + 38) >> 16;
    item.offset = read32(bytes, at + 42);
    if (at + 46 + nameLength > bytes.size()) return false;
    item.name = bytes.substr(at + 46, nameLength);
    items.push_back(item);
    // A central record is 46 fixed bytes plus its name, extra field and comment lengths.
    at += 46 + nameLength + read16(bytes, at + 30) + read16(bytes, at + 32);
  }
  return true;
}

// A deflated entry's data, unpacked to exactly `size` bytes by stb_image's raw inflate.
bool inflateRaw(std::string& data, std::uint32_t size) {
  // stb takes int sizes, so larger inputs or outputs are refused rather than narrowed.
  if (size > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
      data.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  // stb's reader fetches bits ahead and takes the input's end for damage when a short stream ends
  // within its look-ahead: bytes after the stream's last block are never decoded, so a few are added.
  data.append(16, '\0');
  std::string unpacked(size, '\0');
  const int made = stbi_zlib_decode_noheader_buffer(unpacked.data(), static_cast<int>(size), data.data(),
                                                    static_cast<int>(data.size()));
  // The result must be exactly the announced size; a short stream counts as damage.
  if (made != static_cast<int>(size)) return false;
  data = std::move(unpacked);
  return true;
}

int listZip(const std::string& bytes) {
  std::vector<ZipItem> items;
  if (!zipDirectory(bytes, items)) return failWith("Damaged zip archive");
  for (const ZipItem& item : items) {
    // The octal file-type bits: 040755 >> 12 is 04 (folder), 0120777 >> 12 is 012 (symbolic link),
    // and 0100644 >> 12 is 010 (file). A trailing "/" also marks a folder when no mode was stored.
    const std::uint32_t kind = item.mode >> 12;
    const bool folder = kind == 04 || item.name.ends_with("/");
    printLine(folder ? 'd' : kind == 012 ? 'l' : '-', folder, item.size, item.name, "");
  }
  return 0;
}

// A bad entry only sets the status to 1 and is skipped, so the other entries are still unpacked.
int extractZip(const std::string& bytes, const fs::path& destination) {
  std::vector<ZipItem> items;
  if (!zipDirectory(bytes, items)) return failWith("Damaged zip archive");
  int status = 0;
  for (const ZipItem& item : items) {
    // Any "..", a leading "/" or a ":" anywhere refuses the name, all with the same message.
    if (item.name.find("..") != std::string::npos || item.name.starts_with("/") || item.name.find(':') != std::string::npos) {
      status = failWith(item.name + ": Path contains '..'");
      continue;
    }
    const fs::path target = destination / fromUtf8(item.name);
    std::error_code error;
    if (item.name.ends_with("/")) {
      // Errors from making a folder are ignored here; a file inside it would fail when written.
      fs::create_directories(target, error);
      continue;
    }
    if ((item.mode >> 12) == 012 || (item.method != 0 && item.method != 8)) {
      status = failWith(item.name + ": Unsupported ZIP entry");
      continue;
    }
    const size_t local = item.offset;
    if (local + 30 > bytes.size() || read32(bytes, local) != 0x04034B50) {
      status = failWith(item.name + ": Damaged local header");
      continue;
    }
    // The data starts after the local header's own name and extra lengths, which may differ from
    // those in the central directory.
    const size_t start = local + 30 + read16(bytes, local + 26) + read16(bytes, local + 28);
    if ((item.method == 0 && item.packed != item.size) || start + item.packed > bytes.size()) {
      status = failWith(item.name + ": Truncated ZIP file data");
      continue;
    }
    std::string data = bytes.substr(start, item.packed);
    if (item.method == 8 && !inflateRaw(data, item.size)) {
      status = failWith(item.name + ": Invalid ZIP compressed data");
      continue;
    }
    // The CRC is checked on the unpacked bytes before anything is written, so a bad entry leaves
    // no file behind.
    if (crc32(data) != item.crc) {
      status = failWith(item.name + ": ZIP bad CRC");
      continue;
    }
    fs::create_directories(target.parent_path(), error);
    if (!writeWhole(target, data)) status = failWith(item.name + ": Can't create");
  }
  return status;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // Drops the program's own name, the first element.
  std::vector<std::wstring> arguments(wide + 1, wide + count);
  ::LocalFree(wide);

  char mode = 0;
  std::wstring format = L"ustar";
  fs::path archive;
  fs::path folder = fs::current_path();
  std::vector<std::wstring> members;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring& argument = arguments[i];
    if (argument == L"--format" && i + 1 < arguments.size()) {
      format = arguments[++i];
    } else if (argument == L"-C" && i + 1 < arguments.size()) {
      folder = arguments[++i];
    } else if (argument.size() > 1 && argument[0] == L'-' && argument[1] != L'-') {
      for (size_t letter = 1; letter < argument.size(); ++letter) {
        const wchar_t c = argument[letter];
        // Letters may be bundled as in "-tzvf". The last of c, t or x wins, and f takes the next
        // argument, while v and z are accepted and ignored.
        if (c == L'c' || c == L't' || c == L'x') mode = static_cast<char>(c);
        else if (c == L'f' && i + 1 < arguments.size()) archive = arguments[++i];
        else if (c != L'v' && c != L'z') return failWith("Option -" + utf8(std::wstring(1, c)) + " is not supported");
      }
    } else {
      members.push_back(argument);
    }
  }
  // Both an operation and an archive path are needed for every mode.
  if (mode == 0 || archive.empty()) return failWith("Must specify one of -c, -t, -x and -f");

  if (mode == 'c') {
    if (members != std::vector<std::wstring>{L"."}) return failWith("Only \".\" can be archived");
    std::vector<TreeEntry> entries;
    std::string problem;
    if (!collectTree(folder, entries, problem)) return failWith(problem);
    std::string bytes;
    if (format == L"zip") {
      std::vector<ZipEntry> zipEntries;
      for (const TreeEntry& entry : entries) {
        if (!entry.linkTarget.empty()) return failWith(entry.name + ": hard links cannot go into a zip here");
        // The modes carry the Unix file-type bits, 040000 for a folder and 0100000 for a regular
        // file, which listZip reads back.
        zipEntries.push_back({entry.name, entry.data, entry.folder ? 040755u : 0100644u, -1});
      }
      bytes = zipBytes(zipEntries);
    } else if (format == L"ustar" || format == L"pax") {
      bytes = tarBytes(entries);
    } else {
      return failWith("Can't use format " + utf8(format));
    }
    return writeWhole(archive, bytes) ? 0 : failWith("Failed to open '" + utf8(archive.wstring()) + "'");
  }

  std::string bytes;
  if (!readWhole(archive, bytes)) return failWith("Error opening archive: Failed to open '" + utf8(archive.wstring()) + "'");
  // A zip is known by a local header at the start, or by an end record there for an empty zip;
  // anything else must pass the tar checksum.
  const bool zip = bytes.size() >= 4 && (read32(bytes, 0) == 0x04034B50 || read32(bytes, 0) == 0x06054B50);
  if (!zip && !isTar(bytes)) return failWith("Error opening archive: Unrecognized archive format");
  if (mode == 't') return zip ? listZip(bytes) : listTar(bytes);
  // Tar archives can be listed but not unpacked.
  if (!zip) return failWith("Only zip archives are unpacked here");
  return extractZip(bytes, folder);
}
