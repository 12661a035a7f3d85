// The entries of a disc's tree that the installed launcher and game rely on finding as files:
// the install's markers (.tovrik-assets, .tovrik-build, written over whatever the disc has there),
// dataDir/parms/gamePrms.bin (what marks complete data) and every picture (*.bti) of the hub's
// picture folders, dataDir/eng_tex/screen and dataDir/otona_tex/screen (ui/artwork.cpp). A disc
// that put a folder at one of those names would install, and leave every later start failing on
// it, so the install looks at the table first and refuses such a disc before it writes anything.
//
// Names are compared as any target might take them: ASCII letters in either case, and the few
// other letters that some system's case rule makes one of ours (the long s and the Kelvin sign
// under Unicode case folding, the dotless i under Windows' upper-casing, the sharp s and the
// Latin ligatures under full folding). A name that would land on a needed file anywhere counts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

class NeededFiles {
 public:
  // How many names below the disc's root the needed files lie at most (walkDiscTree's depth).
  static constexpr std::size_t kDepth = 4;

  // Takes one entry of the tree: its names from the root down (raw, as the table holds them).
  void see(const std::vector<std::string_view>& names, bool isFolder);

  // False, with the message, when the tree holds no dataDir/parms/gamePrms.bin file or puts a
  // folder where a needed file goes (the first such, named by its path in the disc).
  bool check(std::string& error) const;

 private:
  std::optional<std::string> folderInTheWay_;
  bool hasGameParameters_ = false;
};

}  // namespace tovrik::launcher
