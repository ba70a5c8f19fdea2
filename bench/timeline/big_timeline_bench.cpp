// Reading a big timeline: 10 years, 10,000 accounts and 1,000,000 distinct words, written
// straight into the file's tables (no counting, no save). Measured, best processor time of the
// repetitions:
// - what the insights window's "Over time" tab reads for `_total` (words, distinct and new words
//   by month, the vocabulary growth with its Heaps fit, the messages by hour; goal under 1 s);
// - `--timeline _total --by month` against a plain SQLite scan of the same rows (goal at most 2x).
// The words follow Zipf's law: word r (from 1) is used max(1, A / r) times, A from
// LEXOVAR_BIG_TIMELINE_A (default 350,000: about 5.5 million words written in all, 1,400 a day),
// each use on a random day and by a random account, the busy accounts more often.
// LEXOVAR_BIG_TIMELINE_WORDS and LEXOVAR_BIG_TIMELINE_ACCOUNTS make a smaller fixture;
// LEXOVAR_BIG_TIMELINE_KEEP=PATH keeps the file there (its plain rows beside it, PATH.plain) and
// uses them again in the next run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/best_time_reporter.h"
#include "bench/timeline/timeline_bench_support.h"
#include "plugin/common/texts.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/timeline_file.h"
#include "plugin/timeline/timeline_periods.h"

namespace lexovar {
namespace {

namespace fs = std::filesystem;

using bench::EnvironmentNumber;

const fs::path& Root() {
  static const fs::path root = bench::RunFolder("lexovar-big-timeline");
  return root;
}

constexpr int Days = 3653, FirstDay = 16071;  // 2014-01-01 to 2023-12-31
constexpr int64_t TotalId = 1;

// Statements of the fixture's writer; every step's error would only make a smaller fixture, so
// none is checked but the last.
class TWriter {
 public:
  explicit TWriter(sqlite3* database) : FDatabase(database) {}
  ~TWriter() {
    for (sqlite3_stmt* statement : FStatements) sqlite3_finalize(statement);
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(FDatabase, sql, -1, &statement, nullptr);
    FStatements.push_back(statement);
    return statement;
  }
  static void Run(sqlite3_stmt* statement) {
    sqlite3_step(statement);
    sqlite3_reset(statement);
  }
  static void BindUnits(sqlite3_stmt* statement, int index, std::u16string_view units) {
    sqlite3_bind_blob(statement, index, units.data(), static_cast<int>(units.size() * 2), SQLITE_TRANSIENT);
  }

 private:
  sqlite3* FDatabase;
  std::vector<sqlite3_stmt*> FStatements;
};

struct TBigTimeline {
  // The timeline, and a copy of its rows one a word and day in plain tables, which the peer scans.
  std::string Path, PlainPath;
  WordTable Total;
  uint64_t TotalRows = 0, AccountRows = 0, WordsWritten = 0;
};

// A word's uses as (account, day) pairs, summed by the rows they make.
struct TUse {
  int32_t Account, Day;
  auto operator<=>(const TUse&) const = default;
};

std::string PlainPathOf(const std::string& path) { return path + ".plain"; }

// The store of `_total` that agrees with a kept file: its words' dated sums.
TBigTimeline KeptTimeline(const std::string& path) {
  TBigTimeline kept;
  kept.Path = path;
  kept.PlainPath = PlainPathOf(path);
  sqlite3* database = nullptr;
  sqlite3_open_v2(kept.PlainPath.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* sums = nullptr;
  sqlite3_prepare_v2(database, "SELECT w.word, s.total FROM (SELECT word, sum(count) AS total FROM counts WHERE account = 1 GROUP BY word) s JOIN words w ON w.id = s.word",
                     -1, &sums, nullptr);
  while (sqlite3_step(sums) == SQLITE_ROW) {
    const std::u16string_view word(static_cast<const char16_t*>(sqlite3_column_blob(sums, 0)), static_cast<size_t>(sqlite3_column_bytes(sums, 0)) / 2);
    kept.Total.Set(word, sqlite3_column_int(sums, 1));
  }
  sqlite3_finalize(sums);
  sqlite3_close(database);
  return kept;
}

TBigTimeline& Big() {
  static TBigTimeline big = [] {
    const char* keep = std::getenv("LEXOVAR_BIG_TIMELINE_KEEP");
    if (keep != nullptr && fs::exists(keep) && fs::exists(PlainPathOf(keep))) return KeptTimeline(keep);
    TBigTimeline made;
    made.Path = keep != nullptr ? std::string(keep) : (Root() / "big.sqlite3").string();
    made.PlainPath = PlainPathOf(made.Path);
    fs::create_directories(Root());
    fs::remove(made.Path);
    sqlite3* database = nullptr;
    sqlite3_open(made.PlainPath.c_str(), &database);
    sqlite3_exec(database, bench::PlainRowTables, nullptr, nullptr, nullptr);
    sqlite3_exec(database, "PRAGMA cache_size = -262144; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr);
    const auto words = static_cast<int32_t>(EnvironmentNumber("LEXOVAR_BIG_TIMELINE_WORDS", 1000000));
    const auto accounts = static_cast<int32_t>(EnvironmentNumber("LEXOVAR_BIG_TIMELINE_ACCOUNTS", 10000));
    const double a = static_cast<double>(EnvironmentNumber("LEXOVAR_BIG_TIMELINE_A", 350000));
    {
      TWriter writer(database);
      sqlite3_stmt* account = writer.Prepare("INSERT INTO accounts(id, protocol, key) VALUES(?1, ?2, ?3)");
      sqlite3_bind_int(account, 1, TotalId);
      sqlite3_bind_int(account, 2, 0);
      TWriter::BindUnits(account, 3, TotalAccount);
      TWriter::Run(account);
      for (int32_t index = 0; index < accounts; ++index) {
        sqlite3_bind_int(account, 1, TotalId + 1 + index);
        sqlite3_bind_int(account, 2, 2);
        TWriter::BindUnits(account, 3, IntToText(100000 + index) + u" - Person " + IntToText(index));
        TWriter::Run(account);
      }
      sqlite3_stmt* word = writer.Prepare("INSERT INTO words(id, word) VALUES(?1, ?2)");
      sqlite3_stmt* count = writer.Prepare("INSERT INTO counts(account, word, day, count) VALUES(?1, ?2, ?3, ?4)");
      std::mt19937 random(27);
      std::uniform_real_distribution<double> uniform(0, 1);
      std::vector<TUse> uses;
      std::vector<std::pair<int32_t, int64_t>> totalDays;
      for (int32_t rank = 1; rank <= words; ++rank) {
        // Latin and Cyrillic words, as the stores hold them (first letter upper-case).
        const std::u16string text = (rank % 3 == 0 ? u"\u0421\u043b\u043e\u0432\u043e" : u"Word") + IntToText(rank);
        sqlite3_bind_int(word, 1, rank);
        TWriter::BindUnits(word, 2, text);
        TWriter::Run(word);
        uses.clear();
        const auto used = std::max<int64_t>(1, static_cast<int64_t>(a / rank));
        for (int64_t use = 0; use < used; ++use) {
          // The square of a uniform draw leans to the first accounts: a few people get most words.
          const double draw = uniform(random);
          uses.push_back({static_cast<int32_t>(draw * draw * accounts), static_cast<int32_t>(random() % Days)});
        }
        std::sort(uses.begin(), uses.end());
        totalDays.clear();
        for (size_t first = 0; first < uses.size();) {
          size_t last = first;
          while (last < uses.size() && uses[last] == uses[first]) ++last;
          sqlite3_bind_int(count, 1, TotalId + 1 + uses[first].Account);
          sqlite3_bind_int(count, 2, rank);
          sqlite3_bind_int(count, 3, FirstDay + uses[first].Day);
          sqlite3_bind_int64(count, 4, static_cast<int64_t>(last - first));
          TWriter::Run(count);
          ++made.AccountRows;
          totalDays.emplace_back(uses[first].Day, static_cast<int64_t>(last - first));
          first = last;
        }
        std::sort(totalDays.begin(), totalDays.end());
        for (size_t first = 0; first < totalDays.size();) {
          int64_t sum = 0;
          size_t last = first;
          for (; last < totalDays.size() && totalDays[last].first == totalDays[first].first; ++last) sum += totalDays[last].second;
          sqlite3_bind_int(count, 1, TotalId);
          sqlite3_bind_int(count, 2, rank);
          sqlite3_bind_int(count, 3, FirstDay + totalDays[first].first);
          sqlite3_bind_int64(count, 4, sum);
          TWriter::Run(count);
          ++made.TotalRows;
          first = last;
        }
        made.Total.Set(text, static_cast<int32_t>(used));
        made.WordsWritten += static_cast<uint64_t>(used);
      }
      // Messages by hour of the week: one message for every ten words, busier in the evenings.
      sqlite3_stmt* hour = writer.Prepare("INSERT INTO hours(account, hour, messages) VALUES(?1, ?2, ?3)");
      for (int index = 0; index < HoursInWeek; ++index) {
        sqlite3_bind_int(hour, 1, TotalId);
        sqlite3_bind_int(hour, 2, index);
        sqlite3_bind_int64(hour, 3, static_cast<int64_t>(made.WordsWritten / 10 * (1 + index % 24) / 300));
        TWriter::Run(hour);
      }
    }
    if (sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::fprintf(stderr, "%s\n", sqlite3_errmsg(database));
    sqlite3_close(database);
    // The timeline takes the plain rows into its own layout at open; the space they left is given
    // back, so that the size printed is the timeline's own.
    fs::copy_file(made.PlainPath, made.Path);
    { TTimelineFile takeIn(made.Path); }
    sqlite3_open(made.Path.c_str(), &database);
    sqlite3_exec(database, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(database);
    std::printf("Big timeline: %llu words written, %llu rows of _total, %llu rows of %d accounts\n",
                static_cast<unsigned long long>(made.WordsWritten), static_cast<unsigned long long>(made.TotalRows),
                static_cast<unsigned long long>(made.AccountRows), accounts);
    return made;
  }();
  return big;
}

TTimelineQuery TotalByMonth() { return {0, std::u16string(TotalAccount), std::nullopt, TPeriodKind::Month}; }

// What the "Over time" tab reads for `_total`: on its worker the timeline, the growth with its
// fit and the hours, then on the window's thread the comparison with the store.
void BM_OverTimeTab(benchmark::State& state) {
  TBigTimeline& big = Big();
  const TTimelineFile timeline(big.Path);
  for (auto _ : state) {
    TTimelineQuery query = TotalByMonth();
    query.WithGrowth = true;
    const std::shared_ptr<TTimelineReading> reading = ReadTimeline(&timeline, query);
    benchmark::DoNotOptimize(FitHeaps(GrowthOf(*reading)));
    benchmark::DoNotOptimize(timeline.MessagesByHour(0, TotalAccount));
    benchmark::DoNotOptimize(TableOfReading(*reading, &big.Total));
  }
}

void BM_BigTimelineByMonth(benchmark::State& state) {
  TBigTimeline& big = Big();
  const TTimelineFile timeline(big.Path);
  for (auto _ : state) benchmark::DoNotOptimize(TimelineLines(&timeline, &big.Total, TotalByMonth()));
}

// The peer: the same rows read with their words, in the same order, and summed.
void BM_BigPlainScan(benchmark::State& state) { bench::PlainScanOfRows(state, Big().PlainPath, TotalId); }

BENCHMARK(BM_OverTimeTab)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_BigTimelineByMonth)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_BigPlainScan)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace lexovar

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  lexovar::bench::BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double tab = reporter.Time("BM_OverTimeTab");
  if (tab > 0) std::printf("\"Over time\" of _total: %.2f s (goal < 1 s): %s\n", tab / 1000, tab < 1000 ? "met" : "MISSED");
  lexovar::bench::PrintRatio(reporter, "--timeline _total --by month", "BM_BigTimelineByMonth", "BM_BigPlainScan", 2);
  const std::string big = lexovar::Big().Path;
  if (std::filesystem::exists(big))
    std::printf("Big timeline: %.1f MB\n", static_cast<double>(std::filesystem::file_size(big)) / 1e6);
  std::filesystem::remove_all(lexovar::Root());
  benchmark::Shutdown();
  return 0;
}
