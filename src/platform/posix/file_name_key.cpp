#include "platform/file_name_key.h"

#include "common/case_folding.h"

namespace tovrik::launcher {

// Linux's own file systems compare bytes; folding covers the folders and drives that fold case.
std::string fileNameKey(std::string_view name) { return simpleCaseFolded(name); }

}  // namespace tovrik::launcher
