// Desktop entries: the launcher named by an entry read from any text, and an entry written for a
// path names that same path when read back.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/posix/desktop_entry.h"

using namespace tovrik::launcher::posix;
using tovrik::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tovrik::fuzz::textOf(data, size);
  desktopEntryLauncher(text);
  desktopExecValue(text);

  // The input's first line as the launcher's path, the second as the icon's.
  std::string_view rest = text;
  const std::string launcher(tovrik::fuzz::takeLine(rest));
  const std::string icon(tovrik::fuzz::takeLine(rest));
  std::string entry;
  if (desktopEntryText(launcher, icon, entry)) {
    require(desktopEntryLauncher(entry) == launcher,
            "a written entry names another launcher: " + desktopEntryLauncher(entry) + " for " + launcher);
  } else {
    require(entry.empty(), "a refused entry left text behind");
  }
  return 0;
}
