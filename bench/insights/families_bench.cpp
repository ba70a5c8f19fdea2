// Word families against bare passes over the same words, as ratios in one run: grouping an
// account of 1,000,000 distinct words into families (goal at most 3 bare passes over them), and
// all the insights of that account beside a total of 5,000,000 with families on (goal at most 8
// bare passes over both lists) and without. LEXOVAR_FAMILIES_BENCH_WORDS sets the total's size.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/bench_word_lists.h"
#include "bench/support/best_time_reporter.h"
#include "plugin/insights/grouped_insights.h"

namespace lexovar {
namespace {

constexpr size_t AccountEvery = 5;
constexpr TWordGrouping Families{.Forms = true, .Case = true};

size_t TotalWords() {
  const char* words = std::getenv("LEXOVAR_FAMILIES_BENCH_WORDS");
  return words != nullptr ? std::strtoul(words, nullptr, 10) : 5000000;
}

const bench::TBenchLists& Lists() {
  static const bench::TBenchLists lists = bench::MakeBenchLists(TotalWords(), AccountEvery);
  return lists;
}

void BM_BarePassAccount(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bench::BarePass(Lists().Account));
}

void BM_GroupAccountIntoFamilies(benchmark::State& state) {
  for (auto _ : state) {
    const TWordFamilies families = GroupWords(Lists().Account, Families);
    benchmark::DoNotOptimize(families.Words.data());
  }
}

void BM_BarePassBoth(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bench::BarePass(Lists().Account) + bench::BarePass(Lists().Total));
}

void BM_InsightsWithoutFamilies(benchmark::State& state) {
  for (auto _ : state) {
    const auto shown = ShownInsightsOf(Lists().Account, &Lists().Total, {});
    benchmark::DoNotOptimize(shown->Insights.KeyWords.data());
  }
}

void BM_InsightsWithFamilies(benchmark::State& state) {
  for (auto _ : state) {
    const auto shown = ShownInsightsOf(Lists().Account, &Lists().Total, {.Grouping = Families});
    benchmark::DoNotOptimize(shown->Insights.KeyWords.data());
  }
}

BENCHMARK(BM_BarePassAccount)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_GroupAccountIntoFamilies)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BarePassBoth)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_InsightsWithoutFamilies)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_InsightsWithFamilies)->Unit(benchmark::kMillisecond)->Repetitions(3);

void PrintRatio(const bench::BestTimeReporter& reporter, const char* what, const char* measured, const char* peer,
                double goal) {
  const double bare = reporter.Time(peer);
  if (bare <= 0) return;
  const double ratio = reporter.Time(measured) / bare;
  if (goal > 0)
    std::printf("%s = %.2f bare passes (goal <= %.0f): %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
  else
    std::printf("%s = %.2f bare passes\n", what, ratio);
}

}  // namespace
}  // namespace lexovar

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  lexovar::Lists();
  lexovar::bench::BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  lexovar::PrintRatio(reporter, "Grouping the account into families", "BM_GroupAccountIntoFamilies", "BM_BarePassAccount", 3);
  lexovar::PrintRatio(reporter, "Insights with families", "BM_InsightsWithFamilies", "BM_BarePassBoth", 8);
  lexovar::PrintRatio(reporter, "Insights without families", "BM_InsightsWithoutFamilies", "BM_BarePassBoth", 0);
  benchmark::Shutdown();
  return 0;
}
