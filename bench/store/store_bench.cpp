// SaveStores and LoadStores for 100 accounts of 10,000 words, each measured against its plain
// peer in the same run: writing (reading) the same bytes with one write (read) per file. The
// counter "speed_vs_plain" is the peer's time over the store's: 1 is as fast as the plain peer.
// "cpu_speed_vs_plain" is the same from processor time, which other work on a shared machine
// does not disturb. The save replaces each file durably (temporary file, flush to disk, rename);
// "speed_vs_plain_durable" compares it with a peer that also flushes each file to disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plugin/store/protocols.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"

namespace lexovar {
namespace {

constexpr int Accounts = 100;
constexpr int WordsPerAccount = 10000;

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

double ProcessorSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Work>
Spent Measure(Work work) {
  auto wallStart = std::chrono::steady_clock::now();
  double processorStart = ProcessorSeconds();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(),
          ProcessorSeconds() - processorStart};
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
  StoreFixture() {
    FFolder = (std::filesystem::temp_directory_path() / ("lexovar-store-bench-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(FFolder);
    std::mt19937 random(7);
    ReleaseStores();
    for (int account = 0; account < Accounts; ++account) {
      WordTable& words = EnsureAccount(2, u"10000" + std::u16string(1, static_cast<char16_t>(u'0' + account % 10)) +
                                               u"-" + std::u16string(1, static_cast<char16_t>(u'a' + account / 10)));
      while (words.Size() < WordsPerAccount) words.Set(RandomWord(random), static_cast<int32_t>(random() % 5000));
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

StoreFixture& Fixture() {
  static StoreFixture fixture;
  return fixture;
}

void PlainWrite(bool durable) {
  for (const auto& [path, bytes] : Fixture().Files()) {
    std::string peer = path + ".plain";
    int file = ::open(peer.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    benchmark::DoNotOptimize(::write(file, bytes.data(), bytes.size()));
    if (durable) ::fsync(file);
    ::close(file);
  }
}

// Each file into a buffer of its own, all kept to the end, as the store keeps what it reads.
void PlainRead() {
  std::vector<std::unique_ptr<char[]>> buffers;
  for (const auto& [path, bytes] : Fixture().Files()) {
    buffers.emplace_back(new char[bytes.size()]);
    int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(::read(file, buffers.back().get(), bytes.size()));
    ::close(file);
  }
}

void SaveStoresBench(benchmark::State& state) {
  Fixture();
  Spent store, plain, plainDurable;
  for (auto _ : state) {
    Spent spent = Measure([] { SaveStores(Fixture().Folder()); });
    state.SetIterationTime(spent.Wall);
    store += spent;
    plain += Measure([] { PlainWrite(false); });
    plainDurable += Measure([] { PlainWrite(true); });
  }
  state.counters["speed_vs_plain"] = plain.Wall / store.Wall;
  state.counters["cpu_speed_vs_plain"] = plain.Processor / store.Processor;
  state.counters["speed_vs_plain_durable"] = plainDurable.Wall / store.Wall;
}

void LoadStoresBench(benchmark::State& state) {
  Fixture();
  Spent store, plain;
  for (auto _ : state) {
    ReleaseStores();
    Spent spent = Measure([] { LoadStores(Fixture().Folder()); });
    state.SetIterationTime(spent.Wall);
    store += spent;
    plain += Measure(PlainRead);
  }
  state.counters["speed_vs_plain"] = plain.Wall / store.Wall;
  state.counters["cpu_speed_vs_plain"] = plain.Processor / store.Processor;
}

BENCHMARK(SaveStoresBench)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoadStoresBench)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lexovar

BENCHMARK_MAIN();
