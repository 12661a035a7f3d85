/*
 * Reads the section names of a Windows (PE) or 64-bit Linux (ELF) program from its bytes.
 * readProgramFile picks the reader by the leading magic bytes, each reader bounds-checks its
 * fields with field before reading them, and debugSections filters the names for .debug and
 * .zdebug prefixes. On failure a reader returns no value and sets `error`.
 */
#include "support/program_file.h"

#include <cstdint>
#include <cstring>

namespace tovrik::testing {
namespace {

// Little-endian fields at an offset, or false when they lie outside the bytes.
template <typename T>
bool field(const std::string& bytes, uint64_t offset, T& value) {
  // A subtraction, so a huge offset cannot overflow: offset 10 with a 4-byte field in 12 bytes
  // leaves 2 < 4, so false.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return true;
}

std::string cString(const std::string& bytes, uint64_t offset, size_t limit) {
  if (offset >= bytes.size()) return {};
  const size_t end = bytes.find('\0', offset);
  // Runs to the first NUL or to the end of the bytes, then is capped at `limit`, which is 8 for a
  // section entry's name field.
  const size_t length = (end == std::string::npos ? bytes.size() : end) - offset;
  return bytes.substr(offset, length < limit ? length : limit);
}

std::optional<ProgramFile> readPe(const std::string& bytes, std::string& error) {
  uint32_t header = 0;
  // The 32-bit word at 0x3C gives the offset of the "PE\0\0" signature.
  if (!field(bytes, 0x3C, header) || bytes.compare(header, 4, std::string("PE\0\0", 4)) != 0) {
    error = "no PE header";
    return std::nullopt;
  }
  uint16_t sectionCount = 0, optionalSize = 0, subsystem = 0;
  uint32_t symbolTable = 0, symbolCount = 0;
  // The COFF header follows the 4-byte signature: section count at +2, symbol table at +8, symbol
  // count at +12, optional header size at +16; the subsystem lies 68 bytes into the optional
  // header, which starts after the 20-byte COFF header.
  const uint64_t coff = header + 4;
  if (!field(bytes, coff + 2, sectionCount) || !field(bytes, coff + 8, symbolTable) ||
      !field(bytes, coff + 12, symbolCount) || !field(bytes, coff + 16, optionalSize) ||
      !field(bytes, coff + 20 + 68, subsystem)) {
    error = "a PE header cut short";
    return std::nullopt;
  }
  ProgramFile program;
  program.windows = true;
  program.subsystem = subsystem;
  // Names longer than eight letters stand in the COFF string table, after the symbols, as "/offset".
  const uint64_t stringTable = static_cast<uint64_t>(symbolTable) + 18ull * symbolCount;
  // Section headers, 40 bytes each, follow the optional header.
  const uint64_t table = coff + 20 + optionalSize;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const uint64_t entry = table + 40ull * i;
    if (entry + 40 > bytes.size()) {
      error = "a PE section table cut short";
      return std::nullopt;
    }
    std::string name = cString(bytes, entry, 8);
    if (name.size() > 1 && name[0] == '/' && symbolTable != 0) {
      // A name such as "/4" is replaced by up to 256 characters read at the string table's start +
      // 4.
      name = cString(bytes, stringTable + std::strtoull(name.c_str() + 1, nullptr, 10), 256);
    }
    program.sections.push_back(name);
  }
  return program;
}

std::optional<ProgramFile> readElf(const std::string& bytes, std::string& error) {
  // Byte 4 holds the ELF class, where 2 means 64-bit.
  if (bytes.size() < 64 || bytes[4] != 2) {
    error = "not a 64-bit ELF program";
    return std::nullopt;
  }
  uint64_t sectionTable = 0;
  uint16_t entrySize = 0, count = 0, namesIndex = 0;
  // The 64-bit header holds the section table offset at 0x28, the entry size at 0x3A, the entry
  // count at 0x3C and the index of the section-names section at 0x3E.
  field(bytes, 0x28, sectionTable);
  field(bytes, 0x3A, entrySize);
  field(bytes, 0x3C, count);
  field(bytes, 0x3E, namesIndex);
  uint64_t namesOffset = 0;
  // The names section's file offset sits at +0x18 in its header, and an entry smaller than 64
  // bytes could not hold it.
  if (entrySize < 64 || namesIndex >= count || !field(bytes, sectionTable + uint64_t(entrySize) * namesIndex + 0x18, namesOffset)) {
    error = "an ELF section table cut short";
    return std::nullopt;
  }
  ProgramFile program;
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t name = 0;
    // The first four bytes of each section header give the offset of its name within the names
    // section.
    if (!field(bytes, sectionTable + uint64_t(entrySize) * i, name)) {
      error = "an ELF section table cut short";
      return std::nullopt;
    }
    program.sections.push_back(cString(bytes, namesOffset + name, 256));
  }
  return program;
}

}  // namespace

std::optional<ProgramFile> readProgramFile(const std::string& bytes, std::string& error) {
  if (bytes.compare(0, 2, "MZ") == 0) return readPe(bytes, error);
  if (bytes.compare(0, 4, "\x7f" "ELF") == 0) return readElf(bytes, error);
  error = "neither a Windows nor a Linux program";
  return std::nullopt;
}

std::vector<std::string> debugSections(const ProgramFile& program) {
  std::vector<std::string> found;
  for (const std::string& name : program.sections) {
    // rfind at 0 matches only at the start, so names such as ".debug_info" and ".zdebug_line"
    // count.
    if (name.rfind(".debug", 0) == 0 || name.rfind(".zdebug", 0) == 0) found.push_back(name);
  }
  return found;
}

}  // namespace tovrik::testing
