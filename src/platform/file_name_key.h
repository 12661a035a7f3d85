// Names as the file systems the launcher writes to compare them, so that a disc or a download
// that names one file twice ("É.txt" and "é.txt") is refused before anything is written, rather
// than the second copy silently replacing the first.
#pragma once

#include <string>
#include <string_view>

namespace tovrik::launcher {

// The key of one name (one step of a path, UTF-8): two names of one folder with the same key are
// taken for one file somewhere the launcher's files may live, so such a pair is never written.
//
// Every system folds letter case by Unicode's simple case folding (common/case_folding.h), because
// a folder may fold case whatever the system (ext4's and f2fs's case-folding folders, NTFS mounted
// with ignore_case, FAT and exFAT drives) and an installation may be copied to another system.
// Windows first upper-cases each UTF-16 unit by its own file-system table, the rule of
// CompareStringOrdinal(..., TRUE) and NTFS, so that every pair Windows takes for one has one key.
// What is not UTF-8 is compared by its bytes.
std::string fileNameKey(std::string_view name);

}  // namespace tovrik::launcher
