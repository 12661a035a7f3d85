/*
 * Opens the existing file for writing and moves its end of file with SetFileInformationByHandle.
 * When either step fails, it throws filesystem_error carrying the system's error code.
 */
#include "support/sparse_file.h"

#include <windows.h>

#include <system_error>

namespace tovrik::testing {

void setFileSize(const std::filesystem::path& file, std::uint64_t size) {
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  const bool set = handle != INVALID_HANDLE_VALUE &&
                   ::SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) != 0;
  // The error is read before CloseHandle, so it still describes the open or the resize.
  const DWORD reason = ::GetLastError();
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  if (!set)
    throw std::filesystem::filesystem_error("cannot set the file's size", file,
                                            std::error_code(static_cast<int>(reason), std::system_category()));
}

}  // namespace tovrik::testing
