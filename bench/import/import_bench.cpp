// Import speed against peers that only split words, over the same files, as ratios in one run:
// history files, text histories, a Telegram result.json, WhatsApp chats and the exports of
// Discord, Messenger, Instagram, Signal and Slack (goal vs_wc at least 1 for every one, peak
// memory at most 64 MB over the vocabulary's).
// LEXOVAR_IMPORT_BENCH_MB sets the size of each generated folder (default 200).
// Times are processor times (the machine is shared): vs_wc = import bytes per second / those of
// `wc -w` (LC_ALL=C.UTF-8) over the folder, the goal being at least 1; vs_splitter = the
// same against a plain C++ splitter that reads each file.
// The large text history and the large history file (LEXOVAR_IMPORT_BENCH_LARGE_MB, default 1024:
// one file of 1 GB each) show that memory does not grow with the file: peak_over_start_mb is the
// peak resident size of the whole process during the import less its size before (goal <= 64 MB
// over the vocabulary, which is small here); cancel_answer_ms is how long the run takes to stop
// once it has read a Cancel made a tenth into the file, and longest_wait_ms the longest time
// between two hand-overs to the message loop, which a Cancel click may wait before it is read
// (goal for both together <= 100 ms).
// A chat export's row also shows its reading alone: read_vs_wc is `wc -w`'s time over that of one
// reading of each file by its format's reader, with texts and dates handed on as the counting
// takes them but nothing counted (WhatsApp's first reading, which each of its imports does too);
// the rest of the import's time is the counting and what was counted.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_measures.h"
#include "bench/support/silent_import_view.h"
#include "platform/files.h"
#include "plugin/chat_sources/chat_source_formats.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/word_counting.h"
#include "plugin/import/import_run.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/timeline_file.h"
#include "tools/chat_export_writer/chat_export_writer.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar {
namespace {

namespace fs = std::filesystem;

using bench::TSilentView;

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
  const uint64_t bytes = megabytes * 1000000;
  uint64_t messages = bytes * 4000 / std::max<uint64_t>(sample.Bytes, 1);
  // One file of a tenth of the folder shows that memory follows the largest file.
  const TDemoSummary written = writer(folder.string(), {messages, 11, messages / 10});
  // A pilot of few files can be far from the whole (WhatsApp's has one of its two chats zipped).
  if (written.Bytes < bytes * 4 / 5 || written.Bytes > bytes * 6 / 5) {
    fs::remove_all(folder);
    messages = messages * bytes / std::max<uint64_t>(written.Bytes, 1);
    writer(folder.string(), {messages, 11, messages / 10});
  }
}

// One result.json of all the messages: memory must stay flat however large it is.
TDemoSummary WriteTelegramFolder(const std::string& folder, const TDemoOptions& options) {
  return WriteDemoTelegramExport(folder + "/result.json", options);
}

template <TDemoChatSource Kind>
TDemoSummary WriteChatSourceFolder(const std::string& folder, const TDemoOptions& options) {
  return WriteDemoChatSource(Kind, folder, options);
}

// Each folder is generated when a benchmark first asks for it, so that a filtered run writes
// only what it reads.
class TBenchFolders {
 public:
  TBenchFolders() : FRoot(fs::temp_directory_path() / ("lexovar-import-bench-" + std::to_string(::getpid()))) {}
  ~TBenchFolders() {
    std::error_code ignored;
    fs::remove_all(FRoot, ignored);
  }
  fs::path Folder(uint8_t source) {
    static constexpr const char* Names[] = {"history", "text",    "telegram", "whatsapp", "discord",
                                            "messenger", "instagram", "signal", "slack"};
    static constexpr TWriter Writers[] = {WriteDemoHistoryFolder, WriteDemoTextFolder, WriteTelegramFolder,
                                          WriteDemoWhatsAppFolder, WriteChatSourceFolder<TDemoChatSource::Discord>,
                                          WriteChatSourceFolder<TDemoChatSource::Messenger>,
                                          WriteChatSourceFolder<TDemoChatSource::Instagram>,
                                          WriteChatSourceFolder<TDemoChatSource::Signal>,
                                          WriteChatSourceFolder<TDemoChatSource::Slack>};
    const fs::path folder = FRoot / Names[source];
    if (!fs::exists(folder)) Generate(folder, Writers[source], EnvironmentMegabytes("LEXOVAR_IMPORT_BENCH_MB", 200));
    return folder;
  }

 private:
  fs::path FRoot;
};

TBenchFolders& Folders() {
  static TBenchFolders folders;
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

// Takes every message as the counting pass does, and counts nothing.
class TReadingOnly final : public IChatSourceSink {
 public:
  uint64_t Bytes = 0;
  void ChatStarted(const TSourceChat&) override {}
  void MessageRead(const TSourceMessage& message) override {
    Bytes += message.WideText != nullptr ? message.WideText->size() : message.Text.size();
  }
  void ChatFinished(const TSourceChat&) override {}
  bool Progress(uint64_t) override { return true; }
};

// One reading of each of the folder's files of the format by its reader; nothing for the histories.
std::optional<double> ReadingSeconds(const fs::path& folder, uint8_t source) {
  const TChatSourceFormat* format = ChatSourceFormatOf(source);
  if (format == nullptr) return std::nullopt;
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const auto named = [&](std::string_view mask) { return MatchesMask(name, mask); };
    const bool listed = std::any_of(format->Masks.begin(), format->Masks.end(), named) ||
                        std::any_of(format->MasksBelow.begin(), format->MasksBelow.end(), named);
    if (entry.is_regular_file() && listed && RecognisedChatSource(entry.path().string()) == format) files.push_back(entry.path().string());
  }
  return bench::BestOfThree([&] {
    return bench::Seconds([&] {
      TReadingOnly sink;
      for (const std::string& file : files) format->Read(file, sink);
      benchmark::DoNotOptimize(sink.Bytes);
    });
  });
}

TImportRun MakeRun(IImportView& view, uint8_t source, TTextCleaner& cleaner, const TSettings& settings) {
  return TImportRun([](std::u16string_view id) { return std::u16string(id) + u" %d %d"; },
                    {[&](std::u16string& text) { cleaner.CleanText(text, settings, nullptr); },
                     [&](std::u16string_view token) { return IsIgnoredWord(token, settings); }},
                    view, source, LEXOVAR_PLUGIN_BUILD_DIR);
}

// `again`: the folder is imported once before each timed run, which then imports it again as a
// later export of the same chats is (finding what was counted, counting nothing new).
void BM_Import(benchmark::State& state, uint8_t source, bool again = false) {
  const fs::path folder = Folders().Folder(source);
  const TFolderStats stats = Stats(folder);
  const double splitter = SplitterSeconds(folder);
  const double wc = bench::WcSeconds(folder.string());
  TTextCleaner cleaner(LEXOVAR_PLUGIN_BUILD_DIR);
  const TSettings settings = TSettings::Defaults();
  TSilentView view;
  double perRun = 0;
  // As the plug-in without a timeline: no save would take dated counts, so none are noted.
  CloseTimeline();
  bench::ResetPeakRss();
  const double rssBefore = bench::RssMegabytes();
  const auto prepare = [&](TImportRun& run) {
    run.SetDirectory(folder.string());
    run.SetChosenUser(std::u16string(DemoUserName.begin(), DemoUserName.end()));
    run.SetCountAgain(!again);
  };
  for (auto _ : state) {
    ReleaseStores();
    CountedLedger().Clear();
    if (again) {
      TImportRun first = MakeRun(view, source, cleaner, settings);
      prepare(first);
      first.Run();
    }
    TImportRun run = MakeRun(view, source, cleaner, settings);
    prepare(run);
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
  std::printf("import%s of %s vs wc -w: %.2f its speed (goal >= 1.0)\n", again ? " again" : "", folder.filename().c_str(),
              wc / perRun);
  if (const std::optional<double> reading = again ? std::nullopt : ReadingSeconds(folder, source)) {
    state.counters["read_vs_wc"] = wc / *reading;
    std::printf("  its reading alone vs wc -w: %.2f, the rest of the import (counting) %.0f%% of its time\n", wc / *reading,
                100 * std::max(0.0, perRun - *reading) / perRun);
  }
  state.counters["import_peak_rss_mb"] = bench::PeakRssMegabytes();
  // What the import added at its peak: the vocabulary, the buffers and one file's text.
  state.counters["import_rss_growth_mb"] = bench::PeakRssMegabytes() - rssBefore;
}

// The bytes of a history file before its first record: magic, 41 bytes, two header texts.
size_t HistoryHeaderBytes(std::string_view file) {
  const auto length = [file](size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(file[at])) << 8 | static_cast<uint8_t>(file[at + 1]);
  };
  const size_t name = 46 + length(44);
  return name + 2 + length(name);
}

// One file of `megabytes`: a generated text history or history file whose body is repeated
// after its head (the text's byte-order mark, the history file's header).
fs::path WriteLargeFile(const fs::path& folder, uint8_t source, uint64_t megabytes) {
  const fs::path pilot = folder.string() + "-pilot";
  const TWriter writer = source == HistoryFilesSource ? WriteDemoHistoryFolder : WriteDemoTextFolder;
  writer(pilot.string(), {20000, 5, 20000});
  fs::path largest;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(pilot)) {
    if (largest.empty() || entry.file_size() > fs::file_size(largest)) largest = entry.path();
  }
  const std::string bytes = ReadWholeFile(largest.string());
  fs::remove_all(pilot);
  const size_t textHead = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const size_t head = source == HistoryFilesSource ? HistoryHeaderBytes(bytes) : textHead;
  fs::create_directories(folder);
  const fs::path file = folder / largest.filename();
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(head));
  for (uint64_t written = 0; written < megabytes * 1000000; written += bytes.size() - head) {
    out.write(bytes.data() + head, static_cast<std::streamsize>(bytes.size() - head));
  }
  return file;
}

// Keeps the longest time between two hand-overs to the message loop: how long a Cancel click
// waits at most before the run reads it.
class TWaitMeasuringView : public TSilentView {
 public:
  double LongestWaitMs = 0;

  void LetMessagesRun() override {
    const auto now = std::chrono::steady_clock::now();
    if (FLastHandOver) LongestWaitMs = std::max(LongestWaitMs, std::chrono::duration<double, std::milli>(now - *FLastHandOver).count());
    FLastHandOver = now;
  }

 private:
  std::optional<std::chrono::steady_clock::time_point> FLastHandOver;
};

// Cancels the run once the reading of the file's lines or records has shown a tenth of the progress.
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

void BM_LargeFile(benchmark::State& state, uint8_t source) {
  const uint64_t megabytes = EnvironmentMegabytes("LEXOVAR_IMPORT_BENCH_LARGE_MB", 1024);
  const fs::path folder = fs::temp_directory_path() / ("lexovar-import-bench-large-" + std::to_string(::getpid()));
  const fs::path file = WriteLargeFile(folder, source, megabytes);
  TTextCleaner cleaner(LEXOVAR_PLUGIN_BUILD_DIR);
  const TSettings settings = TSettings::Defaults();
  double peakOverStart = 0;
  double cancelAnswer = 0;
  double longestWait = 0;
  for (auto _ : state) {
    ReleaseStores();
    TWaitMeasuringView view;
    TImportRun whole = MakeRun(view, source, cleaner, settings);
    // Every iteration and the cancelled run read the file as a first import does.
    whole.SetCountAgain(true);
    whole.SetDirectory(folder.string());
    const double start = bench::RssMegabytes();
    bench::ResetPeakRss();
    whole.Run();
    peakOverStart = std::max(peakOverStart, bench::PeakRssMegabytes() - start);
    longestWait = std::max(longestWait, view.LongestWaitMs);
    ReleaseStores();
    TCancellingView cancelling;
    TImportRun cancelled = MakeRun(cancelling, source, cleaner, settings);
    cancelling.Run = &cancelled;
    cancelled.SetCountAgain(true);
    cancelled.SetDirectory(folder.string());
    cancelled.Run();
    const std::chrono::duration<double, std::milli> answer = std::chrono::steady_clock::now() - cancelling.CancelledAt;
    cancelAnswer = std::max(cancelAnswer, answer.count());
  }
  ReleaseStores();
  state.counters["file_mb"] = static_cast<double>(fs::file_size(file)) / 1e6;
  state.counters["peak_over_start_mb"] = peakOverStart;
  state.counters["cancel_answer_ms"] = cancelAnswer;
  state.counters["longest_wait_ms"] = longestWait;
  std::printf("import of one %.0f MB %s: peak %.1f MB over the start (goal <= 64), Cancel answered in %.1f ms once "
              "read, read after at most %.1f ms (goal <= 100)\n",
              static_cast<double>(fs::file_size(file)) / 1e6, source == HistoryFilesSource ? "history file" : "text history",
              peakOverStart, cancelAnswer, longestWait);
  fs::remove_all(folder);
}

BENCHMARK_CAPTURE(BM_Import, HistoryFiles, HistoryFilesSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Import, TextHistories, TextHistoriesSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_LargeFile, LargeTextHistory, TextHistoriesSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_LargeFile, LargeHistoryFile, HistoryFilesSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_Import, TelegramExport, TelegramSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Import, WhatsAppChats, WhatsAppSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Import, WhatsAppChatsAgain, WhatsAppSource, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// The chat sources read through the table: each file is read twice (its chats, then the count).
// The Slack export is one ZIP archive, whose compressed bytes are what wc -w reads.
BENCHMARK_CAPTURE(BM_Import, DiscordChannels, DiscordSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Import, MessengerThreads, FacebookMessengerSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Import, InstagramThreads, InstagramSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Import, SignalChats, SignalSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Import, SlackWorkspace, SlackSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace lexovar

BENCHMARK_MAIN();
