// All the insights of an account of 1,000,000 distinct words beside a total of 5,000,000,
// against one bare pass over the same words (summing their counts), as a ratio in one run.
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

const bench::TBenchLists& Lists() { return bench::SharedBenchLists(TotalWords, AccountEvery); }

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
  lexovar::bench::PrintRatio(reporter, "All insights", "BM_AllInsights", "BM_BarePass", 5);
  benchmark::Shutdown();
  return 0;
}
