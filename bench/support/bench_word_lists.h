// An account's words and a total's, as large as asked: fixed-width words in ascending order (the
// index written in base 26, capital first letter), with counts that fall with a pseudo-random rank
// as a real vocabulary's do; every `accountEvery`th word of the total is also the account's.
#pragma once

#include <cstddef>
#include <memory>

#include "plugin/insights/insights.h"

namespace lexovar::bench {

struct TBenchLists {
  std::unique_ptr<char16_t[]> Text;
  TWordCounts Account, Total;
};

TBenchLists MakeBenchLists(size_t totalWords, size_t accountEvery);
// The lists made on the first call and kept for the process; later calls' sizes are not read.
const TBenchLists& SharedBenchLists(size_t totalWords, size_t accountEvery);

// One pass that touches every word and count: the peer of the ratios.
int64_t BarePass(const TWordCounts& words);

}  // namespace lexovar::bench
