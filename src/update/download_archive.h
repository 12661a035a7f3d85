// A downloaded release archive: its listing read before anything is unpacked (the zip's own
// directory, or tar's listing), unpacking into the launcher's own update folder within the limits
// of a download, the walk over what was unpacked, and finding the release inside it.
//
// The update folder is "update" in the launcher's cache folder. It is emptied when an update starts
// and ends and whenever an unpacked file is refused, so no refused file stays on the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tovrik::launcher {

// What a look at an archive's listing yields before anything is unpacked.
struct ArchiveSummary {
  std::uint64_t entries = 0;
  std::uint64_t unpackedBytes = 0;
  bool hasLink = false;
  std::string error;  // empty when the listing could be read
};

// The limits of a download: the chosen file, the entries, and the unpacked bytes.
inline constexpr std::uint64_t maximumDownloadBytes = 536870912;
inline constexpr std::uint64_t maximumArchiveEntries = 5000;
inline constexpr std::uint64_t maximumUnpackedBytes = 1073741824;

// The update folder (not created).
std::filesystem::path updateFolder();

// Empties and deletes the update folder; errors are ignored.
void removeUpdateFolder();

// The file name, in lower case, is longer than 4 characters and ends in ".zip".
bool isZipName(const std::filesystem::path& path);

// The zip's central directory, read without unpacking.
//
// Layout (little-endian): the end record (22 bytes plus a comment of up to 65535) holds the
// signature 0x06054B50, the total entry count (16 bits at 10), the directory's size (32 bits at 12)
// and offset (32 bits at 16). Each directory header holds the signature 0x02014B50, the
// uncompressed size (32 bits at 24), the name, extra-field and comment lengths (16 bits at 28, 30,
// 32), the external attributes (32 bits at 38, the Unix mode in the high half) and the name at 46.
// 0xFFFF and 0xFFFFFFFF mark ZIP64 values, which a download never needs.
ArchiveSummary readZipDirectory(const std::filesystem::path& zip);

// The summary from tar's verbose listing, for archives not named as zips.
ArchiveSummary listTarArchive(const std::filesystem::path& archive);

// The walk over the unpacked files: no symbolic link, no file with a second hard link, at most
// 5000 entries and 1 GiB. False with the refusal in `message`; the caller removes the folder.
bool checkUnpackedTree(const std::filesystem::path& folder, std::string& message);

// Checks and unpacks the archive into the update folder and finds the download inside it: the
// update folder itself, a folder in it, or a folder in one of those that holds the launcher file
// (or its ".real" twin). On failure the update folder is gone and `message` says why.
bool unpackDownload(const std::filesystem::path& archive, const std::string& launcherFileName,
                    std::filesystem::path& downloadFolder, std::string& message);

}  // namespace tovrik::launcher
