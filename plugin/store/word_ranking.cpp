// The most used words of one word table, in the order every listing of them shares.
#include "plugin/store/word_ranking.h"

#include <algorithm>

namespace lexovar {

std::vector<RankedWord> MostUsedWords(const WordTable& words, size_t limit) {
  std::vector<RankedWord> ranked = words.InOrder();
  const auto moreUsed = [](const RankedWord& a, const RankedWord& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  const size_t kept = std::min(limit, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end(), moreUsed);
  ranked.resize(kept);
  return ranked;
}

}  // namespace lexovar
