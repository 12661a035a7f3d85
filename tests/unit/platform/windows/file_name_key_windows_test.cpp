// The Windows key of a name against Windows' own comparison of file names,
// CompareStringOrdinal(..., TRUE), which is the rule of its file systems.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/case_folding.h"
#include "common/utf.h"
#include "platform/file_name_key.h"

namespace tovrik::launcher {
namespace {

bool windowsTakesForOne(wchar_t first, wchar_t second) {
  return ::CompareStringOrdinal(&first, 1, &second, 1, TRUE) == CSTR_EQUAL;
}

std::string codePoint(unsigned value) {
  char text[12];
  std::snprintf(text, sizeof text, "U+%04X", value);
  return text;
}

std::string utf8Of(wchar_t unit) { return utf8Replacing(std::u16string(1, static_cast<char16_t>(unit))); }

// The other cases of a unit as Windows' locales see them: the candidates for a unit that Windows
// may take for it.
std::vector<wchar_t> otherCases(wchar_t unit) {
  std::vector<wchar_t> found;
  const struct {
    const wchar_t* locale;
    DWORD flags;
  } mappings[] = {
      {LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE},
      {LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE},
      {L"tr-TR", LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING},
      {L"tr-TR", LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING},
  };
  for (const auto& mapping : mappings) {
    wchar_t mapped = 0;
    if (::LCMapStringEx(mapping.locale, mapping.flags, &unit, 1, &mapped, 1, nullptr, nullptr, 0) == 1 &&
        mapped != unit && (mapped < 0xD800 || mapped > 0xDFFF))
      found.push_back(mapped);
  }
  return found;
}

// Over every unit of the Basic Multilingual Plane and its other cases: a pair Windows takes for
// one has one key, and a pair with one key is one for Windows or for Unicode's simple folding.
TEST(WindowsFileNameKey, PairsWindowsTakesForOneHaveOneKey) {
  std::set<std::pair<unsigned, unsigned>> oneForWindowsSeen;
  for (unsigned value = 1; value <= 0xFFFF; ++value) {
    if (value >= 0xD800 && value <= 0xDFFF) continue;
    const auto unit = static_cast<wchar_t>(value);
    for (const wchar_t other : otherCases(unit)) {
      const bool oneForWindows = windowsTakesForOne(unit, other);
      if (oneForWindows) oneForWindowsSeen.emplace(value, static_cast<unsigned>(other));
      const bool oneFolded = simpleCaseFolded(utf8Of(unit)) == simpleCaseFolded(utf8Of(other));
      const bool oneKey = fileNameKey(utf8Of(unit)) == fileNameKey(utf8Of(other));
      const auto pair = [&] { return codePoint(value) + " and " + codePoint(static_cast<unsigned>(other)); };
      EXPECT_TRUE(!oneForWindows || oneKey) << pair();
      EXPECT_TRUE(!oneKey || oneForWindows || oneFolded) << pair();
    }
  }
  // The sweep met the pairs of every script it is about: A and a, É and é, Я and я, Σ and σ.
  for (const auto& pair : {std::pair<unsigned, unsigned>{0x41, 0x61}, {0xC9, 0xE9}, {0x42F, 0x44F}, {0x3A3, 0x3C3}})
    EXPECT_EQ(oneForWindowsSeen.count(pair), 1u) << codePoint(pair.first);
}

TEST(WindowsFileNameKey, NamesInTwoCasesOfAnyScriptHaveOneKey) {
  struct Case {
    const char* first;
    const char* second;
    bool oneKey;
  };
  const Case cases[] = {
      {"A.txt", "a.txt", true},
      {"É.txt", "é.txt", true},
      {"Я.txt", "я.txt", true},
      {"dataDir/ΟΔΟΣ", "dataDir/οδος", true},
      {"\u212A.bin", "k.bin", true},  // the Kelvin sign: folded on every system, whatever Windows' table says
      {"ß", "ss", false},
      {"É.txt", "E.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fileNameKey(c.first) == fileNameKey(c.second), c.oneKey) << c.first;
}

}  // namespace
}  // namespace tovrik::launcher
