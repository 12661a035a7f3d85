#include "update/release_check.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "common/status.h"
#include "common/text.h"
#include "common/website.h"
#include "manage/launcher_conf.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "settings/json.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using Kind = JsonValue::Kind;

constexpr const char* kTestAddressPrefix = "http://127.0.0.1:";
constexpr size_t kMaxReleaseFileBytes = 1048576;
// What a release file beyond the limit is refused with, whether curl or the launcher's reading found it.
constexpr const char* kReleaseFileTooLarge = "the release file is larger than 1 MiB";
// curl's exit code for a transfer beyond --max-filesize.
constexpr int kCurlFileTooLarge = 63;
constexpr auto kCurlTimeLimit = std::chrono::milliseconds(8000);
constexpr auto kCurlPollInterval = std::chrono::milliseconds(20);
constexpr size_t kMaxNotes = 40;
// The names checks of earlier launchers wrote in the cache folder: the release file, and its
// temporary "latest.json.<process id>.part" while curl wrote it.
constexpr std::string_view kReleaseFileName = "latest.json";
constexpr std::string_view kPartSuffix = ".part";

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

// Whether a name in the cache folder is one an earlier check wrote: the release file, or its
// temporary "latest.json.<process id>.part".
bool isReleaseCheckName(std::string_view name) {
  if (name == kReleaseFileName) return true;
  if (!name.starts_with(kReleaseFileName) || !name.ends_with(kPartSuffix)) return false;
  const size_t idStart = kReleaseFileName.size() + 1;
  if (name.size() <= idStart + kPartSuffix.size() || name[kReleaseFileName.size()] != '.') return false;
  const std::string_view id = name.substr(idStart, name.size() - idStart - kPartSuffix.size());
  return id.find_first_not_of("0123456789") == std::string_view::npos;
}

// A regular file changed within the last minute may be the download of an older launcher that
// runs now (its curl never runs longer than the time limit); anything older belongs to nobody.
bool mayStillBeWritten(const fs::path& file) {
  constexpr auto kStaleAfter = std::chrono::minutes(1);
  std::error_code timeError;
  const auto changed = fs::last_write_time(file, timeError);
  return !timeError && fs::file_time_type::clock::now() - changed < kStaleAfter;
}

// Earlier launchers downloaded the release file into the cache folder and read it back, and one
// that ended during a check left its files behind; a pipe, a link or a folder can stand at those
// names as well. The check reads curl's answer from memory, so nothing there is needed: each entry
// goes (a link itself, never what it leads to) unless it is a file that may still be written or a
// folder that holds anything, which the launcher never made there and so does not delete.
void clearReleaseLeftovers(const fs::path& cache) {
  std::vector<ListedEntry> found;
  listFolder(cache, [&found](const ListedEntry& entry) {
    if (isReleaseCheckName(pathText(entry.path.filename()))) found.push_back(entry);
    return true;
  });
  for (const ListedEntry& entry : found) {
    if (entry.regularFile && !entry.link && mayStillBeWritten(entry.path)) continue;
    // removePath takes only an empty folder, so a full one simply stays.
    std::error_code ignored;
    removePath(entry.path, ignored);
  }
}

// How curl's run ended for the check.
enum class CurlEnd {
  Exited,         // it closed its output and ended by itself, with `code`
  TooMuchOutput,  // it sent more than the release file may hold, and was killed
  OutOfTime,      // it had not ended by the time limit, and was killed
};

// Reads curl's standard output into `body` as it comes, so that a reply without an announced
// length (which --max-filesize cannot stop) is cut off as soon as it passes the limit: `body`
// never holds more than the limit and one read beyond it, and nothing is written anywhere.
CurlEnd readCurlOutput(ChildProcess& curl, std::string& body, int& code) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + kCurlTimeLimit;
  const auto timeLeft = [&] { return std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()); };
  CurlEnd end = CurlEnd::Exited;
  for (;;) {
    const auto left = timeLeft();
    if (left.count() <= 0) {
      end = CurlEnd::OutOfTime;
      break;
    }
    if (!curl.readOutput(body, left)) break;  // curl closed its output
    if (body.size() > kMaxReleaseFileBytes) {
      end = CurlEnd::TooMuchOutput;
      break;
    }
  }
  // Its output closed, curl ends at once; the time limit covers a curl that does not.
  std::optional<int> exitCode = end == CurlEnd::Exited ? curl.poll() : std::nullopt;
  while (end == CurlEnd::Exited && !exitCode) {
    if (timeLeft().count() <= 0) {
      end = CurlEnd::OutOfTime;
      break;
    }
    std::this_thread::sleep_for(kCurlPollInterval);
    exitCode = curl.poll();
  }
  if (end != CurlEnd::Exited) {
    curl.kill();
    curl.wait();
    return end;
  }
  code = *exitCode;
  return end;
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

bool downloadWithCurl(const std::string& address, std::string& body, std::string& error) {
  body.clear();
  const bool testAddress = address.starts_with(kTestAddressPrefix);
  if ((!address.starts_with("https://") && !testAddress) || holdsAnyOf(address, " \""))
    return fail(error, "only https");

  std::string toolError;
  const fs::path curl = systemCurlProgram(toolError);
  if (curl.empty()) return fail(error, toolError);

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
                       "-",
                       address};
  // No window and no console: curl's own messages go nowhere, its exit code says enough.
  options.input = StreamMode::Discard;
  options.output = StreamMode::Capture;
  options.errors = StreamMode::Discard;
  ChildProcess child;
  std::string startError;
  if (!child.start(options, startError)) return fail(error, "curl.exe is not available");

  int code = 0;
  const CurlEnd end = readCurlOutput(child, body, code);
  if (end == CurlEnd::Exited && code == 0) return true;
  body.clear();
  if (end == CurlEnd::TooMuchOutput || (end == CurlEnd::Exited && code == kCurlFileTooLarge))
    return fail(error, kReleaseFileTooLarge);
  // A curl that had to be stopped counts as exit code 1.
  return fail(error, "curl exit " + std::to_string(end == CurlEnd::OutOfTime ? 1 : code));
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
  // Without a cache folder there is nothing to clear; the check itself needs none.
  if (const fs::path cache = cacheFolder(); !cache.empty()) clearReleaseLeftovers(cache);
  std::string text;
  if (!downloadWithCurl(updateUrl(), text, error)) return false;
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
