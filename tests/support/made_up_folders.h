// A made-up view of folders for the code that takes a FolderView (the disc search, the chooser):
// entries the test names, nothing on a disk, so that it can hold what no file system at hand can
// (a name with a lone surrogate, which Wine cannot store).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/folder_listing.h"

namespace tovrik::testing {

class MadeUpFolders {
 public:
  // A folder, with every folder above it.
  void addFolder(const std::filesystem::path& folder);
  // A regular file of `size` bytes, with the folders above it.
  void addFile(const std::filesystem::path& file, std::uintmax_t size = 0);

  // Looks up and lists these entries alone; a folder lists its entries in name order.
  launcher::FolderView view() const;

 private:
  std::shared_ptr<std::map<std::filesystem::path, launcher::ListedEntry>> entries_ =
      std::make_shared<std::map<std::filesystem::path, launcher::ListedEntry>>();
};

}  // namespace tovrik::testing
