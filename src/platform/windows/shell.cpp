#include "platform/shell.h"

#include <windows.h>
#include <commdlg.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <stdlib.h>

#include <cstdio>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/windows/owned.h"
#include "platform/windows/shell_rules.h"
#include "platform/windows/wide.h"

namespace tovrik::launcher {
namespace windows {

namespace fs = std::filesystem;

std::string joinedPatterns(const std::string& patterns) {
  std::string joined;
  size_t start = 0;
  while (start < patterns.size()) {
    const size_t blank = patterns.find(' ', start);
    const size_t end = blank == std::string::npos ? patterns.size() : blank;
    if (end > start) {
      if (!joined.empty()) joined += ';';
      joined += patterns.substr(start, end - start);
    }
    start = end + 1;
  }
  return joined;
}

std::string dialogFilter(const std::vector<FileFilter>& filters) {
  std::string text;
  for (const FileFilter& filter : filters) {
    text += filter.name;
    text += '\0';
    text += filter.patterns;
    text += '\0';
  }
  text += '\0';
  return text;
}

namespace {

// COM for one call on this thread, as a single-threaded apartment; released by the call that
// initialised it, so the thread's COM state is left as it was.
class ComScope {
 public:
  ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // Usable also when the thread already had COM in another mode.
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

void freeTaskMemory(wchar_t* text) { ::CoTaskMemFree(text); }
using TaskText = Owned<wchar_t*, freeTaskMemory>;

const KNOWNFOLDERID& knownFolderId(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Desktop:
      return FOLDERID_Desktop;
    case KnownFolder::Documents:
      return FOLDERID_Documents;
    case KnownFolder::Downloads:
      return FOLDERID_Downloads;
    case KnownFolder::Programs:
      return FOLDERID_Programs;
    case KnownFolder::Home:
      return FOLDERID_Profile;
    case KnownFolder::LocalAppData:
      break;
  }
  return FOLDERID_LocalAppData;
}

// An environment variable read wide, so that no code page stands between Windows and UTF-8.
std::wstring wideEnvironmentValue(const wchar_t* name) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
  if (length >= size) return {};
  value.resize(length);
  return value;
}

// The classic open-file dialog over the active window; an empty path when cancelled.
fs::path openFileDialog(const std::string& title, const std::vector<FileFilter>& filters) {
  const std::wstring wideTitle = widenReplacing(title);
  const std::wstring filter = widenReplacing(dialogFilter(filters));
  std::wstring name(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = ::GetActiveWindow();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrTitle = wideTitle.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!::GetOpenFileNameW(&dialog)) return {};
  name.resize(name.find(L'\0'));
  return fs::path(name);
}

}  // namespace
}  // namespace windows

namespace fs = std::filesystem;

fs::path knownFolder(KnownFolder folder) {
  // Local AppData is also the variable the system gives every process, which the cache folder
  // follows too; a run with its own (a test's home, a portable set-up) keeps the installs there.
  if (folder == KnownFolder::LocalAppData) {
    const fs::path given(windows::wideEnvironmentValue(L"LOCALAPPDATA"));
    if (given.is_absolute()) return given;
  }
  windows::TaskText path;
  if (FAILED(::SHGetKnownFolderPath(windows::knownFolderId(folder), 0, nullptr, path.receive())) || !path) return {};
  return fs::path(std::wstring(path.get()));
}

fs::path cacheFolder() {
  const std::wstring localAppData = windows::wideEnvironmentValue(L"LOCALAPPDATA");
  std::error_code error;
  const fs::path folder = localAppData.empty() ? fs::temp_directory_path(error) / L"TovrikVR cache"
                                               : fs::path(localAppData) / L"TovrikVR" / L"cache";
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
  // The shell may hand the address to a COM server, so COM is there for the call.
  const windows::ComScope com;
  ::ShellExecuteW(nullptr, L"open", windows::widenReplacing(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void showMessageBox(const std::string& caption, const std::string& text, bool isError) {
  ::MessageBoxW(nullptr, windows::widenReplacing(text).c_str(), windows::widenReplacing(caption).c_str(),
                MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}

fs::path chooseDiscImage() {
  return windows::openFileDialog("Project Vantrel - Choose your disc image",
                                 {{"GameCube disc image", "*.iso;*.gcm;*.ciso;*.rvz;*.wia;*.gcz"}, {"All files", "*.*"}});
}

fs::path chooseDolphinTool() {
  return windows::openFileDialog("Choose DolphinTool.exe from your Dolphin installation",
                                 {{"Dolphin converter", "DolphinTool.exe;dolphin-tool.exe"}});
}

fs::path chooseFile(const std::string& title, const std::string& filterName, const std::string& patterns) {
  return windows::openFileDialog(title, {{filterName, windows::joinedPatterns(patterns)}, {"All files", "*.*"}});
}

fs::path pickFolder(const std::string& title) {
  const windows::ComScope com;
  if (!com.usable()) return {};
  windows::ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.receive())))
    return {};
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog->GetOptions(&options))) return {};
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(windows::widenReplacing("Project Vantrel - " + title).c_str());
  if (FAILED(dialog->Show(::GetActiveWindow()))) return {};  // cancelled, or no dialog at all
  windows::ComPtr<IShellItem> chosen;
  if (FAILED(dialog->GetResult(reinterpret_cast<IShellItem**>(chosen.receive())))) return {};
  windows::TaskText path;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, path.receive())) || !path) return {};
  return fs::path(std::wstring(path.get()));
}

void setEnvironment(const std::string& name, const std::string& value) {
  const std::wstring wideName = windows::widenReplacing(name);
  const std::wstring wideValue = windows::widenReplacing(value);
  // The run-time keeps its own copy of the environment for getenv; the process environment is what
  // children inherit. Both must hold the value.
  ::_wputenv_s(wideName.c_str(), wideValue.c_str());
  ::SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
}

bool stdinIsTerminal() {
  // A console, not merely a character device: the null device is one too, and reading it gives
  // nothing a person typed.
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  return input != nullptr && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode);
}

bool hasDialogs() { return true; }

}  // namespace tovrik::launcher
