// sample-disc: writes a GameCube disc image of the project's own making. See sample_disc.h.
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>

#include "sample_disc.h"

namespace {

using tovrik::tools::SampleDiscOptions;

// Takes the stream so that --help prints to standard output with exit code 0, while usageError
// prints the same text to standard error.
void printUsage(std::ostream& out) {
  out << "Usage: sample-disc OUTPUT [options]\n"
         "Writes a GameCube disc image of the project's own making; the same options always give\n"
         "the same bytes.\n"
         "\n"
         "  --region usa|pal      the USA disc (GTVE01 revision 1, the default) or the European one\n"
         "                        (GTVP01 revision 0, with its German textures)\n"
         "  --game-id ID          another 6-character game id\n"
         "  --revision N          another revision byte\n"
         "  --file-size BYTES     size of dataDir/movie/demo.thp (default 1048576)\n"
         "  --full-size           pad the disc to 1459978240 bytes, the size of a GameCube disc\n"
         "  --fst-size BYTES      the file table size written in the disc header\n"
         "  --ciso                write a CISO image instead of a plain one\n"
         "  --block-size BYTES    the CISO block size (default 32768)\n"
         "  --nkit-marker         put the NKit marker \"NKIT\" at disc offset 512\n"
         "  --nkit-record         CISO: add an NKit v2 record with the plain disc's CRC32\n"
         "  --cut BYTES           drop this many bytes from the end of the file\n"
         "  --hostile-file NAME   add a file with this raw name under dataDir (\\xHH and \\\\ escapes)\n"
         "  --hostile-dir NAME    add a folder with this raw name under dataDir, holding escaped.bin\n"
         "  --folder-at PATH      make the entry at this path of the tree (names between slashes, with\n"
         "                        the same escapes) an empty folder, adding what is missing on the way\n"
         "  --broken KIND         write a broken image, one of:\n";
  // Pads each kind name to a 20-column field so the meanings line up. A 7-character kind gets 13
  // spaces; a kind of 20 characters or more gets just one space, so it never runs into its
  // meaning.
  for (const auto& [kind, meaning] : tovrik::tools::brokenKinds()) {
    out << "      " << kind << std::string(kind.size() < 20 ? 20 - kind.size() : 1, ' ') << meaning << "\n";
  }
}

// Accepts only a whole unsigned decimal number. from_chars takes no sign or leading space. "12k"
// parses 12 but stops before the end, so it fails. An empty string fails. A value beyond 64 bits
// sets ec to out-of-range and fails too.
bool readNumber(std::string_view text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

int usageError(const std::string& text) {
  std::cerr << "sample-disc: " << text << "\n\n";
  printUsage(std::cerr);
  return 2;
}

}  // namespace

// Arguments are handled strictly left to right, so a later option overrides an earlier one.
// "--game-id ABCDEF --region pal" ends with GTVP01, because --region resets the game id and the
// revision as well. Exit codes are 0 on success, 1 when writing fails and 2 for any usage error.
int main(int argc, char** argv) {
  SampleDiscOptions options;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Consumes the following argument by advancing i, so the loop does not treat that value as an
    // argument of its own. It returns false when the option is the last one on the line.
    const auto value = [&](std::string& text) {
      if (i + 1 >= argc) return false;
      text = argv[++i];
      return true;
    };
    const auto number = [&](std::uint64_t& target) {
      std::string text;
      return value(text) && readNumber(text, target);
    };
    std::string text;
    std::uint64_t n = 0;
    if (argument == "--help" || argument == "-h") {
      printUsage(std::cout);
      return 0;
    } else if (argument == "--region") {
      if (!value(text) || (text != "usa" && text != "pal")) return usageError("--region takes usa or pal");
      options.european = text == "pal";
      options.gameId = options.european ? "GTVP01" : "GTVE01";
      options.revision = options.european ? 0 : 1;
    } else if (argument == "--game-id") {
      // The text is stored into gameId before its length is checked; a wrong length ends the
      // program anyway.
      if (!value(options.gameId) || options.gameId.size() != 6) return usageError("--game-id takes 6 characters");
    } else if (argument == "--revision") {
      // Checked before narrowing, since revision is written as a single byte.
      if (!number(n) || n > 255) return usageError("--revision takes a number from 0 to 255");
      options.revision = static_cast<unsigned>(n);
    } else if (argument == "--file-size") {
      if (!number(options.bigFileSize)) return usageError("--file-size takes a number of bytes");
    } else if (argument == "--full-size") {
      options.fullSize = true;
    } else if (argument == "--fst-size") {
      if (!number(n)) return usageError("--fst-size takes a number of bytes");
      options.fstSize = n;
    } else if (argument == "--ciso") {
      options.format = tovrik::tools::ImageFormat::Ciso;
    } else if (argument == "--block-size") {
      // Capped so the value fits the 32-bit block size without wrapping.
      if (!number(n) || n > 0xFFFFFFFFu) return usageError("--block-size takes a number of bytes");
      options.blockSize = static_cast<std::uint32_t>(n);
    } else if (argument == "--nkit-marker") {
      options.nkitMarker = true;
    } else if (argument == "--nkit-record") {
      options.nkitRecord = true;
    } else if (argument == "--cut") {
      if (!number(options.cutBytes)) return usageError("--cut takes a number of bytes");
    } else if (argument == "--hostile-file" || argument == "--hostile-dir" || argument == "--folder-at") {
      std::string name, error;
      if (!value(text)) return usageError(argument + " takes a name");
      // Escapes are resolved here, so the options hold the raw bytes of each name; unescapeName's
      // own message is shown on failure.
      if (!tovrik::tools::unescapeName(text, name, error)) return usageError(error);
      if (argument == "--folder-at") {
        options.foldersAt.push_back(name);
      } else {
        (argument == "--hostile-file" ? options.hostileFiles : options.hostileDirs).push_back(name);
      }
    } else if (argument == "--broken") {
      if (!value(options.broken)) return usageError("--broken takes a kind");
    } else if (argument.rfind("--", 0) == 0 || !output.empty()) {
      return usageError("unexpected argument \"" + argument + "\"");
    } else {
      output = argument;
    }
  }
  if (output.empty()) return usageError("no output file given");

  std::string error;
  if (!tovrik::tools::writeSampleDisc(output, options, error)) {
    std::cerr << "sample-disc: " << error << "\n";
    return 1;
  }
  return 0;
}
