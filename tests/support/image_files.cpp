/*
 * Builds made-up image files: an empty file, grown to its size with resize_file so the rest reads
 * as zeros, then overwritten in place at an offset.
 */
#include "support/image_files.h"

#include <fstream>

#include "support/temp_folder.h"

namespace tovrik::testing {

void makeImage(const std::filesystem::path& path, const std::string& bytes, std::uintmax_t offset,
               std::uintmax_t size) {
  writeFile(path, "");
  std::filesystem::resize_file(path, size);
  putBytes(path, bytes, offset);
}

void putBytes(const std::filesystem::path& path, const std::string& bytes, std::uintmax_t offset) {
  // Opening for input and output together keeps the file's contents, where output alone would
  // truncate them.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tovrik::testing
