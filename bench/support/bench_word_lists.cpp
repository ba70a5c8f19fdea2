// An account's words and a total's, as large as asked.
#include "bench/support/bench_word_lists.h"

namespace lexovar::bench {

namespace {

// Every word is six UTF-16 units, stored back to back in one buffer that the views in Account and
// Total point into, so the lists hold only while Text lives.
constexpr size_t WordLength = 6;

}  // namespace

TBenchLists MakeBenchLists(size_t totalWords, size_t accountEvery) {
  TBenchLists made{std::make_unique<char16_t[]>(totalWords * WordLength), {}, {}};
  made.Total.reserve(totalWords);
  made.Account.reserve(totalWords / accountEvery + 1);
  uint64_t state = 12345;
  // A 64-bit linear congruential step with a fixed seed, so each run makes the same lists; the
  // shift keeps the top 31 bits.
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  };
  for (size_t i = 0; i < totalWords; ++i) {
    char16_t* word = made.Text.get() + i * WordLength;
    size_t rest = i;
    // Writes i in base 26 from the last unit back: i = 27 gives "aaaabb", then "Aaaabb" once the
    // first letter is raised.
    for (size_t unit = WordLength; unit-- > 0; rest /= 26) word[unit] = static_cast<char16_t>(u'a' + rest % 26);
    word[0] = static_cast<char16_t>(word[0] - u'a' + u'A');
    const std::u16string_view view(word, WordLength);
    const uint32_t rank = 1 + next() % 3000;
    // Rank 1 gives 1,000,001, rank 10 gives 10,001, and ranks of 1,000 or more give 1 or 2.
    const int32_t count = static_cast<int32_t>(1000000 / (uint64_t{rank} * rank) + 1);
    if (i % accountEvery == 0) {
      // The account keeps about half its word's count, and the total adds that to the full count,
      // so a word's total always exceeds the account's.
      const int32_t own = 1 + count / 2;
      made.Account.emplace_back(view, own);
      made.Total.emplace_back(view, own + count);
    } else {
      made.Total.emplace_back(view, count);
    }
  }
  return made;
}

const TBenchLists& SharedBenchLists(size_t totalWords, size_t accountEvery) {
  static const TBenchLists lists = MakeBenchLists(totalWords, accountEvery);
  return lists;
}

int64_t BarePass(const TWordCounts& words) {
  int64_t sum = 0;
  // Adding the size reads each view as well as each count, so the pass touches what a grouping
  // must at least touch.
  for (const auto& [word, count] : words) sum += count + static_cast<int64_t>(word.size());
  return sum;
}

}  // namespace lexovar::bench
