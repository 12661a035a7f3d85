// Shell links (.lnk) as the Windows form of the launcher's shortcuts, made and read through the
// shell's link object.
#include "platform/shortcut_file.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlguid.h>
#include <shobjidl.h>

#include <cstdio>

#include "common/status.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/windows/owned.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// COM for one link operation on this thread; released by the call that initialised it, so the
// thread's COM state is left as it was.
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

std::string resultCode(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

windows::ComPtr<IShellLinkW> makeShellLink(HRESULT& result) {
  windows::ComPtr<IShellLinkW> link;
  result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.receive());
  if (FAILED(result)) link.reset();
  return link;
}

}  // namespace

std::string shortcutFileName() { return "Project Vantrel.lnk"; }

bool writeShortcutFile(const fs::path& link, const fs::path& launcher, bool /*onDesktop*/, std::string& error) {
  const ComScope com;
  if (!com.usable()) return fail(error, "Windows' shell objects aren't available to make a shortcut.");
  std::error_code ignored;
  createFolders(link.parent_path(), ignored);

  HRESULT result = S_OK;
  const windows::ComPtr<IShellLinkW> shellLink = makeShellLink(result);
  if (!shellLink) return fail(error, "Windows couldn't make a shortcut (" + resultCode(result) + ").");
  const std::wstring target = launcher.wstring();
  shellLink->SetPath(target.c_str());
  shellLink->SetWorkingDirectory(launcher.parent_path().wstring().c_str());
  shellLink->SetIconLocation(target.c_str(), 0);
  shellLink->SetDescription(L"Project Vantrel: play, settings and online");

  windows::ComPtr<IPersistFile> file;
  result = shellLink->QueryInterface(IID_IPersistFile, file.receive());
  if (SUCCEEDED(result)) result = file->Save(link.wstring().c_str(), TRUE);
  if (FAILED(result))
    return fail(error, "The shortcut couldn't be saved in " + pathForMessage(link.parent_path()) + " (" +
                           resultCode(result) + ").");
  return true;
}

fs::path readShortcutFileTarget(const fs::path& link) {
  const ComScope com;
  if (!com.usable()) return {};
  HRESULT result = S_OK;
  const windows::ComPtr<IShellLinkW> shellLink = makeShellLink(result);
  if (!shellLink) return {};
  windows::ComPtr<IPersistFile> file;
  if (FAILED(shellLink->QueryInterface(IID_IPersistFile, file.receive()))) return {};
  if (FAILED(file->Load(link.wstring().c_str(), STGM_READ))) return {};
  // The stored path as it is: resolving it could search the disk or change the link.
  std::wstring target(32768, L'\0');
  if (FAILED(shellLink->GetPath(target.data(), static_cast<int>(target.size()), nullptr, SLGP_RAWPATH))) return {};
  target.resize(target.find(L'\0'));
  return target.empty() ? fs::path() : fs::path(target);
}

}  // namespace tovrik::launcher
