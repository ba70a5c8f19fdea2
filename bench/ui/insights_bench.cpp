// All the insights of an account of 1,000,000 distinct words beside a total of 5,000,000,
// against one bare pass over the same words (summing their counts), as a ratio in one run.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/best_time_reporter.h"
#include "plugin/insights/insights.h"

namespace lexovar {
namespace {

constexpr size_t TotalWords = 5000000;
constexpr size_t AccountEvery = 5;  // every fifth word of the total is also the account's
constexpr size_t WordLength = 6;

struct TBenchLists {
  std::unique_ptr<char16_t[]> Text;
  TWordCounts Account, Total;
};

// Fixed-width words in ascending order (the index written in base 26, capital first letter),
// with counts that fall with a pseudo-random rank, as a real vocabulary's do.
const TBenchLists& Lists() {
  static const TBenchLists lists = [] {
    TBenchLists made{std::make_unique<char16_t[]>(TotalWords * WordLength), {}, {}};
    made.Total.reserve(TotalWords);
    made.Account.reserve(TotalWords / AccountEvery);
    uint64_t state = 12345;
    auto next = [&state] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<uint32_t>(state >> 33);
    };
    for (size_t i = 0; i < TotalWords; ++i) {
      char16_t* word = made.Text.get() + i * WordLength;
      size_t rest = i;
      for (size_t unit = WordLength; unit-- > 0; rest /= 26) word[unit] = static_cast<char16_t>(u'a' + rest % 26);
      word[0] = static_cast<char16_t>(word[0] - u'a' + u'A');
      const std::u16string_view view(word, WordLength);
      const uint32_t rank = 1 + next() % 3000;
      const int32_t count = static_cast<int32_t>(1000000 / (uint64_t{rank} * rank) + 1);
      if (i % AccountEvery == 0) {
        const int32_t own = 1 + count / 2;
        made.Account.emplace_back(view, own);
        made.Total.emplace_back(view, own + count);
      } else {
        made.Total.emplace_back(view, count);
      }
    }
    return made;
  }();
  return lists;
}

int64_t BarePass(const TWordCounts& words) {
  int64_t sum = 0;
  for (const auto& [word, count] : words) sum += count + static_cast<int64_t>(word.size());
  return sum;
}

void BM_BarePass(benchmark::State& state) {
  const TBenchLists& lists = Lists();
  for (auto _ : state) benchmark::DoNotOptimize(BarePass(lists.Account) + BarePass(lists.Total));
}

void BM_AllInsights(benchmark::State& state) {
  const TBenchLists& lists = Lists();
  for (auto _ : state) {
    const TInsights insights = InsightsOf(lists.Account, lists.Total);
    benchmark::DoNotOptimize(insights.KeyWords.data());
  }
}

BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_AllInsights)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace
}  // namespace lexovar

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  lexovar::Lists();
  lexovar::bench::BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double bare = reporter.Time("BM_BarePass");
  if (bare > 0) {
    const double ratio = reporter.Time("BM_AllInsights") / bare;
    std::printf("All insights / one bare pass = %.2f passes (goal <= 5): %s\n", ratio, ratio <= 5 ? "met" : "MISSED");
  }
  benchmark::Shutdown();
  return 0;
}
