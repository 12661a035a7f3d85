// Unicode's simple case folding: the form in which two names that differ only in letter case
// become the same text, for every script ("É" and "é", "Я" and "я", "Σ", "σ" and "ς"), as
// file systems that fold case compare names. Simple folding maps one code point to one: "ß" stays
// apart from "ss", and the Turkic dotless "ı" from "i" and "I". No normalisation is applied: a
// precomposed "é" and "e" with a combining accent stay two names, as they are on disk.
#pragma once

#include <string>
#include <string_view>

namespace tovrik::launcher {

// The code point's simple case folding (itself when it has none).
char32_t simpleCaseFolded(char32_t point);

// The text with every code point folded; the bytes of what is not UTF-8 stay as they are.
std::string simpleCaseFolded(std::string_view utf8);

}  // namespace tovrik::launcher
