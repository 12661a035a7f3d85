// UTF-8 and UTF-16: one set of rules for what is well formed, and the policy for what is not named
// at each call.
//
// Well formed is what the Unicode standard says: UTF-8 without overlong forms, without encoded
// surrogates and without anything past U+10FFFF; UTF-16 whose surrogates come in pairs. What is
// not is either
//   - replaced (the *Replacing forms), for text that is only shown (a message, a console line, the
//     window): each ill-formed piece becomes one U+FFFD, a piece being the longest start of a
//     sequence that could still have become valid (at least one byte), or one lone surrogate, as
//     the standard recommends; or
//   - refused (the *Refusing forms), for text that names a file or goes to another program, where a
//     changed name would name another file or none: no result at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrik::launcher {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

std::u16string utf16Replacing(std::string_view utf8);
std::optional<std::u16string> utf16Refusing(std::string_view utf8);

std::string utf8Replacing(std::u16string_view utf16);
std::optional<std::string> utf8Refusing(std::u16string_view utf16);

// Whether bytes are well-formed UTF-8.
bool isUtf8(std::string_view bytes);

// The text with each well-formed code point replaced by what `map` gives for it; the bytes of an
// ill-formed piece stay as they are (a name's bytes that are not UTF-8 still tell it apart).
std::string mapCodePoints(std::string_view utf8, char32_t (*map)(char32_t));

}  // namespace tovrik::launcher
