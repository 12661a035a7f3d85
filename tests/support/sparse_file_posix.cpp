/*
 * On Linux, std::filesystem::resize_file alone sets the size.
 */
#include "support/sparse_file.h"

namespace tovrik::testing {

void setFileSize(const std::filesystem::path& file, std::uint64_t size) { std::filesystem::resize_file(file, size); }

}  // namespace tovrik::testing
