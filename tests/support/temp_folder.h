// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace tovrik::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return root_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return root_ / relative; }

 private:
  std::filesystem::path root_;
};

// A writable folder on another volume than `probe`'s (a folder the test may write in), where a
// rename cannot reach; an empty path with `whyNot` set when this machine offers none.
std::filesystem::path otherVolumeFolder(const std::filesystem::path& probe, std::string& whyNot);

// A relative path written with slashes ("dataDir/parms") in the system's own form, as the launcher
// shows and reports paths it builds (backslashes on Windows).
std::string nativePath(const std::string& slashed);

// Writes bytes to a file, creating its parent folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The whole content of a file, or the empty text when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Every regular file under the folder and its bytes, by its path inside the folder written with
// forward slashes ("vr/actions.json").
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder);

}  // namespace tovrik::testing
