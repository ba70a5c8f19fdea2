// Cancel inside one large file, a history file or a text history: the run stops inside the file,
// keeps every count it made before, and finishes neither the file's log line nor the run.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/import/import_run.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/word_store.h"
#include "tests/support/test_support.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar {
namespace {

// Cancels the run at its n-th hand-over to the message loop (0: never).
class TCancellingView : public IImportView {
 public:
  TImportRun* Run = nullptr;
  int CancelAtHandOver = 0;
  int HandOvers = 0;
  std::vector<std::u16string> FinishedLines;
  int Progress = 0;

  void ShowPath(std::u16string_view) override {}
  void AddLogLine(std::u16string_view) override {}
  void FinishLogLine(std::u16string_view, std::u16string_view wholeLine) override { FinishedLines.emplace_back(wholeLine); }
  void ShowProgress(int position) override { Progress = position; }
  void ShowDecoderMissing(std::u16string_view) override {}
  void LetMessagesRun() override {
    if (++HandOvers == CancelAtHandOver) Run->Cancel();
  }
};

std::string ManyRecords() {
  THistoryFile file{"1", "Анна", {}};
  file.Records.assign(20000, {true, "alpha beta", "", false});
  return WriteHistoryFile(file);
}

std::string LargeTextHistory() {
  TTextHistory history;
  history.Blocks.assign(20000, {true, u"Me (12:00:00 1/01/2007)", {u"alpha beta"}});
  return WriteTextHistory(history);
}

struct TLargeFile {
  const char* Name;
  uint8_t Source;
  const char* FileName;
  std::string (*Write)();
  int64_t Words;
  int CancelAtHandOver;  // inside the file's records or lines
};

void PrintTo(const TLargeFile& file, std::ostream* out) { *out << file.Name; }

class LargeFileCancel : public testing::TestWithParam<TLargeFile> {
 protected:
  // The import ledger goes with the stores it describes.
  void SetUp() override {
    ReleaseAll();
    std::filesystem::copy_file(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + "ysv.so", FPlugin.Path() + "ysv.so");
  }
  void TearDown() override { ReleaseAll(); }
  static void ReleaseAll() {
    ReleaseStores();
    CountedLedger().Clear();
  }

  // Runs over the folder; true when the run was cancelled.
  bool Run(int cancelAtHandOver) {
    FView = TCancellingView();
    TImportRun run([](std::u16string_view id) { return std::u16string(id) + u" %d/%d"; },
                   {[](std::u16string&) {}, [](std::u16string_view) { return false; }}, FView, GetParam().Source,
                   FPlugin.Path());
    FView.Run = &run;
    FView.CancelAtHandOver = cancelAtHandOver;
    run.SetPumpInterval(std::chrono::milliseconds(0));
    run.SetDirectory(FFolder.Path());
    run.Run();
    FWordCount = run.WordCount();
    return run.Cancelled();
  }

  test::TemporaryFolder FFolder;
  test::TemporaryFolder FPlugin;  // the run's own profile: runs of other tests may import at once
  TCancellingView FView;
  int64_t FWordCount = 0;
};

TEST_P(LargeFileCancel, StopsInsideTheFileAndKeepsTheCountsMadeBeforeIt) {
  test::WriteBytes(FFolder.Path() + GetParam().FileName, GetParam().Write());
  ASSERT_FALSE(Run(0));
  ASSERT_EQ(FWordCount, GetParam().Words);
  ReleaseAll();

  EXPECT_TRUE(Run(GetParam().CancelAtHandOver));
  EXPECT_GT(FWordCount, 0);
  EXPECT_LT(FWordCount, GetParam().Words);
  const WordTable* total = FindAccount(0, u"_total");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->WordsWritten(), FWordCount);
  EXPECT_TRUE(FView.FinishedLines.empty());
  EXPECT_LT(FView.Progress, ProgressMax);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LargeFileCancel,
    testing::Values(TLargeFile{"HistoryFileOfManyRecords", HistoryFilesSource, "InfICQ_1.ysv", ManyRecords, 40000, 1000},
                    TLargeFile{"TextHistory", TextHistoriesSource, "123456.txt", LargeTextHistory, 40000, 1000}),
    [](const testing::TestParamInfo<TLargeFile>& info) { return info.param.Name; });

}  // namespace
}  // namespace lexovar
