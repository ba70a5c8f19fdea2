// All the insights of an account of 1,000,000 distinct words beside a total of 5,000,000,
// against one bare pass over the same words (summing their counts), as a ratio in one run.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/bench_word_lists.h"
#include "bench/support/best_time_reporter.h"
#include "plugin/insights/insights.h"

namespace lexovar {
namespace {

constexpr size_t TotalWords = 5000000;
constexpr size_t AccountEvery = 5;  // every fifth word of the total is also the account's

const bench::TBenchLists& Lists() {
  static const bench::TBenchLists lists = bench::MakeBenchLists(TotalWords, AccountEvery);
  return lists;
}

using bench::BarePass;

void BM_BarePass(benchmark::State& state) {
  const bench::TBenchLists& lists = Lists();
  for (auto _ : state) benchmark::DoNotOptimize(BarePass(lists.Account) + BarePass(lists.Total));
}

void BM_AllInsights(benchmark::State& state) {
  const bench::TBenchLists& lists = Lists();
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
