// Zip archives written byte by byte, so that tests can make the damaged and hostile ones no
// archiver would: lying sizes, links, names that climb out, ZIP64 markers, cut directories.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrik::testing {

struct ZipEntry {
  std::string name;
  std::string data;
  std::uint32_t unixMode = 0100644;           // the high half of the external attributes
  std::int64_t declaredSize = -1;             // the uncompressed size written; -1: the real one
  std::int32_t flags = -1;                    // -1: bit 11 (UTF-8 names) for a name beyond ASCII
  std::optional<std::string> localName = {};  // the name beside the data; none: `name`
  std::string localExtra = {};                // extra fields beside the data
  std::string centralExtra = {};              // extra fields in the directory
};

struct ZipLayout {
  std::int64_t recordCount = -1;   // the end record's entry count; -1: the real one
  std::string comment;             // the archive comment after the end record
};

inline std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

inline void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// A zip of stored (uncompressed) entries made by a Unix archiver.
inline std::string zipBytes(const std::vector<ZipEntry>& entries, const ZipLayout& layout = {}) {
  std::string body;
  std::string directory;
  for (const ZipEntry& entry : entries) {
    const std::uint32_t crc = crc32(entry.data);
    const auto size = static_cast<std::uint32_t>(entry.data.size());
    const auto declared = entry.declaredSize < 0 ? size : static_cast<std::uint32_t>(entry.declaredSize);
    const auto offset = static_cast<std::uint32_t>(body.size());
    const bool ascii = std::all_of(entry.name.begin(), entry.name.end(), [](char c) { return (c & 0x80) == 0; });
    const auto flags = static_cast<std::uint32_t>(entry.flags >= 0 ? entry.flags : ascii ? 0 : 0x0800);
    const std::string localName = entry.localName.value_or(entry.name);
    put32(body, 0x04034B50);
    put16(body, 20);  // version needed
    put16(body, flags);
    put16(body, 0);   // stored
    put16(body, 0);   // time
    put16(body, 0x21);  // 1980-01-01
    put32(body, crc);
    put32(body, size);
    put32(body, declared);
    put16(body, static_cast<std::uint32_t>(localName.size()));
    put16(body, static_cast<std::uint32_t>(entry.localExtra.size()));
    body += localName + entry.localExtra + entry.data;

    put32(directory, 0x02014B50);
    put16(directory, (3 << 8) | 20);  // made by Unix
    put16(directory, 20);
    put16(directory, flags);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, declared);
    put16(directory, static_cast<std::uint32_t>(entry.name.size()));
    put16(directory, static_cast<std::uint32_t>(entry.centralExtra.size()));
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, entry.unixMode << 16);
    put32(directory, offset);
    directory += entry.name + entry.centralExtra;
  }
  const auto count = static_cast<std::uint32_t>(layout.recordCount < 0 ? entries.size() : layout.recordCount);
  std::string out = body + directory;
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, count);
  put16(out, count);
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, static_cast<std::uint32_t>(body.size()));
  put16(out, static_cast<std::uint32_t>(layout.comment.size()));
  return out + layout.comment;
}

}  // namespace tovrik::testing
