#include "support/temp_folder.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "common/text.h"
#include "platform/environment.h"

namespace tovrik::testing {

TempFolder::TempFolder() {
  // A random name, made by this call alone: create_directory says whether the folder was new.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path parent = std::filesystem::temp_directory_path();
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "vantrel-test-";
    for (int i = 0; i < 10; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    std::error_code error;
    if (std::filesystem::create_directory(parent / name, error)) {
      std::filesystem::permissions(parent / name, std::filesystem::perms::owner_all, error);
      root_ = parent / name;
      return;
    }
  }
  throw std::runtime_error("could not make a temporary folder in " + parent.string());
}

TempFolder::~TempFolder() {
  std::error_code error;
  // Tests make folders read-only to cause failures; give the owner write access back first.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
  }
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(root_, error);
}

std::filesystem::path otherVolumeFolder(const std::filesystem::path& probe, std::string& whyNot) {
  namespace fs = std::filesystem;
  // VANTREL_TEST_OTHER_VOLUME names the folder (scripts/wine-session.sh gives Wine a drive of its
  // own for it; on Windows, a folder on another drive); Linux has /dev/shm.
  const std::string chosen = launcher::environmentValue("VANTREL_TEST_OTHER_VOLUME");
  const fs::path linuxDefault = "/dev/shm";
  // Without a drive letter that path is not absolute on Windows, where it means nothing.
  if (chosen.empty() && !linuxDefault.is_absolute())
    return whyNot = "VANTREL_TEST_OTHER_VOLUME does not name a folder on another drive", fs::path();
  const fs::path candidate = chosen.empty() ? linuxDefault : launcher::pathFromText(chosen);
  const std::string shown = launcher::pathText(candidate);
  std::error_code error;
  if (!fs::is_directory(candidate, error)) return whyNot = "no second volume at " + shown, fs::path();
  const fs::path source = probe / "volume-probe";
  fs::create_directories(source, error);
  const fs::path target = candidate / ("vantrel-volume-probe-" + probe.filename().string());
  fs::rename(source, target, error);
  if (!error) {
    fs::remove_all(target, error);
    return whyNot = shown + " is on the same volume as " + launcher::pathText(probe), fs::path();
  }
  fs::remove_all(source);
  // A rename that fails for another reason than the volume would hide a test's real failure.
  if (error != std::errc::cross_device_link && chosen.empty())
    return whyNot = shown + " cannot be reached: " + error.message(), fs::path();
  // A second volume is of use only when the test may write there.
  fs::create_directory(target, error);
  if (error) return whyNot = shown + " is not writable here: " + error.message(), fs::path();
  fs::remove(target, error);
  return candidate;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("could not write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string name = launcher::pathText(entry.path().lexically_relative(folder));
    std::replace(name.begin(), name.end(), '\\', '/');
    files[name] = readFile(entry.path());
  }
  return files;
}

std::string nativePath(const std::string& slashed) {
  return launcher::pathText(launcher::pathFromText(slashed).make_preferred());
}

}  // namespace tovrik::testing
