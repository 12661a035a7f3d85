/*
 * Turns an RVZ, WIA or GCZ image into a temporary ISO by running a converter, and removes folders
 * left by conversions that never finished. convertToTemporaryIso clears any earlier result, sweeps
 * abandoned folders, reserves a fresh folder named after this process's id, and has the given
 * converter write disc.iso there. runConverter starts the tool and polls it every 50 ms, ending it
 * on an interrupt request or when its output stops growing for the stall limit.
 * TemporaryConversion holds the folder, and its clear method removes it when a conversion fails or
 * is replaced.
 */
#include "disc/conversion.h"

#include <charconv>
#include <chrono>
#include <iostream>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "common/status.h"
#include "common/text.h"
#include "platform/environment.h"
#include "platform/file_facts.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/interrupt.h"
#include "platform/process.h"
#include "platform/self.h"
#include "platform/system_error.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// Windows names first; Linux installs the tool without an ending.
constexpr const char* kConverterNames[] = {"DolphinTool.exe", "dolphin-tool.exe", "dolphin-tool"};

// The separator of the search path's entries on this system.
constexpr char kSearchPathSeparator = ':';

}  // namespace

// Removal errors are ignored, and the paths are cleared either way.
void TemporaryConversion::clear() {
  if (!folder.empty()) {
    std::error_code error;
    removeTree(folder, error);
  }
  folder.clear();
  isoPath.clear();
}

// Matching uses only the extension and ignores case: "GAME.RVZ" needs conversion, while an .iso or
// .ciso file does not.
bool needsConversion(const fs::path& image) {
  const std::string extension = asciiLower(pathText(image.extension()));
  return extension == ".rvz" || extension == ".wia" || extension == ".gcz";
}

// Looks beside the launcher first, then in each search path entry in order, trying every name in
// each folder. An empty path means none was found.
fs::path findConverter(const fs::path& launcherFolder) {
  for (const char* name : kConverterNames) {
    if (isRegularFile(launcherFolder / name)) return launcherFolder / name;
  }
  const std::string searchPath = environmentValue("PATH");
  size_t start = 0;
  // The <= lets a trailing separator yield a last, empty entry, which is skipped, and lets an
  // empty PATH run the loop once.
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(kSearchPathSeparator, start);
    if (end == std::string::npos) end = searchPath.size();
    std::string entry = searchPath.substr(start, end - start);
    start = end + 1;
    // An entry wrapped in double quotes is unquoted, so "/opt/tools" in quotes becomes /opt/tools.
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
    if (entry.empty()) continue;
    for (const char* name : kConverterNames) {
      const fs::path candidate = pathFromText(entry) / name;
      if (isRegularFile(candidate)) return candidate;
    }
  }
  return {};
}

namespace {

constexpr std::string_view kConversionFolderPrefix = "corvel-disc-p";

// The process id in a conversion folder's name ("corvel-disc-p<id>-<random>"), or no value for a
// name of another form (also the folders of launchers that did not name their process).
std::optional<long> conversionOwner(const std::string& name) {
  // For "corvel-disc-p4321-99", rest is "4321-99", dash is 4 and the result is 4321. A missing or
  // leading dash, an id part longer than 18 characters, or any non-digit gives no value.
  if (!name.starts_with(kConversionFolderPrefix)) return std::nullopt;
  const std::string_view rest = std::string_view(name).substr(kConversionFolderPrefix.size());
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 18) return std::nullopt;
  long id = 0;
  const auto [end, problem] = std::from_chars(rest.data(), rest.data() + dash, id);
  if (problem != std::errc() || end != rest.data() + dash) return std::nullopt;
  return id;
}

}  // namespace

void removeAbandonedConversions(const fs::path& temporaryFolder) {
  std::vector<fs::path> abandoned;
  listFolder(temporaryFolder, [&](const ListedEntry& entry) {
    // Plain files and links are skipped, so a link named like a conversion folder is never removed
    // through it.
    if (!entry.folder || entry.link) return true;
    const std::optional<long> owner = conversionOwner(pathText(entry.path.filename()));
    // A folder whose process still runs belongs to another launcher converting right now.
    if (owner && !processIsRunning(*owner)) abandoned.push_back(entry.path);
    return true;
  });
  // Removal waits until the listing has ended, so nothing is deleted while the folder is being
  // walked. A folder that cannot be removed is skipped without a message.
  for (const fs::path& folder : abandoned) {
    std::error_code failed;
    if (!removeTree(folder, failed)) continue;
    std::cout << "convert: removed the temporary folder " << quotedPath(folder)
              << " left by a conversion that was stopped\n";
    std::cout.flush();
  }
}

bool convertToTemporaryIso(TemporaryConversion& conversion, const fs::path& image, const Converter& converter,
                           std::string& error) {
  // Cleared first, so an earlier ISO is removed even when this image needs no conversion. In that
  // case, isoPath stays empty.
  conversion.clear();
  if (!needsConversion(image)) return true;

  std::error_code systemError;
  const fs::path base = fs::temp_directory_path(systemError);
  if (systemError) return fail(error, "Could not find the temporary folder: " + systemErrorText(systemError));

  removeAbandonedConversions(base);
  // The folder's name carries this process's id, so that a later run can tell it was left by a
  // conversion that ended with its launcher.
  std::random_device randomSource;
  // Tries up to 16 random names. A name that is already taken is retried, while a failure on a
  // name that does not exist means no folder can be created there at all.
  for (int attempt = 0; attempt < 16 && conversion.folder.empty(); ++attempt) {
    const fs::path candidate = base / (std::string(kConversionFolderPrefix) + std::to_string(currentProcessId()) + "-" +
                                       std::to_string(randomSource()));
    std::error_code createError;
    if (createFolder(candidate, createError)) {
      conversion.folder = candidate;
    } else if (!lookUpEntry(candidate)) {
      // Not a name that is taken: the folder cannot be made there.
      return fail(error, "Could not create a temporary conversion folder: " + systemErrorText(createError));
    }
  }
  if (conversion.folder.empty()) return fail(error, "Could not reserve a temporary conversion folder.");
  conversion.isoPath = conversion.folder / "disc.iso";

  std::string converterError;
  if (!converter(image, conversion.isoPath, converterError)) {
    // The folder, and anything the converter left in it, is removed before the error is reported.
    conversion.clear();
    return fail(error, converterError);
  }
  std::error_code sizeError;
  const auto size = fs::file_size(conversion.isoPath, sizeError);
  // A successful return is not taken alone: a missing or empty output also fails.
  if (!isRegularFile(conversion.isoPath) || sizeError || size == 0) {
    conversion.clear();
    return fail(error, "The converter did not produce an ISO. Check free space and your disc image.");
  }
  return true;
}

// The override accepts up to six digits, such as "30" for 30 seconds. Any other text, including an
// empty value, gives 120 seconds.
std::chrono::milliseconds converterStallLimit() {
  const std::string text = environmentValue("CORVEL_LAUNCHER_TEST_CONVERTER_STALL_SECONDS");
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 6) {
    return std::chrono::seconds(std::stoi(text));
  }
  return std::chrono::seconds(120);
}

bool runConverter(const fs::path& converter, const fs::path& image, const fs::path& iso, const ConverterWatch& watch,
                  std::string& error) {
  std::string imageText;
  std::string isoText;
  std::string userText;
  // Each path must convert to exact text before the tool starts. The tool's user folder sits
  // beside the output in the temporary folder, so clear removes it too.
  if (!exactPathText(image, imageText, error) || !exactPathText(iso, isoText, error) ||
      !exactPathText(iso.parent_path() / "user", userText, error)) {
    return false;
  }
  ChildOptions options;
  options.program = converter;
  options.arguments = {"convert", "-i", imageText, "-o", isoText, "-f", "iso", "-u", userText};
  options.input = StreamMode::Discard;
  ChildProcess child;
  std::string startError;
  int systemCode = 0;
  if (!child.start(options, startError, &systemCode)) {
    return fail(error, std::string("Could not start dolphin-tool (") + systemName() + " error " +
                           std::to_string(systemCode) + "). Select DolphinTool.exe from a complete Dolphin installation.");
  }
  // Polled rather than waited for, so the caller can keep its window drawing and stop it.
  using Clock = std::chrono::steady_clock;
  std::uintmax_t lastSize = 0;
  Clock::time_point lastGrowth = Clock::now();
  int exitCode = 1;
  for (;;) {
    // The sleep comes before the first poll, so even a tool that exits at once is noticed after
    // about 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (const std::optional<int> ended = child.poll()) {
      exitCode = *ended;
      break;
    }
    if (interruptRequested()) {
      // The child is waited for after the kill, so it has ended before the error returns, and the
      // caller's clear can remove its folder.
      child.kill();
      child.wait();
      return fail(error, "The disc conversion was cancelled.");
    }
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(iso, sizeError);
    // Only growth of the output counts as progress. An output that is missing or stays the same
    // size lets the stall clock run from the last growth, or from the start if it never grew, so
    // with the default limit, 120 seconds without growth end the tool.
    if (!sizeError && size > lastSize) {
      lastSize = size;
      lastGrowth = Clock::now();
    } else if (Clock::now() - lastGrowth >= watch.stallLimit) {
      child.kill();
      child.wait();
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(watch.stallLimit).count();
      return fail(error, "The disc conversion stopped making progress: dolphin-tool wrote nothing for " +
                             std::to_string(seconds) +
                             " seconds, so the launcher ended it. Your disc image may be damaged or hold a disc "
                             "that is not a GameCube disc; check it in Dolphin.");
    }
    // Runs once per 50 ms pass while the tool is still running.
    if (watch.onTick) watch.onTick();
  }
  if (exitCode != 0) {
    return fail(error, "Disc conversion failed (dolphin-tool exit " + std::to_string(exitCode) +
                           "). Check free space in the temporary folder and try your disc image in Dolphin.");
  }
  return true;
}

}  // namespace tovrik::launcher
