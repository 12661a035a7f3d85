#!/usr/bin/env bash
# Writes src/common/case_folding_table.h, the table of Unicode's simple case folding that
# common/case_folding.cpp looks names up in, from the Unicode Character Database's CaseFolding.txt
# (Debian: /usr/share/unicode/CaseFolding.txt in the unicode-data package).
#
#   tools/case_folding/make_table.sh [CaseFolding.txt]
#
# Simple folding is the mappings of status C and S: one code point to one. Status F (one to
# several, ß to "ss") and T (the Turkic dotted and dotless i) are left out, as file systems that
# fold case leave them out. The mappings are stored as runs: code points `step` apart (1, or 2 for
# the alternating capital and small letters of Latin Extended and Cyrillic) that all move by the
# same `delta`, which turns some 1,450 mappings into a few hundred runs.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_file=${1:-/usr/share/unicode/CaseFolding.txt}
[ -r "$source_file" ] || { echo "make_table.sh: cannot read $source_file (Debian: apt-get install unicode-data)" >&2; exit 1; }
version=$(sed -n '1s/^# *CaseFolding-\([0-9.]*\)\.txt.*/\1/p' "$source_file")
[ -n "$version" ] || { echo "make_table.sh: $source_file does not start with its CaseFolding version line" >&2; exit 1; }
out=src/common/case_folding_table.h

awk -v version="$version" '
function hex(text,    i, value) {
  value = 0
  text = toupper(text)
  for (i = 1; i <= length(text); ++i) value = value * 16 + index("0123456789ABCDEF", substr(text, i, 1)) - 1
  return value
}
function closeRun() {
  if (count == 0) return
  runs[++runCount] = sprintf("    {0x%05X, 0x%05X, %d, %d},", first, last, step == 0 ? 1 : step, delta)
}
BEGIN { FS = "; *" }
/^[0-9A-Fa-f]/ {
  if ($2 != "C" && $2 != "S") next
  code = hex($1)
  change = hex($3) - code
  ++mappings
  if (count > 0 && change == delta && code > last &&
      ((step == 0 && code - last <= 2) || (step != 0 && code - last == step))) {
    if (step == 0) step = code - last
    last = code
    next
  }
  closeRun()
  first = code; last = code; step = 0; delta = change; count = 1
}
END {
  closeRun()
  print "// Unicode " version " simple case folding (CaseFolding.txt, statuses C and S) as runs of code points."
  print "// Written by tools/case_folding/make_table.sh; run it again rather than editing this file."
  print "#pragma once"
  print ""
  print "#include <cstdint>"
  print ""
  print "namespace tovrik::launcher::case_folding {"
  print ""
  print "// The code points first, first + step, ... up to last each fold to themselves plus delta."
  print "struct FoldRun {"
  print "  char32_t first;"
  print "  char32_t last;"
  print "  std::uint8_t step;"
  print "  std::int32_t delta;"
  print "};"
  print ""
  printf "// %d mappings in %d runs, by first code point.\n", mappings, runCount
  print "inline constexpr FoldRun kFoldRuns[] = {"
  for (i = 1; i <= runCount; ++i) print runs[i]
  print "};"
  print ""
  print "}  // namespace tovrik::launcher::case_folding"
}' "$source_file" > "$out.part"
mv "$out.part" "$out"
echo "Wrote $out from $source_file (Unicode $version)."
