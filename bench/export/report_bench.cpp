// The report over 10,000 accounts, written to its file, against reading the same stores from disk,
// in one run. The counter "report_vs_load" is the report's time over the load's (the goal: at most
// 3), from processor time so that other work on a shared machine does not disturb it;
// "report_mb" is the report's size (the goal: under 20). "goals_met" is 1 when both hold.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench/support/bench_measures.h"
#include "plugin/common/texts.h"
#include "plugin/export/html_report.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"

namespace lexovar {
namespace {

constexpr int Accounts = 10000;
// Most accounts are short chats; every hundredth is a long one.
constexpr int WordsPerChat = 60;
constexpr int WordsPerLongChat = 3000;

// LEXOVAR_REPORT_BENCH_ACCOUNTS sets another number of accounts (the smoke run under ctest).
int AccountCount() {
  const char* text = std::getenv("LEXOVAR_REPORT_BENCH_ACCOUNTS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : Accounts;
}

std::u16string RandomWord(std::mt19937& random) {
  static const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043A";
  std::u16string word(1, static_cast<char16_t>(u'A' + random() % 26));
  const size_t length = 2 + random() % 8;
  for (size_t i = 0; i < length; ++i) word.push_back(letters[random() % letters.size()]);
  return word;
}

// The stores saved once into a fresh plug-in folder; the total holds the sum of the accounts.
class StoreFixture {
 public:
  StoreFixture() {
    FFolder = (std::filesystem::temp_directory_path() / ("lexovar-report-bench-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(FFolder);
    std::mt19937 random(11);
    ReleaseStores();
    WordTable& total = EnsureAccount(0, TotalAccount);
    for (int account = 0; account < AccountCount(); ++account) {
      const uint8_t protocol = static_cast<uint8_t>(1 + account % 6);
      WordTable& words = EnsureAccount(protocol, u"1000" + IntToText(account) + u" - Contact " + IntToText(account));
      const size_t size = account % 100 == 0 ? WordsPerLongChat : WordsPerChat;
      while (words.Size() < size) {
        const std::u16string word = RandomWord(random);
        const int32_t count = 1 + static_cast<int32_t>(random() % 50);
        if (words.Find(word) != nullptr) continue;
        words.Set(word, count);
        const int32_t* had = total.Find(word);
        total.Set(word, (had != nullptr ? *had : 0) + count);
      }
    }
    SaveStores(FFolder);
  }
  ~StoreFixture() {
    ReleaseStores();
    std::filesystem::remove_all(FFolder);
  }
  const std::string& Folder() const { return FFolder; }

 private:
  std::string FFolder;
};

void ReportBench(benchmark::State& state) {
  static StoreFixture fixture;
  const ReportOptions options{50, [](std::u16string_view id) { return std::u16string(id); }, u"now"};
  double load = 0;
  double report = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    ReleaseStores();
    load += bench::Seconds([&] { LoadStores(fixture.Folder()); });
    report += bench::Seconds([&] { WriteReport(fixture.Folder() + "report.html", ProtocolStores(), options); });
    bytes = std::filesystem::file_size(fixture.Folder() + "report.html");
  }
  const double ratio = report / load;
  const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["report_vs_load"] = ratio;
  state.counters["report_mb"] = megabytes;
  state.counters["goals_met"] = ratio <= 3.0 && megabytes < 20.0 ? 1 : 0;
}

BENCHMARK(ReportBench)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lexovar

BENCHMARK_MAIN();
