#include "install/needed_files.h"

#include "common/status.h"
#include "install/file_table.h"

namespace tovrik::launcher {
namespace {

// Paths below the disc's root; a name "*.bti" stands for every name with that ending.
constexpr std::string_view kNeededFiles[] = {
    ".tovrik-assets",
    ".tovrik-build",
    "dataDir/parms/gamePrms.bin",
    "dataDir/eng_tex/screen/*.bti",
    "dataDir/otona_tex/screen/*.bti",
};
constexpr std::string_view kGameParameters = "dataDir/parms/gamePrms.bin";

// Letters outside ASCII (in UTF-8) that some system's case rule takes for ASCII letters.
struct Folding {
  std::string_view letter;
  std::string_view ascii;
};
constexpr Folding kFoldings[] = {
    {"\xC5\xBF", "s"},       // U+017F long s: Unicode simple case folding, Windows' upper case
    {"\xE2\x84\xAA", "k"},   // U+212A Kelvin sign: simple case folding, canonical decomposition
    {"\xC4\xB1", "i"},       // U+0131 dotless i: Windows' upper case is I
    {"\xC3\x9F", "ss"},      // U+00DF sharp s: full case folding
    {"\xE1\xBA\x9E", "ss"},  // U+1E9E capital sharp s: full case folding
    {"\xEF\xAC\x80", "ff"},  {"\xEF\xAC\x81", "fi"},  {"\xEF\xAC\x82", "fl"}, {"\xEF\xAC\x83", "ffi"},
    {"\xEF\xAC\x84", "ffl"}, {"\xEF\xAC\x85", "st"},  {"\xEF\xAC\x86", "st"},  // U+FB00-FB06 ligatures
};

// The name as a case-folding target may take it: see the header.
std::string folded(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const Folding& folding : kFoldings) {
      if (text.substr(at, folding.letter.size()) == folding.letter) {
        result += folding.ascii;
        at += folding.letter.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    const char c = text[at++];
    result += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return result;
}

bool endsWith(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// Whether the folded names lie at the pattern's path.
bool matches(const std::vector<std::string>& names, std::string_view pattern) {
  std::size_t index = 0;
  for (std::size_t start = 0;; ++index) {
    const std::size_t slash = pattern.find('/', start);
    const std::string_view part = pattern.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (index >= names.size()) return false;
    const std::string wanted = folded(part.substr(part.rfind('*', 0) == 0 ? 1 : 0));
    if (part.rfind('*', 0) == 0 ? !endsWith(names[index], wanted) : names[index] != wanted) return false;
    if (slash == std::string_view::npos) return index + 1 == names.size();
    start = slash + 1;
  }
}

}  // namespace

void NeededFiles::see(const std::vector<std::string_view>& names, bool isFolder) {
  std::vector<std::string> texts;
  std::vector<std::string> keys;
  for (const std::string_view raw : names) {
    texts.push_back(discNameText(raw));
    keys.push_back(folded(texts.back()));
  }
  if (!isFolder && matches(keys, kGameParameters)) hasGameParameters_ = true;
  if (!isFolder || folderInTheWay_) return;
  for (const std::string_view needed : kNeededFiles) {
    if (!matches(keys, needed)) continue;
    std::string path;
    for (const std::string& text : texts) path += (path.empty() ? "" : "/") + text;
    folderInTheWay_ = path;
    return;
  }
}

bool NeededFiles::check(std::string& error) const {
  if (folderInTheWay_) {
    return fail(error, "The disc's file table has a folder at " + *folderInTheWay_ +
                           ", where the game needs a file. Nothing was installed.");
  }
  if (!hasGameParameters_) return fail(error, "The image does not contain the expected dataDir tree.");
  return true;
}

}  // namespace tovrik::launcher
