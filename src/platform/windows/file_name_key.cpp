#include "platform/file_name_key.h"

#include <windows.h>

#include <climits>
#include <optional>

#include "common/case_folding.h"
#include "platform/windows/wide.h"

namespace tovrik::launcher {
namespace {

// The name with each UTF-16 unit upper-cased as Windows' file systems do it: LCMapStringEx without
// LCMAP_LINGUISTIC_CASING uses the file-system casing table, which is also the table behind
// CompareStringOrdinal(..., TRUE). It maps unit to unit, so the length never changes. A name that
// is not UTF-8, or that the call does not take, stays as it is.
std::string upperCasedAsWindowsFiles(std::string_view name) {
  const std::optional<std::wstring> wide = windows::widenRefusing(name);
  if (!wide || wide->empty() || wide->size() > INT_MAX) return std::string(name);
  const int length = static_cast<int>(wide->size());
  std::wstring upper(wide->size(), L'\0');
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide->c_str(), length, upper.data(), length, nullptr,
                      nullptr, 0) != length)
    return std::string(name);
  return windows::narrowRefusing(upper).value_or(std::string(name));
}

}  // namespace

std::string fileNameKey(std::string_view name) { return simpleCaseFolded(upperCasedAsWindowsFiles(name)); }

}  // namespace tovrik::launcher
