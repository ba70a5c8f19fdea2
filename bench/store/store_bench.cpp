// SaveStores and LoadStores for 100 accounts of 10,000 words and for 10,000 accounts of 100
// words, each measured against its plain peer in the same run: writing (reading) the same bytes
// with one write (read) per file. LEXOVAR_STORE_BENCH_SCALE divides the number of accounts (for
// a quick smoke run). The
// counter "speed_vs_plain" is the peer's time over the store's: 1 is as fast as the plain peer.
// "cpu_speed_vs_plain" is the same from processor time, which other work on a shared machine
// does not disturb. The save replaces each file durably (temporary file, flush to disk, rename);
// "speed_vs_plain_durable" compares it with a peer that also flushes each file to disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_measures.h"
#include "plugin/store/protocols.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"

namespace lexovar {
namespace {


// Wall and processor seconds spent by a piece of work.
struct Spent {
  double Wall = 0;
  double Processor = 0;
  Spent& operator+=(const Spent& other) {
    Wall += other.Wall;
    Processor += other.Processor;
    return *this;
  }
};

template <typename Work>
Spent Measure(Work work) {
  auto wallStart = std::chrono::steady_clock::now();
  double processorStart = bench::ProcessorSeconds();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(),
          bench::ProcessorSeconds() - processorStart};
}

std::u16string AccountKey(int64_t account) {
  const std::string digits = std::to_string(100000 + account);
  return std::u16string(digits.begin(), digits.end()) + u" - Contact";
}

std::u16string RandomWord(std::mt19937& random) {
  static const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043A\u043B\u043C\u043D\u043E\u043F";
  std::u16string word(1, static_cast<char16_t>(u'A' + random() % 26));
  size_t length = 3 + random() % 9;
  for (size_t i = 0; i < length; ++i) word.push_back(letters[random() % letters.size()]);
  return word;
}

// The stores, saved once into a fresh plug-in folder, with the bytes of every file.
class StoreFixture {
 public:
  StoreFixture(int64_t accounts, int64_t wordsPerAccount) {
    FFolder = (std::filesystem::temp_directory_path() / ("lexovar-store-bench-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(accounts))).string() + "/";
    std::filesystem::create_directories(FFolder);
    std::mt19937 random(7);
    ReleaseStores();
    for (int64_t account = 0; account < accounts; ++account) {
      WordTable& words = EnsureAccount(2, AccountKey(account));
      while (words.Size() < static_cast<size_t>(wordsPerAccount)) words.Set(RandomWord(random), static_cast<int32_t>(random() % 5000));
    }
    SaveStores(FFolder);
    std::string folder = ProtocolFolder(FFolder, 2);
    for (const auto& [key, words] : *ProtocolStores()[2]) FFiles.push_back({folder + StoreFileName(key), StoreFileBytes(words)});
  }
  ~StoreFixture() {
    ReleaseStores();
    std::filesystem::remove_all(FFolder);
  }
  const std::string& Folder() const { return FFolder; }
  const std::vector<std::pair<std::string, std::string>>& Files() const { return FFiles; }

 private:
  std::string FFolder;
  std::vector<std::pair<std::string, std::string>> FFiles;
};

// The fixture of the benchmark's shape: accounts (divided by LEXOVAR_STORE_BENCH_SCALE) and
// words per account. One shape at a time, so that memory holds one.
StoreFixture& Fixture(const benchmark::State& state) {
  // The store outlives the fixture, which releases it when the program ends.
  ProtocolStores();
  static std::unique_ptr<StoreFixture> fixture;
  static std::pair<int64_t, int64_t> shape;
  const char* scale = std::getenv("LEXOVAR_STORE_BENCH_SCALE");
  const int64_t accounts = std::max<int64_t>(1, state.range(0) / (scale ? std::max(1L, std::atol(scale)) : 1));
  if (!fixture || shape != std::pair(accounts, state.range(1))) {
    fixture.reset();
    fixture = std::make_unique<StoreFixture>(accounts, state.range(1));
    shape = {accounts, state.range(1)};
  }
  return *fixture;
}

void PlainWrite(const StoreFixture& fixture, bool durable) {
  for (const auto& [path, bytes] : fixture.Files()) {
    std::string peer = path + ".plain";
    int file = ::open(peer.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    benchmark::DoNotOptimize(::write(file, bytes.data(), bytes.size()));
    if (durable) ::fsync(file);
    ::close(file);
  }
}

// Each file into a buffer of its own, all kept to the end, as the store keeps what it reads.
void PlainRead(const StoreFixture& fixture) {
  std::vector<std::unique_ptr<char[]>> buffers;
  for (const auto& [path, bytes] : fixture.Files()) {
    buffers.emplace_back(new char[bytes.size()]);
    int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(::read(file, buffers.back().get(), bytes.size()));
    ::close(file);
  }
}

// A save writes only the accounts changed since the last one: a change that leaves the words as
// they were makes every file due again, so that each save writes them all.
void ChangeEveryAccount() {
  for (auto& [key, words] : *ProtocolStores()[2]) {
    words.AddCount(u"Benchmark", 1);
    words.AddCount(u"Benchmark", -1);
  }
}

void SaveStoresBench(benchmark::State& state) {
  const StoreFixture& fixture = Fixture(state);
  Spent store, plain, plainDurable;
  for (auto _ : state) {
    ChangeEveryAccount();
    Spent spent = Measure([&] { SaveStores(fixture.Folder()); });
    state.SetIterationTime(spent.Wall);
    store += spent;
    plain += Measure([&] { PlainWrite(fixture, false); });
    plainDurable += Measure([&] { PlainWrite(fixture, true); });
  }
  state.counters["speed_vs_plain"] = plain.Wall / store.Wall;
  state.counters["cpu_speed_vs_plain"] = plain.Processor / store.Processor;
  state.counters["speed_vs_plain_durable"] = plainDurable.Wall / store.Wall;
}

void LoadStoresBench(benchmark::State& state) {
  const StoreFixture& fixture = Fixture(state);
  Spent store, plain;
  for (auto _ : state) {
    ReleaseStores();
    Spent spent = Measure([&] { LoadStores(fixture.Folder()); });
    state.SetIterationTime(spent.Wall);
    store += spent;
    plain += Measure([&] { PlainRead(fixture); });
  }
  state.counters["speed_vs_plain"] = plain.Wall / store.Wall;
  state.counters["cpu_speed_vs_plain"] = plain.Processor / store.Processor;
  std::printf("load of %lld accounts of %lld words vs reading the same bytes: %.2f its speed (processor time; goal >= 0.5)\n",
              static_cast<long long>(state.range(0)), static_cast<long long>(state.range(1)), plain.Processor / store.Processor);
}

BENCHMARK(SaveStoresBench)->Args({100, 10000})->Args({10000, 100})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoadStoresBench)->Args({100, 10000})->Args({10000, 100})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lexovar

BENCHMARK_MAIN();
