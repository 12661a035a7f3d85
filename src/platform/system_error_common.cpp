/*
 * Builds the launcher's sentence for a std::filesystem exception: the system's text for its code
 * without a full stop, then any paths it names, shortened, in parentheses.
 */
#include "common/text.h"
#include "platform/system_error.h"

namespace tovrik::launcher {

std::string fileSystemFailureText(const std::filesystem::filesystem_error& failure) {
  std::string text = withoutFullStop(systemErrorText(failure.code()));
  // The second path is only added when there is a first.
  if (!failure.path1().empty()) {
    text += " (" + pathForMessage(failure.path1());
    if (!failure.path2().empty()) text += ", " + pathForMessage(failure.path2());
    text += ")";
  }
  return text;
}

}  // namespace tovrik::launcher
