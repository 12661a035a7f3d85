/*
 * Converts paths to and from UTF-8 text, choosing at compile time between byte names and UTF-16
 * names, and holds small text helpers for messages. pathText and exactPathText share nativeText
 * and differ only in whether an ill-formed UTF-16 name is replaced or refused; pathFromText goes
 * the other way. pathForMessage and quotedPath both cut the shown text through shortenedInMiddle.
 */
#include "common/text.h"

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/status.h"
#include "common/utf.h"

namespace tovrik::launcher {

namespace {

namespace fs = std::filesystem;

// Windows' names are wchar_t, one UTF-16 unit each; Linux's are bytes. A template, so that only
// the form of this system is compiled.
template <typename Native>
std::optional<std::string> nativeText(const Native& native, bool exact) {
  if constexpr (std::is_same_v<typename Native::value_type, char>) {
    // Byte names are given as they are, whether exact or not.
    return native;
  } else {
    const std::u16string units(native.begin(), native.end());
    // An empty result here is what makes exactPathText refuse the path.
    if (exact) return utf8Refusing(units);
    return utf8Replacing(units);
  }
}

template <typename Native>
fs::path nativePath(std::string_view text) {
  if constexpr (std::is_same_v<typename Native::value_type, char>) {
    return fs::path(Native(text));
  } else {
    const std::u16string units = utf16Replacing(text);
    return fs::path(Native(units.begin(), units.end()));
  }
}

}  // namespace

std::string pathText(const fs::path& path) { return *nativeText(path.native(), false); }

bool exactPathText(const fs::path& path, std::string& text, std::string& error) {
  std::optional<std::string> exact = nativeText(path.native(), true);
  if (!exact) {
    return fail(error, "The path " + pathText(path) +
                           " holds a character that is not valid Unicode (shown as \xEF\xBF\xBD), so the launcher "
                           "can't use it. Rename the file or folder, then try again.");
  }
  // `text` is set only on success, so a refused path leaves it as the caller had it.
  text = std::move(*exact);
  return true;
}

fs::path pathFromText(std::string_view text) { return nativePath<fs::path::string_type>(text); }

std::string shortenedInMiddle(std::string_view text, std::size_t limit) {
  // Where each character starts: a UTF-8 continuation byte belongs to the character before it.
  std::vector<std::size_t> starts;
  starts.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The first byte always starts a character, so a text that opens with continuation bytes
    // counts them as one character.
    if ((byte & 0xC0) != 0x80 || starts.empty()) starts.push_back(i);
  }
  if (starts.size() <= limit) return std::string(text);
  constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // one character of the limit
  // Checked after the within-limit case, so an empty text with limit 0 is still given back; below,
  // limit - 1 needs a limit of at least 1.
  if (limit == 0) return {};
  const std::size_t kept = limit - 1;
  // With limit 6 the kept count is 5, head 3 and tail 2: "abcdefghij" becomes "abc…ij".
  const std::size_t head = (kept + 1) / 2;  // the start tells where: it gets the odd character
  const std::size_t tail = kept - head;
  std::string shortened(text.substr(0, starts[head]));
  shortened += kEllipsis;
  // Tail is 0 for limits 1 and 2: limit 1 gives just "…", limit 2 gives "a…".
  if (tail > 0) shortened += text.substr(starts[starts.size() - tail]);
  return shortened;
}

std::string pathForMessage(const fs::path& path) { return shortenedInMiddle(pathText(path)); }

std::string quotedPath(const std::filesystem::path& path) {
  std::string quoted = "\"";
  for (char c : pathForMessage(path)) {
    // A path C:\a"b becomes "C:\\a\"b" with its quotes around it.
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  const auto first = text.find_first_not_of(blanks);
  // A text of only blanks, or an empty one, gives an empty string.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

std::string withoutFullStop(std::string_view text) {
  // Only one full stop goes: "etc.." becomes "etc.".
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return std::string(text);
}

std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Bytes of UTF-8 sequences are all above 'Z', so multibyte characters pass unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace tovrik::launcher
