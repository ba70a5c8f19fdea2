// The timeline's cost, as ratios in one run:
// - an import of text histories (every message dated) and its save, with the timeline open
//   against without it (goal: at least 0.85 of the speed without);
// - `--timeline _total --by month` over a filled timeline against a plain SQLite scan of the
//   same rows (goal: at most 2 times the scan).
// LEXOVAR_TIMELINE_BENCH_MB sets the size of the text histories (default 50),
// LEXOVAR_TIMELINE_BENCH_ROWS the rows of `_total` in the filled timeline (default 2,000,000:
// 3 years of days, words drawn from 200,000). Times are processor times, best of the repetitions.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench/support/best_time_reporter.h"
#include "bench/timeline/timeline_bench_support.h"
#include "bench/support/silent_import_view.h"
#include "plugin/common/texts.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/word_counting.h"
#include "plugin/import/import_run.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/timeline_file.h"
#include "plugin/timeline/timeline_periods.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar {
namespace {

namespace fs = std::filesystem;

using bench::EnvironmentNumber;

// A folder of this run, removed at the end.
const fs::path& Root() {
  static const fs::path root = bench::RunFolder("lexovar-timeline-bench");
  return root;
}

const fs::path& TextHistories() {
  static const fs::path folder = [] {
    const fs::path path = Root() / "text";
    // About 4,000 messages make 1 MB of demo text history.
    WriteDemoTextFolder(path.string(), {EnvironmentNumber("LEXOVAR_TIMELINE_BENCH_MB", 50) * 4000, 11, 0});
    return path;
  }();
  return folder;
}

template <bool WithTimeline>
void BM_ImportAndSave(benchmark::State& state) {
  const TSettings settings = TSettings::Defaults();
  TTextCleaner cleaner(LEXOVAR_PLUGIN_BUILD_DIR);
  bench::TSilentView view;
  const fs::path texts = TextHistories();
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string profile = (Root() / ((WithTimeline ? "with-" : "without-") + std::to_string(run++))).string() + "/";
    fs::create_directories(profile);
    ReleaseStores();
    if (WithTimeline) OpenTimeline(profile);
    else CloseTimeline();
    state.ResumeTiming();
    TImportRun import([](std::u16string_view id) { return std::u16string(id) + u" %d %d"; },
                      {[&](std::u16string& text) { cleaner.CleanText(text, settings, nullptr); },
                       [&](std::u16string_view token) { return IsIgnoredWord(token, settings); }},
                      view, TextHistoriesSource, profile);
    import.SetDirectory(texts.string());
    import.SetCountAgain(true);
    import.Run();
    SaveStores(profile);
    state.PauseTiming();
    CloseTimeline();
    fs::remove_all(profile);
    state.ResumeTiming();
  }
  ReleaseStores();
}

// A timeline whose `_total` holds the rows, and the store table of `_total` that agrees with it.
// The rows are made with plain inserts into a table of a row per word and day (the layout of
// earlier timeline files, which the timeline takes into its own when it opens the file); a copy
// of that plain table is what the peer scans.
struct TFilledTimeline {
  std::string Path;
  std::string PlainPath;
  WordTable Total;
};

TFilledTimeline& Filled() {
  static TFilledTimeline filled = [] {
    TFilledTimeline made;
    made.Path = (Root() / "filled.sqlite3").string();
    made.PlainPath = (Root() / "plain.sqlite3").string();
    fs::create_directories(Root());
    sqlite3* database = nullptr;
    sqlite3_open(made.Path.c_str(), &database);
    sqlite3_exec(database, bench::PlainRowTables, nullptr, nullptr, nullptr);
    sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* account = nullptr;
    sqlite3_prepare_v2(database, "INSERT INTO accounts(id, protocol, key) VALUES(1, 0, ?1)", -1, &account, nullptr);
    sqlite3_bind_blob(account, 1, TotalAccount.data(), static_cast<int>(TotalAccount.size() * 2), SQLITE_STATIC);
    sqlite3_step(account);
    sqlite3_finalize(account);
    constexpr int Words = 200000, Days = 3 * 365, FirstDay = 19000;
    sqlite3_stmt* word = nullptr;
    sqlite3_prepare_v2(database, "INSERT INTO words(id, word) VALUES(?1, ?2)", -1, &word, nullptr);
    std::vector<std::u16string> texts;
    for (int index = 0; index < Words; ++index) {
      texts.push_back(u"Word" + IntToText(index));
      sqlite3_bind_int(word, 1, index + 1);
      sqlite3_bind_blob(word, 2, texts.back().data(), static_cast<int>(texts.back().size() * 2), SQLITE_STATIC);
      sqlite3_step(word);
      sqlite3_reset(word);
    }
    sqlite3_finalize(word);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(database, "INSERT OR IGNORE INTO counts(account, word, day, count) VALUES(1, ?1, ?2, ?3)", -1, &count, nullptr);
    std::mt19937 random(27);
    const uint64_t rows = EnvironmentNumber("LEXOVAR_TIMELINE_BENCH_ROWS", 2000000);
    std::vector<int64_t> sums(Words);
    for (uint64_t row = 0; row < rows; ++row) {
      // Few words are used often: the square of a uniform draw leans to the first ones.
      const double draw = std::uniform_real_distribution<double>(0, 1)(random);
      const int index = static_cast<int>(draw * draw * Words);
      const int amount = 1 + static_cast<int>(random() % 5);
      sqlite3_bind_int(count, 1, index + 1);
      sqlite3_bind_int(count, 2, FirstDay + static_cast<int>(random() % Days));
      sqlite3_bind_int(count, 3, amount);
      sqlite3_step(count);
      if (sqlite3_changes(database) > 0) sums[index] += amount;
      sqlite3_reset(count);
    }
    sqlite3_finalize(count);
    sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(database);
    fs::copy_file(made.Path, made.PlainPath);
    { TTimelineFile takeIn(made.Path); }
    // The space the plain table left is given back, so that the size printed is the timeline's own.
    sqlite3_open(made.Path.c_str(), &database);
    sqlite3_exec(database, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(database);
    for (int index = 0; index < Words; ++index)
      if (sums[index] > 0) made.Total.Set(texts[index], static_cast<int32_t>(sums[index]));
    return made;
  }();
  return filled;
}

void BM_TimelineByMonth(benchmark::State& state) {
  TFilledTimeline& filled = Filled();
  const TTimelineFile timeline(filled.Path);
  for (auto _ : state)
    benchmark::DoNotOptimize(TimelineLines(&timeline, &filled.Total, {0, std::u16string(TotalAccount), std::nullopt, TPeriodKind::Month}));
}

// The peer: the same rows, one a word and day in a plain table, read with their words, in the
// same order, and summed.
void BM_PlainScan(benchmark::State& state) { bench::PlainScanOfRows(state, Filled().PlainPath, 1); }

BENCHMARK(BM_ImportAndSave<true>)->Name("BM_ImportWithTimeline")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ImportAndSave<false>)->Name("BM_ImportWithoutTimeline")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_TimelineByMonth)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace lexovar

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  lexovar::bench::BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double with = reporter.Time("BM_ImportWithTimeline"), without = reporter.Time("BM_ImportWithoutTimeline");
  if (with > 0 && without > 0)
    std::printf("Import and save with the timeline: %.2fx the speed without it (goal >= 0.85x)\n", without / with);
  lexovar::bench::PrintRatio(reporter, "--timeline _total --by month", "BM_TimelineByMonth", "BM_PlainScan", 2);
  const std::string filled = lexovar::Root().string() + "/filled.sqlite3";
  if (std::filesystem::exists(filled))
    std::printf("Filled timeline: %.1f MB\n", static_cast<double>(std::filesystem::file_size(filled)) / 1e6);
  std::filesystem::remove_all(lexovar::Root());
  benchmark::Shutdown();
  return 0;
}
