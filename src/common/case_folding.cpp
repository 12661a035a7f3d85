/*
 * Folds a code point by a binary search over a table of runs of code points, and folds UTF-8 text
 * by applying that to each code point it decodes.
 */
#include "common/case_folding.h"

#include <algorithm>
#include <iterator>

#include "common/case_folding_table.h"
#include "common/utf.h"

namespace tovrik::launcher {

char32_t simpleCaseFolded(char32_t point) {
  using case_folding::FoldRun;
  using case_folding::kFoldRuns;
  // The last run that starts at or before the point; runs never overlap.
  const auto after = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), point,
                                      [](char32_t value, const FoldRun& run) { return value < run.first; });
  if (after == std::begin(kFoldRuns)) return point;
  const FoldRun& run = *std::prev(after);
  // A point past the run's end, or off its step, has no folding: in a run from 10 to 20 with step
  // 2, 13 leaves remainder 1 and stays 13.
  if (point > run.last || (point - run.first) % run.step != 0) return point;
  // The sum is taken in 64 bits because the run's delta may be negative.
  return static_cast<char32_t>(static_cast<std::int64_t>(point) + run.delta);
}

std::string simpleCaseFolded(std::string_view utf8) {
  return mapCodePoints(utf8, [](char32_t point) { return simpleCaseFolded(point); });
}

}  // namespace tovrik::launcher
