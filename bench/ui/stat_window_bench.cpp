// The statistics window with a large account: loading it (with the first filter) against a bare
// stable sort of the same entries by count, and a search against a bare scan of the upper-cased
// entries. Both pairs run in one process and are reported as ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include "platform/unicode_case.h"
#include "plugin/common/texts.h"
#include "plugin/store/word_store.h"
#include "plugin/ui/statistics_window.h"

namespace lexovar {
namespace {

constexpr size_t AccountWords = 200000;
constexpr std::u16string_view AccountKey = u"100 - Bench";
constexpr std::u16string_view SearchText = u"ab";

class NoDialogs : public IDialogs {
 public:
  void ShowError(QWidget*, const QString&, const QString&) override {}
  bool AskYesNo(QWidget*, const QString&, const QString&, bool) override { return false; }
  QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
  QString ChooseSaveFile(QWidget*, const QString&) override { return {}; }
};

// Distinct words of 4 to 10 letters with a capital first letter, and counts that repeat often
// (most words are rare), as a real vocabulary has them.
void FillAccount() {
  WordTable& words = EnsureAccount(2, AccountKey);
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  };
  while (words.Size() < AccountWords) {
    std::u16string word;
    const uint32_t length = 4 + next() % 7;
    for (uint32_t i = 0; i < length; ++i) word.push_back(static_cast<char16_t>(u'a' + next() % 26));
    word[0] = static_cast<char16_t>(word[0] - u'a' + u'A');
    const uint32_t rank = 1 + next() % 1000;
    words.Set(word, static_cast<int32_t>(100000 / (rank * rank) + 1));
  }
}

std::vector<std::u16string> EntriesInWordOrder() {
  std::vector<std::u16string> entries;
  for (const auto& [word, count] : FindAccount(2, AccountKey)->InOrder()) entries.push_back(MakeEntry(word, count));
  return entries;
}

struct Window {
  NoDialogs dialogs;
  TStatisticsForm form{[](std::u16string_view id) { return std::u16string(id); }, [](TStatisticsForm*) {}, dialogs};
  Window() {
    TStatisticsSetup setup;
    setup.AutoOpen = true;
    setup.AutoOpenProtocol = u"ICQ";
    setup.AutoOpenAccount = std::u16string(AccountKey);
    form.Setup(setup);
  }
};

Window& TheWindow() {
  static Window window;
  return window;
}

void LoadAccount(benchmark::State& state) {
  auto* accounts = TheWindow().form.findChild<QComboBox*>(QStringLiteral("cmbAccount"));
  for (auto _ : state) emit accounts->activated(accounts->currentIndex());
}

void StableSortByCount(benchmark::State& state) {
  const std::vector<std::u16string> inWordOrder = EntriesInWordOrder();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::u16string> entries = inWordOrder;
    state.ResumeTiming();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::u16string& a, const std::u16string& b) { return EntryCount(a) > EntryCount(b); });
    benchmark::DoNotOptimize(entries.data());
  }
}

void SearchAccount(benchmark::State& state) {
  auto* search = TheWindow().form.findChild<QLineEdit*>(QStringLiteral("edSearch"));
  search->setText(QString::fromStdU16String(std::u16string(SearchText)));
  for (auto _ : state) {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(search, &enter);
  }
}

void ScanUpperCasedEntries(benchmark::State& state) {
  std::vector<std::u16string> upper;
  for (const std::u16string& entry : EntriesInWordOrder()) upper.push_back(UpperUnits(entry));
  const std::u16string wanted = UpperUnits(SearchText);
  for (auto _ : state) {
    size_t found = 0;
    for (const std::u16string& entry : upper) found += entry.find(wanted) != std::u16string::npos;
    benchmark::DoNotOptimize(found);
  }
}

BENCHMARK(LoadAccount)->Unit(benchmark::kMillisecond);
BENCHMARK(StableSortByCount)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchAccount)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanUpperCasedEntries)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's processor time per iteration for the ratios: the
// machine is shared, so wall-clock times say more about the neighbours than about the code.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) Times[run.benchmark_name()] = run.GetAdjustedCPUTime();
  }
  std::map<std::string, double> Times;
};

void PrintRatio(const RatioReporter& reporter, const char* measured, const char* peer, double goal) {
  const auto a = reporter.Times.find(measured);
  const auto b = reporter.Times.find(peer);
  if (a == reporter.Times.end() || b == reporter.Times.end() || b->second <= 0) return;
  const double ratio = a->second / b->second;
  std::printf("%s / %s = %.2f (goal <= %.0f): %s\n", measured, peer, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

}  // namespace
}  // namespace lexovar

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  lexovar::FillAccount();
  lexovar::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  lexovar::PrintRatio(reporter, "LoadAccount", "StableSortByCount", 3);
  lexovar::PrintRatio(reporter, "SearchAccount", "ScanUpperCasedEntries", 2);
  benchmark::Shutdown();
  return 0;
}
