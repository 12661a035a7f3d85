// The sample-disc generator: writes a small GameCube disc image of our own making, in the forms
// the launcher reads (plain, CISO, NKit-marked, cut short) and in the broken forms its error
// paths need. Every byte is deterministic: the same options always give the same file.
//
// The disc holds a real header (game id, revision, the GameCube magic word, a name), a bi2 block,
// an apploader, a boot file (DOL) and a file system table with this tree:
//
//   opening.bnr
//   dataDir/parms/gamePrms.bin        the file an install looks for
//   dataDir/parms/empty.bin           an empty file
//   dataDir/eng_tex/screen/*.bti      pictures in eight texture formats (I4 ... CMPR)
//   dataDir/stage/forest/room00/...   nested folders
//   dataDir/text/<Shift-JIS name>     a name that is valid Shift-JIS but not UTF-8
//   dataDir/text/<Latin-1 name>       a name that is neither (read byte for byte)
//   dataDir/text/<UTF-8 name>
//   dataDir/movie/demo.thp            the file of configurable size
//   dataDir/screen/ger_tex/...        European discs only
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovrik::tools {

enum class ImageFormat { Plain, Ciso };

struct SampleDiscOptions {
  std::string gameId = "GTVE01";
  unsigned revision = 1;
  bool european = false;                 // European extras (ger_tex) and the PAL country code
  std::uint64_t bigFileSize = 1048576;   // size of dataDir/movie/demo.thp
  bool fullSize = false;                 // pad the disc to the size of a GameCube disc
  std::optional<std::uint64_t> fstSize;  // the file table size written in the header
  ImageFormat format = ImageFormat::Plain;
  std::uint32_t blockSize = 32768;       // CISO block size
  bool nkitMarker = false;               // "NKIT" at disc offset 512
  bool nkitRecord = false;               // CISO: an NKit v2 record after the blocks
  std::uint64_t cutBytes = 0;            // bytes dropped from the end of the file
  std::vector<std::string> hostileFiles; // extra files under dataDir with these raw names
  std::vector<std::string> hostileDirs;  // extra folders under dataDir (each holding escaped.bin)
  std::vector<std::string> foldersAt;    // paths in the tree ('/' between raw names) made empty folders
  std::string broken;                    // one of brokenKinds(), or empty
};

// The kinds --broken accepts, with a line of explanation each.
const std::vector<std::pair<std::string, std::string>>& brokenKinds();

// Writes the image (through OUTPUT.part, renamed at the end).
bool writeSampleDisc(const std::filesystem::path& output, const SampleDiscOptions& options, std::string& error);

// Turns \xHH, \\ and \n escapes into bytes, so that any name can be given on a command line.
bool unescapeName(const std::string& text, std::string& bytes, std::string& error);

}  // namespace tovrik::tools
