#include "platform/shell.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/posix/desktop_rules.h"
#include "platform/process.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

fs::path homeFolder() {
  const std::string home = environmentValue("HOME");
  return home.empty() ? fs::path() : pathFromText(home);
}

// KnownFolder::Home: HOME when it holds an absolute path, else this user's entry in the password
// database (a launcher started without HOME, as some session starters do).
fs::path homeOfUser() {
  const std::string home = environmentValue("HOME");
  if (!home.empty() && home[0] == '/') return pathFromText(home);
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // The buffer grows while the entry does not fit it (ERANGE), up to a bound.
  while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < 1048576) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
  return pathFromText(found->pw_dir);
}

// An XDG base folder: the variable when it holds an absolute path, else HOME joined with the
// fallback.
fs::path xdgBase(const char* variable, const char* fallbackUnderHome) {
  const std::string value = environmentValue(variable);
  if (!value.empty() && value[0] == '/') return pathFromText(value);
  const fs::path home = homeFolder();
  return home.empty() ? fs::path() : home / fallbackUnderHome;
}

// The user's own settings file of folder names (a few lines): empty when it cannot be read. Dotfile
// managers often make it a link, which is followed; a device or a pipe in its place is not read.
std::string readUserDirsFile(const fs::path& path) {
  constexpr std::uintmax_t kLargest = 1u << 20;
  std::string text;
  std::error_code error;
  return readWholeFile(path, kLargest, LinkRule::Follow, text, error) ? text : std::string();
}

// Desktop, Documents and Downloads: the environment, then user-dirs.dirs, then the plain folder
// under HOME when it exists.
fs::path userDir(const char* key, const char* plainName) {
  const std::string fromEnvironment = environmentValue(key);
  if (!fromEnvironment.empty() && fromEnvironment[0] == '/') return pathFromText(fromEnvironment);
  const fs::path home = homeFolder();
  const fs::path configHome = xdgBase("XDG_CONFIG_HOME", ".config");
  if (!configHome.empty()) {
    const fs::path fromConfig = posix::userDirFromConfig(readUserDirsFile(configHome / "user-dirs.dirs"), key, home);
    if (!fromConfig.empty()) return fromConfig;
  }
  if (home.empty()) return {};
  std::error_code error;
  const fs::path plain = home / plainName;
  return fs::is_directory(plain, error) ? plain : fs::path();
}

fs::path dialogProgram(posix::DialogProgram& kind) {
  fs::path program = findProgram("zenity");
  kind = posix::DialogProgram::Zenity;
  if (program.empty()) {
    program = findProgram("kdialog");
    kind = posix::DialogProgram::Kdialog;
  }
  return program;
}

// Runs a dialog program and returns the path it printed, or an empty path when cancelled.
fs::path runDialog(const fs::path& program, const std::vector<std::string>& arguments) {
  if (program.empty()) return {};
  std::string output;
  std::string error;
  if (!runCaptured(program, arguments, fs::path(), output, error)) return {};
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output.empty() ? fs::path() : pathFromText(output);
}

fs::path openFileDialog(const std::string& title, const std::vector<posix::FileFilter>& filters) {
  posix::DialogProgram kind{};
  const fs::path program = dialogProgram(kind);
  return runDialog(program, posix::fileDialogArguments(kind, title, filters));
}

bool hasDisplay() { return !environmentValue("DISPLAY").empty() || !environmentValue("WAYLAND_DISPLAY").empty(); }

}  // namespace

fs::path knownFolder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Desktop:
      return userDir("XDG_DESKTOP_DIR", "Desktop");
    case KnownFolder::Documents:
      return userDir("XDG_DOCUMENTS_DIR", "Documents");
    case KnownFolder::Downloads:
      return userDir("XDG_DOWNLOAD_DIR", "Downloads");
    case KnownFolder::Programs: {
      const fs::path data = xdgBase("XDG_DATA_HOME", ".local/share");
      return data.empty() ? fs::path() : data / "applications";
    }
    case KnownFolder::LocalAppData:
      return xdgBase("XDG_DATA_HOME", ".local/share");
    case KnownFolder::Home:
      return homeOfUser();
  }
  return {};
}

namespace {

// True when `folder` is a real folder (not a link) owned by this user that no one else can enter;
// one of ours with wider rights (made by an older version) is narrowed to the owner. The checks
// and the change go through one descriptor opened without following links.
bool isPrivateFolder(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat facts {};
  bool isPrivate = ::fstat(descriptor, &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == ::geteuid();
  if (isPrivate && (facts.st_mode & 077) != 0) isPrivate = ::fchmod(descriptor, 0700) == 0;
  ::close(descriptor);
  return isPrivate;
}

// The cache in the shared temporary folder, where anyone may have made the name (or a link of
// that name) first: the usual folder when it is private to this user, else a fresh folder with a
// name no one can guess. Empty when neither can be had.
fs::path privateTemporaryCache(const fs::path& temporary) {
  const fs::path usual = temporary / "TovrikVR cache";
  ::mkdir(usual.c_str(), 0700);
  if (isPrivateFolder(usual)) return usual;
  std::string unique = (temporary / "TovrikVR cache XXXXXX").string();
  if (::mkdtemp(unique.data()) == nullptr) return {};
  return unique;
}

}  // namespace

fs::path cacheFolder() {
  const fs::path cacheHome = xdgBase("XDG_CACHE_HOME", ".cache");
  std::error_code error;
  if (cacheHome.empty()) {
    const fs::path temporary = fs::temp_directory_path(error);
    return error ? fs::path() : privateTemporaryCache(temporary);
  }
  const fs::path folder = cacheHome / "TovrikVR";
  fs::create_directories(folder, error);
  return folder;
}

void openUrl(const std::string& address) {
  if (address.rfind("https://", 0) != 0) return;
  if (environmentFlag("TOVRIK_TEST_HIDDEN") || environmentFlag("CORVEL_LAUNCHER_TEST_PRESS") ||
      environmentFlag("CORVEL_LAUNCHER_SNAPSHOT") || environmentFlag("CORVEL_LAUNCHER_TEST_CLICK")) {
    std::printf("open url: %s\n", address.c_str());
    std::fflush(stdout);
    return;
  }
  const fs::path opener = findProgram("xdg-open");
  if (opener.empty()) return;
  ChildOptions options;
  options.program = opener;
  options.arguments = {address};
  options.input = StreamMode::Discard;
  options.output = StreamMode::Discard;
  options.errors = StreamMode::Discard;
  options.endWithLauncher = false;  // the browser it opens may stay open after the launcher
  ChildProcess child;
  std::string error;
  if (!child.start(options, error)) return;
  // xdg-open may run as long as the browser it starts; a thread of its own waits for it, so
  // neither the caller waits nor an ended xdg-open stays behind as a zombie.
  try {
    std::thread([child = std::move(child)]() mutable { child.wait(); }).detach();
  } catch (const std::exception&) {
    child.wait();  // without a thread, waiting here is better than leaving a zombie
  }
}

void showMessageBox(const std::string& caption, const std::string& text, bool isError) {
  const Uint32 flags = isError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  if (hasDisplay() && SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0) return;
  std::fprintf(stderr, "%s\n\n%s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

fs::path chooseDiscImage() {
  return openFileDialog("Project Vantrel - Choose your disc image",
                        {{"GameCube disc image", {"*.iso", "*.gcm", "*.ciso", "*.rvz", "*.wia", "*.gcz"}},
                         {"All files", {"*"}}});
}

fs::path chooseDolphinTool() {
  return openFileDialog("Choose DolphinTool.exe from your Dolphin installation",
                        {{"Dolphin converter", {"DolphinTool.exe", "dolphin-tool.exe", "dolphin-tool"}}});
}

fs::path chooseFile(const std::string& title, const std::string& filterName, const std::string& patterns) {
  return openFileDialog(title, {{filterName, posix::splitPatterns(patterns)}, {"All files", {"*"}}});
}

fs::path pickFolder(const std::string& title) {
  posix::DialogProgram kind{};
  const fs::path program = dialogProgram(kind);
  return runDialog(program, posix::folderDialogArguments(kind, "Project Vantrel - " + title));
}

void setEnvironment(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

bool stdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool hasDialogs() {
  return hasDisplay() && (!findProgram("zenity").empty() || !findProgram("kdialog").empty());
}

}  // namespace tovrik::launcher
