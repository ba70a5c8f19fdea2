// Word families against bare passes over the same words, as ratios in one run: grouping an
// account of 1,000,000 distinct words into families (goal at most 3 bare passes over them), and
// all the insights of that account beside a total of 5,000,000 with families on (goal at most 8
// bare passes over both lists; bench/ui/insights_bench measures them without families). Both
// group words whose keys the process has booked before, as a window does when it groups again:
// the same list, and the list and a changed one in turn (each word still checked against the
// book; a pass that also reads each word's text is measured as the floor of that check), and the
// same list again under its table's unchanged stamp (its families taken again). The first
// grouping, with every word stemmed and booked, is measured beside them. The insights
// take the total's families grouped for the result held before, as a window does when it shows
// another account or hides the common words; those of a total changed since are measured beside.
// LEXOVAR_FAMILIES_BENCH_WORDS sets the total's size.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/bench_word_lists.h"
#include "bench/support/best_time_reporter.h"
#include "plugin/insights/family_key_book.h"
#include "plugin/insights/grouped_insights.h"
#include "plugin/store/word_store.h"

namespace lexovar {
namespace {

constexpr size_t AccountEvery = 5;
constexpr TWordGrouping Families{.Forms = true, .Case = true};

size_t TotalWords() {
  const char* words = std::getenv("LEXOVAR_FAMILIES_BENCH_WORDS");
  return words != nullptr ? std::strtoul(words, nullptr, 10) : 5000000;
}

const bench::TBenchLists& Lists() { return bench::SharedBenchLists(TotalWords(), AccountEvery); }

void BM_BarePassAccount(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bench::BarePass(Lists().Account));
}

// A bare pass that also reads each word's text, as any grouping that checks a word against the
// words booked must: the floor of such a grouping.
void BM_TextPassAccount(benchmark::State& state) {
  for (auto _ : state) {
    int64_t sum = 0;
    for (const auto& [word, count] : Lists().Account) sum += count + word.front() + word.back();
    benchmark::DoNotOptimize(sum);
  }
}

void BM_GroupAccountIntoFamilies(benchmark::State& state) {
  for (auto _ : state) {
    const TWordFamilies families = GroupWords(Lists().Account, Families);
    benchmark::DoNotOptimize(families.Words.data());
  }
}

// A stamp no other list has, as the store gives its tables' stamps.
uint64_t NewStamp() {
  static std::vector<std::unique_ptr<WordTable>> tables;
  tables.push_back(std::make_unique<WordTable>());
  return tables.back()->Stamp();
}

// The same account shown again with its table unchanged, the result before held, as a window
// that keeps its copy of the words does: the families grouped for that list are taken again.
void BM_GroupAccountAgainUnderItsStamp(benchmark::State& state) {
  static const uint64_t stamp = NewStamp();
  static TShownWords shown;
  for (auto _ : state) {
    shown = ShownWordsOf(Lists().Account, {.Grouping = Families, .AccountStamp = stamp});
    benchmark::DoNotOptimize(shown.Families.get());
  }
}

// The account as it is after some use: every 97th word counted more, every 1,000th gone. Grouped
// in turn with the account itself, so that each list grouped is not the one grouped before.
const TWordCounts& ChangedAccount() {
  static const TWordCounts changed = [] {
    TWordCounts words;
    const TWordCounts& account = Lists().Account;
    for (size_t i = 0; i < account.size(); ++i) {
      if (i % 1000 == 999) continue;
      words.emplace_back(account[i].first, account[i].second + (i % 97 == 0 ? 3 : 0));
    }
    return words;
  }();
  return changed;
}

void BM_GroupChangedAccountIntoFamilies(benchmark::State& state) {
  bool changed = false;
  for (auto _ : state) {
    const TWordFamilies families = GroupWords(changed ? ChangedAccount() : Lists().Account, Families);
    benchmark::DoNotOptimize(families.Words.data());
    changed = !changed;
  }
}

void BM_GroupAccountFirstTime(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ForgetBookedKeys();
    state.ResumeTiming();
    const TWordFamilies families = GroupWords(Lists().Account, Families);
    benchmark::DoNotOptimize(families.Words.data());
  }
}

void BM_BarePassBoth(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bench::BarePass(Lists().Account) + bench::BarePass(Lists().Total));
}

// The total's stamp: the total does not change here.
uint64_t TotalStamp() {
  static const uint64_t stamp = NewStamp();
  return stamp;
}

// Each result is held while the next is computed (over the repetitions too), as a window holds
// what it shows.
void InsightsWithFamilies(benchmark::State& state, uint64_t totalStamp) {
  static std::unique_ptr<TShownInsights> shown;
  for (auto _ : state) {
    shown = ShownInsightsOf(Lists().Account, &Lists().Total, {.Grouping = Families, .TotalStamp = totalStamp});
    benchmark::DoNotOptimize(shown->Insights.KeyWords.data());
  }
}

void BM_InsightsWithFamilies(benchmark::State& state) { InsightsWithFamilies(state, TotalStamp()); }
void BM_InsightsWithFamiliesTotalChanged(benchmark::State& state) { InsightsWithFamilies(state, 0); }

BENCHMARK(BM_BarePassAccount)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_TextPassAccount)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_GroupAccountIntoFamilies)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_GroupAccountAgainUnderItsStamp)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_GroupChangedAccountIntoFamilies)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_GroupAccountFirstTime)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BarePassBoth)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_InsightsWithFamilies)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_InsightsWithFamiliesTotalChanged)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace
}  // namespace lexovar

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  lexovar::Lists();
  lexovar::ChangedAccount();
  lexovar::bench::BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  lexovar::bench::PrintRatio(reporter, "Grouping the account into families", "BM_GroupAccountIntoFamilies", "BM_BarePassAccount", 3);
  lexovar::bench::PrintRatio(reporter, "Grouping the account and a changed one in turn", "BM_GroupChangedAccountIntoFamilies",
                             "BM_BarePassAccount", 3);
  lexovar::bench::PrintRatio(reporter, "Grouping the same account again under its stamp", "BM_GroupAccountAgainUnderItsStamp",
                             "BM_BarePassAccount", 3);
  lexovar::bench::PrintRatio(reporter, "Reading each word's text too", "BM_TextPassAccount", "BM_BarePassAccount", 0);
  lexovar::bench::PrintRatio(reporter, "Grouping the account the first time", "BM_GroupAccountFirstTime", "BM_BarePassAccount", 0);
  lexovar::bench::PrintRatio(reporter, "Insights with families", "BM_InsightsWithFamilies", "BM_BarePassBoth", 8);
  lexovar::bench::PrintRatio(reporter, "Insights with families, the total changed", "BM_InsightsWithFamiliesTotalChanged",
                             "BM_BarePassBoth", 0);
  benchmark::Shutdown();
  return 0;
}
