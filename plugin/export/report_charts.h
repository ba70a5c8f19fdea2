// The report's two charts as inline SVG, drawn from numbers alone (no script, no font file):
// the most used words as horizontal bars, and count against rank on logarithmic axes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "plugin/store/word_ranking.h"

namespace lexovar {

// One bar per word, longest first, with the word on its left and the count on its right.
std::string TopWordsChart(std::span<const RankedWord> top, std::u16string_view caption);

struct RankFrequencyTexts {
  std::u16string_view Caption, RankAxis, CountAxis;
};
// Counts most used first; ranks and counts on powers of ten. Counts below 1 are left out.
std::string RankFrequencyChart(std::span<const int32_t> counts, const RankFrequencyTexts& texts);

}  // namespace lexovar
