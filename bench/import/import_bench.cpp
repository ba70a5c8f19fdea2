// Import speed against peers that only split words, over the same files, as ratios in one run.
// LEXOVAR_IMPORT_BENCH_MB sets the size of each generated folder (default 200).
// Times are processor times (the machine is shared): vs_wc = import bytes per second / those of
// `wc -w` (LC_ALL=C.UTF-8) over the folder, the goal being at least 0.25; vs_splitter = the
// same against a plain C++ splitter that reads each file. import_peak_rss_mb (whole process) and largest_file_mb show
// that memory stays near the largest file.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/word_counting.h"
#include "plugin/import/import_run.h"
#include "plugin/store/word_store.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar {
namespace {

namespace fs = std::filesystem;

class TSilentView : public IImportView {
 public:
  void ShowPath(std::u16string_view) override {}
  void AddLogLine(std::u16string_view) override {}
  void FinishLogLine(std::u16string_view, std::u16string_view) override {}
  void ShowProgress(int) override {}
  void ShowDecoderMissing(std::u16string_view) override {}
  void LetMessagesRun() override {}
};

struct TFolderStats {
  uint64_t Bytes = 0;
  uint64_t LargestFile = 0;
};

TFolderStats Stats(const fs::path& folder) {
  TFolderStats stats;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    stats.Bytes += entry.file_size();
    stats.LargestFile = std::max<uint64_t>(stats.LargestFile, entry.file_size());
  }
  return stats;
}

using TWriter = TDemoSummary (*)(const std::string&, const TDemoOptions&);

// A folder of about `megabytes`: a small pilot tells the bytes per message.
void Generate(const fs::path& folder, TWriter writer, uint64_t megabytes) {
  const fs::path pilot = folder.string() + "-pilot";
  const TDemoSummary sample = writer(pilot.string(), {4000, 3});
  fs::remove_all(pilot);
  const uint64_t messages = megabytes * 1000000 * 4000 / std::max<uint64_t>(sample.Bytes, 1);
  // One file of a tenth of the folder shows that memory follows the largest file.
  writer(folder.string(), {messages, 11, messages / 10});
}

class TBenchFolders {
 public:
  TBenchFolders() {
    const char* size = std::getenv("LEXOVAR_IMPORT_BENCH_MB");
    const uint64_t megabytes = size ? std::max<uint64_t>(1, std::strtoull(size, nullptr, 10)) : 200;
    FRoot = fs::temp_directory_path() / ("lexovar-import-bench-" + std::to_string(::getpid()));
    Generate(History(), WriteDemoHistoryFolder, megabytes);
    Generate(Text(), WriteDemoTextFolder, megabytes);
  }
  ~TBenchFolders() {
    std::error_code ignored;
    fs::remove_all(FRoot, ignored);
  }
  fs::path History() const { return FRoot / "history"; }
  fs::path Text() const { return FRoot / "text"; }

 private:
  fs::path FRoot;
};

const TBenchFolders& Folders() {
  static const TBenchFolders folders;
  return folders;
}

// The peer: reads every file and counts the stretches between white space, as `wc -w` does.
uint64_t SplitWords(const fs::path& folder) {
  uint64_t words = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = ReadWholeFile(entry.path().string());
    bool inWord = false;
    for (const char byte : bytes) {
      const bool space = byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t' || byte == '\v' || byte == '\f';
      words += (!space && !inWord) ? 1 : 0;
      inWord = !space;
    }
  }
  return words;
}

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ChildrenSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Seconds(const std::function<void()>& work) {
  const double start = ProcessorSeconds();
  work();
  return ProcessorSeconds() - start;
}

// The best of three, so that a busy moment of the machine does not count against the peer.
double BestOfThree(const std::function<double()>& measure) { return std::min({measure(), measure(), measure()}); }

double SplitterSeconds(const fs::path& folder) {
  return BestOfThree([&] { return Seconds([&] { benchmark::DoNotOptimize(SplitWords(folder)); }); });
}

double WcSeconds(const fs::path& folder) {
  const std::string command = "find '" + folder.string() + "' -type f -print0 | LC_ALL=C.UTF-8 xargs -0 wc -w";
  return BestOfThree([&] {
    const double start = ChildrenSeconds();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return 0.0;
    char buffer[4096];
    while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
    }
    ::pclose(pipe);
    return ChildrenSeconds() - start;
  });
}

// The peak resident size since the last ResetPeakRss (Linux: /proc/self/status VmHWM).
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakRssMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
}

void BM_Import(benchmark::State& state, uint8_t source) {
  const fs::path folder = source == HistoryFilesSource ? Folders().History() : Folders().Text();
  const TFolderStats stats = Stats(folder);
  const double splitter = SplitterSeconds(folder);
  const double wc = WcSeconds(folder);
  const std::string pluginFolder = LEXOVAR_PLUGIN_BUILD_DIR;
  TTextCleaner cleaner(pluginFolder);
  const TSettings settings = TSettings::Defaults();
  TSilentView view;
  double importSeconds = 0;
  ResetPeakRss();
  for (auto _ : state) {
    ReleaseStores();
    TImportRun run([](std::u16string_view id) { return std::u16string(id) + u" %d %d"; },
                   {[&](std::u16string& text) { cleaner.CleanText(text, settings, nullptr); },
                    [&](std::u16string_view token) { return IsIgnoredWord(token, settings); }},
                   view, source, pluginFolder);
    run.SetDirectory(folder.string());
    importSeconds += Seconds([&] { run.Run(); });
  }
  ReleaseStores();
  const double perRun = importSeconds / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(stats.Bytes) * state.iterations());
  state.counters["folder_mb"] = static_cast<double>(stats.Bytes) / 1e6;
  state.counters["largest_file_mb"] = static_cast<double>(stats.LargestFile) / 1e6;
  state.counters["import_mb_per_s"] = static_cast<double>(stats.Bytes) / 1e6 / perRun;
  state.counters["wc_mb_per_s"] = static_cast<double>(stats.Bytes) / 1e6 / wc;
  state.counters["vs_wc"] = wc / perRun;
  state.counters["vs_splitter"] = splitter / perRun;
  state.counters["import_peak_rss_mb"] = PeakRssMegabytes();
}

BENCHMARK_CAPTURE(BM_Import, HistoryFiles, HistoryFilesSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Import, TextHistories, TextHistoriesSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace lexovar

BENCHMARK_MAIN();
