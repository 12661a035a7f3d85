// Made-up disc image files for tests that only look at an image's first bytes and its size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tovrik::testing {

inline constexpr std::uintmax_t kMiB = 1024 * 1024;

// A sparse image file: `bytes` at `offset`, the rest zeros up to `size`; parent folders are made.
void makeImage(const std::filesystem::path& path, const std::string& bytes, std::uintmax_t offset = 0,
               std::uintmax_t size = 16 * kMiB);

// Writes bytes into an existing file at `offset`.
void putBytes(const std::filesystem::path& path, const std::string& bytes, std::uintmax_t offset);

}  // namespace tovrik::testing
