/*
 * Reads a .lnk through the shell's ShellLink COM object: it loads the file through IPersistFile,
 * then asks IShellLinkW for the raw target, working folder and icon location. The result is filled
 * only when every step succeeds. COM is uninitialised only when this call's initialisation
 * succeeded.
 */
#include "support/shell_link_windows.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

namespace tovrik::testing {

std::optional<ShellLink> readShellLink(const std::filesystem::path& link) {
  const bool initialised = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  std::optional<ShellLink> read;
  IShellLinkW* shellLink = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shellLink)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      // Room for long paths; each text ends at its first NUL.
      std::wstring target(32768, L'\0');
      std::wstring folder(32768, L'\0');
      std::wstring icon(32768, L'\0');
      int index = -1;
      if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
          SUCCEEDED(shellLink->GetPath(target.data(), static_cast<int>(target.size()), nullptr, SLGP_RAWPATH)) &&
          SUCCEEDED(shellLink->GetWorkingDirectory(folder.data(), static_cast<int>(folder.size()))) &&
          SUCCEEDED(shellLink->GetIconLocation(icon.data(), static_cast<int>(icon.size()), &index))) {
        // c_str() cuts each buffer at its first NUL, dropping the unused room.
        read = ShellLink{target.c_str(), folder.c_str(), icon.c_str(), index};
      }
      file->Release();
    }
    shellLink->Release();
  }
  if (initialised) ::CoUninitialize();
  return read;
}

}  // namespace tovrik::testing
