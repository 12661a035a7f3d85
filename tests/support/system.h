// The few system calls the test support needs, behind one portable face: environment variables,
// other processes, and sockets on the loopback address. system_posix.cpp and system_windows.cpp
// implement it; the build compiles the one of its system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tovrik::testing {

// The variable's value (UTF-8), or none when it is not set.
std::optional<std::string> environmentVariable(const std::string& name);

// Sets the variable (a value) or removes it (no value) for this process and the children it
// starts afterwards.
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

// Whether a process with this id exists (a zombie that was not yet reaped counts).
bool processExists(long id);

// Ends the process at once, as kill -9 would; the exit code it then reports is killedExitCode().
void killProcess(long id);

// Asks the process to stop as Ctrl-C in its terminal would (SIGINT; on Windows Ctrl-C on the
// console of the process, which a child run with redirected streams has to itself). False when the
// request could not be sent.
bool interruptProcess(long id);

// The exit code a run reports when it was killed (killProcess, a kill point), or when it ended
// because of an interrupt it did not survive.
int killedExitCode();
int interruptedExitCode();
// Whether a file a program runs from can only be renamed, not replaced or given a second name that
// can later be removed (Windows); on Linux the running launcher's file is replaced like any other.
bool runningProgramsAreMovedAside();

// The exit code of a program that called abort() (SIGABRT's 134 on Linux, 3 on Windows).
int abortedExitCode();

// The SDL video driver for window tests run in the test process: on Linux the X display the suite
// runs under (xvfb-run), or SDL's offscreen driver without one; on Windows the system's own.
std::string windowTestVideoDriver();

// Why windows cannot be opened for the window tests here (on Linux: no X display, the suite was
// not run under xvfb-run), or the empty text when they can. Window tests fail with it rather than
// skip: a run without a display must not pass for one that tested the windows.
std::string missingWindowDisplay();
// Sets the modification time of a file or folder (Windows' C library cannot set a folder's);
// throws std::filesystem::filesystem_error as std::filesystem does when it cannot.
void setModifiedTime(const std::filesystem::path& path, std::filesystem::file_time_type time);

// An entry that no copy can read, for as long as the object lives: a named pipe on Linux (not
// even root copies it as a file), a file held open without any sharing on Windows.
class UncopyableEntry {
 public:
  explicit UncopyableEntry(const std::filesystem::path& path);
  ~UncopyableEntry();
  UncopyableEntry(const UncopyableEntry&) = delete;
  UncopyableEntry& operator=(const UncopyableEntry&) = delete;
  bool made() const { return made_; }

 private:
  bool made_ = false;
  std::intptr_t handle_ = -1;
};

// The error a copy of an UncopyableEntry meets, as the C library's code whose system words it has:
// a file held without sharing is a sharing violation on Windows (EBUSY's match); a named pipe is
// refused as no file on Linux (ENOTSUP).
std::errc uncopyableEntryError();

// A locale whose decimal separator is a comma, for readers that must not follow the user's locale:
// `name` is what setlocale takes while `environment` is set (Linux: LOCPATH naming the folder in
// `scratch` where localedef made it; Windows has its own German locale). An empty name says in
// `why` that this machine cannot make one.
struct CommaDecimalLocale {
  std::string name;
  std::map<std::string, std::optional<std::string>> environment;
  std::string why;
};
CommaDecimalLocale makeCommaDecimalLocale(const std::filesystem::path& scratch);

// Makes `link` a link to the folder `target`: a junction on Windows (a Unix symbolic link under
// Wine, which cannot make junctions and shows such a link as a reparse point), a symbolic link on
// Linux. False with `whyNot` set when it cannot be made.
bool makeFolderLink(const std::filesystem::path& link, const std::filesystem::path& target, std::string& whyNot);

// A test of permissions that a privileged user passes through (root reads and writes anywhere)
// runs itself again, as the unprivileged user "nobody" (Linux, through setpriv), with
// VANTREL_TEST_UNPRIVILEGED=1 set. `ran` is false, with `why`, where that cannot be done (no
// setpriv, Windows); otherwise `passed` says whether the test passed there, `output` what it said.
struct UnprivilegedRun {
  bool ran = false;
  bool passed = false;
  std::string why;
  std::string output;
};
UnprivilegedRun rerunUnprivileged(const std::string& testName);

// Whether this run is such a rerun.
bool runningUnprivileged();

// Takes away the right to add entries to an existing folder for as long as the object lives, the
// way a player's folder refuses the launcher: on Linux its write permission is taken (which binds
// only an unprivileged user: see rerunUnprivileged); under Wine the folder is made immutable on the
// Unix side (chattr +i, which binds root too, and which Wine reports as "access denied"). `holds()`
// says whether a new entry is refused now, `why()` why not.
class FolderWithoutWriting {
 public:
  explicit FolderWithoutWriting(const std::filesystem::path& folder);
  ~FolderWithoutWriting();
  FolderWithoutWriting(const FolderWithoutWriting&) = delete;
  FolderWithoutWriting& operator=(const FolderWithoutWriting&) = delete;
  bool holds() const { return holds_; }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path folder_;
  bool holds_ = false;
  std::string why_;
};

// A folder on a drive that is not there (a drive letter no drive has, as when a USB drive that was
// chosen is unplugged); empty where the system has no drive letters.
std::filesystem::path folderOnAMissingDrive();

// Whether a message box needs a display to show (Linux: SDL's boxes draw on X11 or Wayland; a
// Windows program can always show one).
bool messageBoxesNeedADisplay();

// Waits up to the time for a message box with this caption shown by this process, closes it and
// returns its text; none when no such box appeared. Only Windows boxes can be found this way:
// elsewhere it returns none at once.
std::optional<std::string> closeMessageBox(const std::string& caption, int milliseconds);

// Sockets for the local HTTP server. A socket is an opaque number; kNoSocket is none.
using SocketId = std::intptr_t;
inline constexpr SocketId kNoSocket = -1;

// A listening socket on 127.0.0.1 on a port the system picks (returned in `port`), or kNoSocket.
SocketId listenOnLoopback(int& port);
// A connection accepted within the time, or kNoSocket.
SocketId acceptConnection(SocketId listener, int milliseconds);
// 1 when the socket can be read (or written) now or within the time, 0 when not, -1 on an error.
int waitReadable(SocketId socket, int milliseconds);
int waitWritable(SocketId socket, int milliseconds);
// Bytes received or sent; 0 or less when the connection is closed or failed.
long receiveSome(SocketId socket, char* buffer, std::size_t size);
long sendSome(SocketId socket, const char* bytes, std::size_t size);
void shutdownSending(SocketId socket);
void closeSocket(SocketId socket);

}  // namespace tovrik::testing
