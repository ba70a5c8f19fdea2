// Import speed against peers that only split words, over the same files, as ratios in one run:
// history files, text histories, a Telegram result.json and WhatsApp chats (goal for the chat
// exports: vs_wc at least 0.5, peak memory at most 64 MB over the vocabulary's).
// LEXOVAR_IMPORT_BENCH_MB sets the size of each generated folder (default 200).
// Times are processor times (the machine is shared): vs_wc = import bytes per second / those of
// `wc -w` (LC_ALL=C.UTF-8) over the folder, the goal being at least 1; vs_splitter = the
// same against a plain C++ splitter that reads each file.
// The large text history (LEXOVAR_IMPORT_BENCH_LARGE_MB, default 1024: one file of 1 GB) shows
// that memory does not grow with the file: peak_over_start_mb is the peak resident size of the
// whole process during the import less its size before (goal <= 64 MB over the vocabulary, which
// is small here), and cancel_answer_ms is how long a Cancel in the middle of the file waits for
// the run to stop (goal <= 100 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_measures.h"
#include "platform/files.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/word_counting.h"
#include "plugin/import/import_run.h"
#include "plugin/store/word_store.h"
#include "tools/chat_export_writer/chat_export_writer.h"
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

uint64_t EnvironmentMegabytes(const char* name, uint64_t fallback) {
  const char* size = std::getenv(name);
  return size ? std::max<uint64_t>(1, std::strtoull(size, nullptr, 10)) : fallback;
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

// One result.json of all the messages: memory must stay flat however large it is.
TDemoSummary WriteTelegramFolder(const std::string& folder, const TDemoOptions& options) {
  return WriteDemoTelegramExport(folder + "/result.json", options);
}

class TBenchFolders {
 public:
  TBenchFolders() {
    const uint64_t megabytes = EnvironmentMegabytes("LEXOVAR_IMPORT_BENCH_MB", 200);
    FRoot = fs::temp_directory_path() / ("lexovar-import-bench-" + std::to_string(::getpid()));
    Generate(History(), WriteDemoHistoryFolder, megabytes);
    Generate(Text(), WriteDemoTextFolder, megabytes);
    Generate(Telegram(), WriteTelegramFolder, megabytes);
    Generate(WhatsApp(), WriteDemoWhatsAppFolder, megabytes);
  }
  ~TBenchFolders() {
    std::error_code ignored;
    fs::remove_all(FRoot, ignored);
  }
  fs::path History() const { return FRoot / "history"; }
  fs::path Text() const { return FRoot / "text"; }
  fs::path Telegram() const { return FRoot / "telegram"; }
  fs::path WhatsApp() const { return FRoot / "whatsapp"; }
  fs::path Folder(uint8_t source) const {
    const fs::path folders[] = {History(), Text(), Telegram(), WhatsApp()};
    return folders[source];
  }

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

double SplitterSeconds(const fs::path& folder) {
  return bench::BestOfThree([&] { return bench::Seconds([&] { benchmark::DoNotOptimize(SplitWords(folder)); }); });
}

TImportRun MakeRun(IImportView& view, uint8_t source, TTextCleaner& cleaner, const TSettings& settings) {
  return TImportRun([](std::u16string_view id) { return std::u16string(id) + u" %d %d"; },
                    {[&](std::u16string& text) { cleaner.CleanText(text, settings, nullptr); },
                     [&](std::u16string_view token) { return IsIgnoredWord(token, settings); }},
                    view, source, LEXOVAR_PLUGIN_BUILD_DIR);
}

void BM_Import(benchmark::State& state, uint8_t source) {
  const fs::path folder = Folders().Folder(source);
  const TFolderStats stats = Stats(folder);
  const double splitter = SplitterSeconds(folder);
  const double wc = bench::WcSeconds(folder.string());
  TTextCleaner cleaner(LEXOVAR_PLUGIN_BUILD_DIR);
  const TSettings settings = TSettings::Defaults();
  TSilentView view;
  double perRun = 0;
  bench::ResetPeakRss();
  const double rssBefore = bench::RssMegabytes();
  for (auto _ : state) {
    ReleaseStores();
    TImportRun run = MakeRun(view, source, cleaner, settings);
    run.SetDirectory(folder.string());
    run.SetChosenUser(std::u16string(DemoUserName.begin(), DemoUserName.end()));
    run.SetCountAgain(true);
    const double seconds = bench::Seconds([&] { run.Run(); });
    perRun = perRun == 0 ? seconds : std::min(perRun, seconds);
  }
  ReleaseStores();
  state.SetBytesProcessed(static_cast<int64_t>(stats.Bytes) * state.iterations());
  state.counters["folder_mb"] = static_cast<double>(stats.Bytes) / 1e6;
  state.counters["largest_file_mb"] = static_cast<double>(stats.LargestFile) / 1e6;
  state.counters["import_mb_per_s"] = static_cast<double>(stats.Bytes) / 1e6 / perRun;
  state.counters["wc_mb_per_s"] = static_cast<double>(stats.Bytes) / 1e6 / wc;
  state.counters["vs_wc"] = wc / perRun;
  state.counters["vs_splitter"] = splitter / perRun;
  const double goal = source == TelegramSource || source == WhatsAppSource ? 0.5 : 1.0;
  std::printf("import of %s vs wc -w: %.2f its speed (goal >= %.1f)\n", folder.filename().c_str(), wc / perRun, goal);
  state.counters["import_peak_rss_mb"] = bench::PeakRssMegabytes();
  // What the import added at its peak: the vocabulary, the buffers and one file's text.
  state.counters["import_rss_growth_mb"] = bench::PeakRssMegabytes() - rssBefore;
}

// One text history of `megabytes`: a generated history repeated (its byte-order mark only once).
fs::path WriteLargeTextHistory(const fs::path& folder, uint64_t megabytes) {
  const fs::path pilot = folder.string() + "-pilot";
  WriteDemoTextFolder(pilot.string(), {20000, 5, 20000});
  fs::path largest;
  for (const fs::directory_entry& entry : fs::directory_iterator(pilot)) {
    if (largest.empty() || entry.file_size() > fs::file_size(largest)) largest = entry.path();
  }
  const std::string bytes = ReadWholeFile(largest.string());
  fs::remove_all(pilot);
  const size_t mark = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  fs::create_directories(folder);
  const fs::path file = folder / "123456789.txt";
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(mark));
  for (uint64_t written = 0; written < megabytes * 1000000; written += bytes.size() - mark) {
    out.write(bytes.data() + mark, static_cast<std::streamsize>(bytes.size() - mark));
  }
  return file;
}

// Cancels the run once the reading of the file's lines has shown a tenth of the progress.
class TCancellingView : public TSilentView {
 public:
  TImportRun* Run = nullptr;
  std::chrono::steady_clock::time_point CancelledAt;

  void ShowProgress(int position) override {
    if (position < ProgressMax / 10 || Run->Cancelled()) return;
    CancelledAt = std::chrono::steady_clock::now();
    Run->Cancel();
  }
};

void BM_LargeTextHistory(benchmark::State& state) {
  const uint64_t megabytes = EnvironmentMegabytes("LEXOVAR_IMPORT_BENCH_LARGE_MB", 1024);
  const fs::path folder = fs::temp_directory_path() / ("lexovar-import-bench-large-" + std::to_string(::getpid()));
  const fs::path file = WriteLargeTextHistory(folder, megabytes);
  TTextCleaner cleaner(LEXOVAR_PLUGIN_BUILD_DIR);
  const TSettings settings = TSettings::Defaults();
  double peakOverStart = 0;
  double cancelAnswer = 0;
  for (auto _ : state) {
    ReleaseStores();
    TSilentView view;
    TImportRun whole = MakeRun(view, TextHistoriesSource, cleaner, settings);
    whole.SetDirectory(folder.string());
    const double start = bench::RssMegabytes();
    bench::ResetPeakRss();
    whole.Run();
    peakOverStart = std::max(peakOverStart, bench::PeakRssMegabytes() - start);
    ReleaseStores();
    TCancellingView cancelling;
    TImportRun cancelled = MakeRun(cancelling, TextHistoriesSource, cleaner, settings);
    cancelling.Run = &cancelled;
    cancelled.SetDirectory(folder.string());
    cancelled.Run();
    const std::chrono::duration<double, std::milli> answer = std::chrono::steady_clock::now() - cancelling.CancelledAt;
    cancelAnswer = std::max(cancelAnswer, answer.count());
  }
  ReleaseStores();
  state.counters["file_mb"] = static_cast<double>(fs::file_size(file)) / 1e6;
  state.counters["peak_over_start_mb"] = peakOverStart;
  state.counters["cancel_answer_ms"] = cancelAnswer;
  std::printf("import of one %.0f MB text history: peak %.1f MB over the start (goal <= 64), Cancel answered in %.1f ms (goal <= 100)\n",
              static_cast<double>(fs::file_size(file)) / 1e6, peakOverStart, cancelAnswer);
  fs::remove_all(folder);
}

BENCHMARK_CAPTURE(BM_Import, HistoryFiles, HistoryFilesSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Import, TextHistories, TextHistoriesSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LargeTextHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_Import, TelegramExport, TelegramSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Import, WhatsAppChats, WhatsAppSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace lexovar

BENCHMARK_MAIN();
