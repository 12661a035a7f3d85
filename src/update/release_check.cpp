#include "update/release_check.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

#include "common/status.h"
#include "common/text.h"
#include "common/website.h"
#include "manage/launcher_conf.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/self.h"
#include "platform/shell.h"
#include "platform/system_error.h"
#include "settings/json.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using Kind = JsonValue::Kind;

constexpr const char* kTestAddressPrefix = "http://127.0.0.1:";
constexpr uintmax_t kMaxReleaseFileBytes = 1048576;
// What a release file beyond the limit is refused with, whether curl or the size check found it.
constexpr const char* kReleaseFileTooLarge = "the release file is larger than 1 MiB";
// curl's exit code for a transfer beyond --max-filesize.
constexpr int kCurlFileTooLarge = 63;
constexpr auto kCurlTimeLimit = std::chrono::milliseconds(8000);
constexpr auto kCurlPollInterval = std::chrono::milliseconds(20);
constexpr size_t kMaxNotes = 40;

bool holdsAnyOf(std::string_view text, std::string_view bytes) { return text.find_first_of(bytes) != std::string_view::npos; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 1 to 19 bytes: two to four groups of 1 to 4 decimal digits separated by single dots.
bool isReleaseVersion(std::string_view version) {
  if (version.empty() || version.size() > 19) return false;
  int groups = 0;
  size_t i = 0;
  while (true) {
    size_t digits = 0;
    while (i < version.size() && isDigit(version[i])) {
      ++digits;
      ++i;
    }
    if (digits < 1 || digits > 4) return false;
    ++groups;
    if (i == version.size()) break;
    if (version[i] != '.') return false;
    ++i;
  }
  return groups >= 2 && groups <= 4;
}

// On the project's web site over https, at most 200 bytes, nothing that could break out of an
// address when it is handed on.
bool isDownloadPage(std::string_view url) {
  return url.starts_with(websiteRoot()) && url.size() <= 200 && !holdsAnyOf(url, " \"<>\\");
}

bool isDigest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!isDigit(c) && !(c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

std::string textOf(const JsonValue* value) { return value && value->kind == Kind::String ? value->text : std::string(); }

// True when the offline switch is on: set, not empty, and not starting with '0'.
bool offlineRequested() {
  const std::string offline = environmentValue("CORVEL_OFFLINE");
  return (!offline.empty() && offline[0] != '0') || !environmentValue("CORVEL_LAUNCHER_SNAPSHOT").empty();
}

// The temporary output of this launcher: "<destination>.<process id>.part", so that two launchers
// never write into each other's file and a file left behind can be told from one being written.
fs::path partFileFor(const fs::path& destination) {
  fs::path part = destination;
  part += "." + std::to_string(currentProcessId()) + ".part";
  return part;
}

// A launcher that ended while curl was writing (curl ends with it) leaves its temporary file
// behind. curl never runs longer than the time limit, so such a file that has not changed for a
// minute belongs to nobody any more.
void removeStalePartFiles(const fs::path& destination) {
  constexpr auto kStaleAfter = std::chrono::minutes(1);
  const std::string prefix = pathText(destination.filename()) + ".";
  std::error_code error;
  fs::directory_iterator entries(destination.parent_path(), error);
  if (error) return;
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : entries) {
    const std::string name = pathText(entry.path().filename());
    if (!name.starts_with(prefix) || !name.ends_with(".part") || name.size() <= prefix.size() + 5) continue;
    const std::string_view middle = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 5);
    if (middle.find_first_not_of("0123456789") != std::string_view::npos) continue;
    std::error_code timeError;
    const auto changed = fs::last_write_time(entry.path(), timeError);
    if (timeError || now - changed < kStaleAfter) continue;
    std::error_code ignored;
    removePath(entry.path(), ignored);
  }
}

void printCheckLine(const std::string& text) {
  std::printf("update check: %s\n", text.c_str());
  std::fflush(stdout);
}

void runReleaseCheck(const std::shared_ptr<ReleaseCheck>& check) {
  ReleaseInfo info;
  std::string error;
  bool answered = false;
  try {
    answered = fetchRelease(info, error);
  } catch (const std::exception& exception) {
    // Nothing may escape a detached thread; report it like any other failure.
    info = ReleaseInfo{};
    error = exception.what();
  }
  const bool newer = answered && isNewerVersion(info.version, kLauncherVersion);
  if (answered) {
    printCheckLine("Project Vantrel " + info.version + " " +
                   (newer ? "is out" : "is the newest (this launcher is up to date)"));
  } else {
    printCheckLine("no answer (" + error + ")");
  }
  std::lock_guard lock(check->mutex);
  check->info = std::move(info);
  check->newer = newer;
  check->answered = answered;
  check->done.exchange(true);
}

}  // namespace

std::string updateUrl() {
  const std::string test = environmentValue("CORVEL_LAUNCHER_TEST_UPDATE_URL");
  if (!test.empty() && test.starts_with(kTestAddressPrefix) && test.size() < 200 && !holdsAnyOf(test, " \"<>\\"))
    return test;
  return websiteRoot() + "latest.json";
}

bool downloadWithCurl(const std::string& address, const fs::path& destination, std::string& error) {
  const bool testAddress = address.starts_with(kTestAddressPrefix);
  if ((!address.starts_with("https://") && !testAddress) || holdsAnyOf(address, " \""))
    return fail(error, "only https");

  std::string toolError;
  const fs::path curl = systemCurlProgram(toolError);
  if (curl.empty()) return fail(error, toolError);

  removeStalePartFiles(destination);
  const fs::path part = partFileFor(destination);
  std::string partText;
  if (!exactPathText(part, partText, error)) return false;
  ChildOptions options;
  options.program = curl;
  options.arguments = {"-q",
                       "-fsS",
                       "--max-time",
                       "5",
                       "--connect-timeout",
                       "4",
                       "--max-filesize",
                       std::to_string(kMaxReleaseFileBytes),
                       "--proto",
                       testAddress ? "=http" : "=https",
                       "-L",
                       "--max-redirs",
                       "2",
                       "--proto-redir",
                       "=https",
                       "-A",
                       "ProjectVantrel-launcher",
                       "-H",
                       "Accept: application/json",
                       "-o",
                       partText,
                       address};
  // No window and no console: curl's own messages go nowhere, its exit code says enough.
  options.input = StreamMode::Discard;
  options.output = StreamMode::Discard;
  options.errors = StreamMode::Discard;
  ChildProcess child;
  std::string startError;
  if (!child.start(options, startError)) return fail(error, "curl.exe is not available");

  std::optional<int> code = child.poll();
  const auto deadline = std::chrono::steady_clock::now() + kCurlTimeLimit;
  while (!code && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kCurlPollInterval);
    code = child.poll();
  }
  if (!code) {
    child.kill();
    child.wait();
    code = 1;  // a curl that had to be stopped counts as exit code 1
  }

  std::error_code ignored;
  if (*code != 0) {
    removePath(part, ignored);
    if (*code == kCurlFileTooLarge) return fail(error, kReleaseFileTooLarge);
    return fail(error, "curl exit " + std::to_string(*code));
  }
  // What curl left must be a regular file within the limit (a pipe or a folder put there is not).
  std::error_code sizeError;
  const bool regular = fs::is_regular_file(fs::symlink_status(part, sizeError));
  const uintmax_t size = regular ? fs::file_size(part, sizeError) : 0;
  if (!regular || sizeError) {
    removePath(part, ignored);
    return fail(error, "the release file could not be read (" +
                           (regular ? systemErrorText(sizeError) : fileReadReason(FileRead::NotAFile, {})) + ")");
  }
  if (size > kMaxReleaseFileBytes) {
    removePath(part, ignored);
    return fail(error, kReleaseFileTooLarge);
  }
  std::error_code renameError;
  renamePath(part, destination, renameError);
  if (renameError) {
    removePath(part, ignored);
    return fail(error, systemErrorText(renameError));
  }
  return true;
}

bool readReleaseFile(std::string_view text, ReleaseInfo& info, std::string& error) {
  JsonValue file;
  JsonReader reader(text);
  if (!reader.parseValue(file, 0) || file.kind != Kind::Object) return fail(error, "not a JSON object");
  const std::string version = textOf(findMember(file, "version"));
  if (!isReleaseVersion(version)) return fail(error, "no version of the form 0.2.9");
  const std::string url = textOf(findMember(file, "url"));
  if (!isDownloadPage(url)) return fail(error, "the download page is not on " + websiteRoot());

  ReleaseInfo read;
  read.version = version;
  read.downloadPage = cleanDisplayText(url, 200);
  read.date = cleanDisplayText(textOf(findMember(file, "date")), 20);
  if (const JsonValue* packages = findMember(file, "packages", Kind::Object)) {
    if (const JsonValue* package = findMember(*packages, kPlatformKey, Kind::Object)) {
      read.packageFile = cleanDisplayText(textOf(findMember(*package, "file")), 120);
      const std::string digest = textOf(findMember(*package, "sha256"));
      if (isDigest(digest)) read.packageDigest = digest;
    }
  }
  if (const JsonValue* notes = findMember(file, "notes", Kind::Array)) {
    size_t kept = 0;
    for (const JsonValue& note : notes->items) {
      if (kept == kMaxNotes) break;
      if (note.kind != Kind::String) continue;
      const std::string line = cleanDisplayText(note.text, 400);
      if (line.empty()) continue;  // also a note that held nothing but control bytes
      read.notes += "- " + line + "\n";
      ++kept;
    }
  }
  info = std::move(read);
  return true;
}

bool fetchRelease(ReleaseInfo& info, std::string& error) {
  const fs::path cache = cacheFolder();
  if (cache.empty()) return fail(error, "There is no private cache folder to download the release file into.");
  const fs::path destination = cache / "latest.json";
  std::error_code ignored;
  removePath(destination, ignored);
  if (!downloadWithCurl(updateUrl(), destination, error)) return false;
  // Read without ever waiting: whatever stands at the name now must be the regular file curl wrote.
  std::string text;
  std::error_code readError;
  const FileRead read = readRegularFile(destination, text, readError, kMaxReleaseFileBytes);
  removePath(destination, ignored);
  if (read == FileRead::TooLarge) return fail(error, kReleaseFileTooLarge);
  if (read != FileRead::Read) {
    const std::string reason = fileReadReason(read, readError, kMaxReleaseFileBytes);
    return fail(error, "the release file could not be read (" + (reason.empty() ? "it is gone" : reason) + ")");
  }
  return readReleaseFile(text, info, error);
}

std::vector<uint64_t> versionNumbers(std::string_view version) {
  std::vector<uint64_t> numbers;
  size_t i = 0;
  while (i < version.size() && !isDigit(version[i])) ++i;
  while (i < version.size() && isDigit(version[i])) {
    uint64_t number = 0;
    for (; i < version.size() && isDigit(version[i]); ++i) {
      const uint64_t digit = static_cast<uint64_t>(version[i] - '0');
      // Absurdly long numbers stay at the largest value instead of wrapping around.
      number = number > (std::numeric_limits<uint64_t>::max() - digit) / 10 ? std::numeric_limits<uint64_t>::max()
                                                                             : number * 10 + digit;
    }
    numbers.push_back(number);
    if (i + 1 < version.size() && version[i] == '.' && isDigit(version[i + 1])) {
      ++i;
    } else {
      break;
    }
  }
  return numbers;
}

bool isNewerVersion(std::string_view a, std::string_view b) {
  std::vector<uint64_t> first = versionNumbers(a);
  std::vector<uint64_t> second = versionNumbers(b);
  if (first.empty()) return false;
  const size_t length = std::max(first.size(), second.size());
  first.resize(length, 0);
  second.resize(length, 0);
  for (size_t i = 0; i < length; ++i) {
    if (first[i] != second[i]) return first[i] > second[i];
  }
  return false;
}

std::string cleanDisplayText(std::string_view text, size_t limit) {
  std::string clean;
  clean.reserve(std::min(text.size(), limit + 1));
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) clean += c;
  }
  if (clean.size() > limit) {
    clean.resize(limit);
    const auto lastByte = [&clean] { return static_cast<unsigned char>(clean.back()); };
    while (!clean.empty() && lastByte() >= 0x80 && lastByte() <= 0xBF) clean.pop_back();
    if (!clean.empty() && lastByte() >= 0xC0) clean.pop_back();
  }
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}

std::shared_ptr<ReleaseCheck> startReleaseCheck(const fs::path& installFolder) {
  if (!isUpdateCheckOn(installFolder)) {
    printCheckLine("turned off, not asked");
    return nullptr;
  }
  // Offline runs never reach the real site; a test address still goes ahead.
  if (offlineRequested() && updateUrl() == websiteRoot() + "latest.json") {
    printCheckLine("offline, not asked");
    return nullptr;
  }
  auto check = std::make_shared<ReleaseCheck>();
  try {
    std::thread(runReleaseCheck, check).detach();
  } catch (const std::exception&) {
    printCheckLine("no answer (the check could not start)");
    std::lock_guard lock(check->mutex);
    check->done.exchange(true);
  }
  return check;
}

}  // namespace tovrik::launcher
