// Converting RVZ, WIA and GCZ images to a plain ISO in a private temporary folder with the outside
// converter dolphin-tool, which the launcher does not replace: it only runs it and checks its result.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace tovrik::launcher {

// The converted image and its private folder; both empty when no conversion is held. The folder
// goes with everything in it when the record is destroyed, cleared or reused.
struct TemporaryConversion {
  std::filesystem::path isoPath;  // disc.iso inside the folder
  std::filesystem::path folder;

  TemporaryConversion() = default;
  ~TemporaryConversion() { clear(); }
  TemporaryConversion(const TemporaryConversion&) = delete;
  TemporaryConversion& operator=(const TemporaryConversion&) = delete;

  // Removes the folder (errors ignored) and forgets it.
  void clear();
};

// Runs the conversion of (input image, output ISO); fills the error on failure.
using Converter =
    std::function<bool(const std::filesystem::path& image, const std::filesystem::path& iso, std::string& error)>;

// Removes the conversion folders in the temporary folder whose process no longer runs, saying so on
// standard output; a folder of a launcher that still runs is left alone.
void removeAbandonedConversions(const std::filesystem::path& temporaryFolder);

// The image's lower-cased extension is ".rvz", ".wia" or ".gcz".
bool needsConversion(const std::filesystem::path& image);

// The converter beside the launcher, else on the search path; an empty path when there is none.
std::filesystem::path findConverter(const std::filesystem::path& launcherFolder);

// Converts the image into a fresh private folder under the temporary folder, named
// "corvel-disc-p<process id>-<random>". The folders of conversions whose launcher has ended (killed
// with it, or by a power cut) are removed first, each with a "convert: removed ..." line. An image
// that needs no conversion succeeds at once and leaves the record empty.
bool convertToTemporaryIso(TemporaryConversion& conversion, const std::filesystem::path& image,
                           const Converter& converter, std::string& error);

// How a running converter is watched. It may never end on an image it does not expect, so it is
// ended when its output stops growing for the stall limit, and when an interrupt is requested
// (Ctrl-C, the window's close: platform/interrupt.h).
struct ConverterWatch {
  std::function<void()> onTick;                // called every 50 ms while it works
  std::chrono::milliseconds stallLimit{120000};  // no growth of the ISO for this long ends it
};

// The stall limit: 120 seconds, or the whole seconds that
// CORVEL_LAUNCHER_TEST_CONVERTER_STALL_SECONDS gives (tests make stalls quick).
std::chrono::milliseconds converterStallLimit();

// Runs dolphin-tool on the image. Its user folder (settings it would otherwise write into the
// home folder) is "user" beside the output ISO, so it goes with the private conversion folder.
bool runConverter(const std::filesystem::path& converter, const std::filesystem::path& image,
                  const std::filesystem::path& iso, const ConverterWatch& watch, std::string& error);

}  // namespace tovrik::launcher
