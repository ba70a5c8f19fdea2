// The host's --top 10 on a profile of 10,000 accounts of 100 words (1,000,000 counts in all)
// against reading the same stores in this process (LoadStores), in wall time with the files in
// the page cache, and in processor time (which other work on a shared machine does not disturb).
// A command that only reads must cost little more than the reading: it writes nothing back.
// LEXOVAR_TOP_BENCH_ACCOUNTS sets the number of accounts. Prints top_vs_load (goal <= 2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/support/bench_measures.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "tests/engine/engine_corpus.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

int64_t AccountCount() {
  const char* count = std::getenv("LEXOVAR_TOP_BENCH_ACCOUNTS");
  return count != nullptr ? std::max(1LL, std::atoll(count)) : 10'000;
}

constexpr int WordsPerAccount = 100;

std::u16string VocabularyWord(uint32_t number) {
  std::u16string word = u"W";
  for (; number != 0; number /= 26) word.push_back(static_cast<char16_t>(u'a' + number % 26));
  return word;
}

// A profile with the built plug-in and its stores: every account and the total of them all.
struct TTopFixture {
  test::TemporaryFolder Root;
  std::string Profile = Root.Path() + "profile/";
  std::string PluginFolder = test::MakeProfile(Profile, nullptr);

  TTopFixture() {
    for (const char* file : {"LexovarII.so", "ysv.so", "Translations.ini", "main.ico"}) {
      test::WriteBytes(PluginFolder + file, test::ReadBytes(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + file));
    }
    std::mt19937 random(5);
    ReleaseStores();
    WordTable& total = EnsureAccount(0, u"_total");
    for (int64_t account = 0; account < AccountCount(); ++account) {
      const std::string digits = std::to_string(100000 + account);
      WordTable& words = EnsureAccount(2, std::u16string(digits.begin(), digits.end()) + u" - Contact");
      while (words.Size() < WordsPerAccount) {
        const std::u16string word = VocabularyWord(random() % 50'000);
        const auto count = static_cast<int32_t>(1 + random() % 50);
        if (words.Find(word) != nullptr) continue;
        words.Set(word, count);
        const int32_t* sum = total.Find(word);
        total.Set(word, (sum != nullptr ? *sum : 0) + count);
      }
    }
    SaveStores(PluginFolder);
    ReleaseStores();
  }
};

double WallSeconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TopOfLargeStore(benchmark::State& state) {
  const TTopFixture fixture;
  const std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + LEXOVAR_HOST_PATH + "' --profile '" +
                              fixture.Profile + "' --top 10";
  double top = 0, load = 0, topProcessor = 0, loadProcessor = 0;
  for (auto _ : state) {
    double processor = 0;
    const double topSeconds = WallSeconds([&] { processor = bench::CommandSeconds(command); });
    topProcessor = topProcessor == 0 ? processor : std::min(topProcessor, processor);
    const double loadSeconds = WallSeconds([&] { processor = bench::Seconds([&] { LoadStores(fixture.PluginFolder); }); });
    loadProcessor = loadProcessor == 0 ? processor : std::min(loadProcessor, processor);
    ReleaseStores();
    top = top == 0 ? topSeconds : std::min(top, topSeconds);
    load = load == 0 ? loadSeconds : std::min(load, loadSeconds);
  }
  state.counters["top_s"] = top;
  state.counters["load_s"] = load;
  state.counters["top_vs_load"] = top / load;
  state.counters["cpu_top_vs_load"] = topProcessor / loadProcessor;
  std::printf("host --top 10 on %lld accounts vs loading the same stores: %.2f times its time (goal <= 2)\n",
              static_cast<long long>(AccountCount()), top / load);
}

BENCHMARK(BM_TopOfLargeStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace lexovar

BENCHMARK_MAIN();
