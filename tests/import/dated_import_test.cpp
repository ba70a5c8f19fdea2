// Imports and the timeline: an import taken back leaves the days it dated, also after a quit,
// and its record keeps the dates without losing the older form.
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/common/texts.h"
#include "plugin/import/last_import_undo.h"
#include "plugin/import/text_history_reader.h"
#include "plugin/store/store_files.h"
#include "plugin/timeline/timeline_periods.h"
#include "tests/import/import_run_fixture.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar {
namespace {

using TTexts = std::vector<std::u16string>;

class DatedImport : public TImportRunFixture {
 protected:
  void SetUp() override {
    TImportRunFixture::SetUp();
    LastImport() = {};
    OpenTimeline(FPlugin.Path());
  }
  void TearDown() override {
    CloseTimeline();
    LastImport() = {};
    TImportRunFixture::TearDown();
  }
  // A quit and a start: the stores, the ledger, the last import's record and the timeline read again.
  void StartAgain() {
    CloseTimeline();
    ReleaseStores();
    LoadStores(FPlugin.Path());
    OpenTimeline(FPlugin.Path());
  }
  TTexts Days(uint8_t protocol, std::u16string_view key) {
    return TimelineLines(OpenedTimeline(), FindAccount(protocol, key), {protocol, std::u16string(key), std::nullopt, TPeriodKind::Day});
  }
  int64_t Messages(uint8_t protocol, std::u16string_view key) {
    const auto hours = OpenedTimeline()->MessagesByHour(protocol, key);
    return std::accumulate(hours.begin(), hours.end(), int64_t{0});
  }

  test::TemporaryFolder FHistories;
};

constexpr std::u16string_view Anna = u"321 - Anna";

// Two own blocks to Anna (whose block names her) on 1 and 2 January 2007.
std::string AnnasHistory() {
  TTextHistory history;
  history.Encoding = TTextEncoding::Utf8;
  history.Blocks = {{false, u"Anna (09:00:00 1/01/2007)", {u"hi"}},
                    {true, u"Me (12:00:00 1/01/2007)", {u"apple banana"}},
                    {true, u"Me (18:00:00 2/01/2007)", {u"apple"}}};
  return WriteTextHistory(history);
}

TEST_F(DatedImport, AnImportTakenBackLeavesItsDays) {
  // Counted before the import, on a day the import dates too: it stays.
  int64_t words = 0, newWords = 0;
  CountImportedText(u"apple", Anna, TextHistoryProtocol, [](std::u16string&) {}, [](std::u16string_view) { return false; },
                    words, newWords, WallClockOfStamp(20070102090000));
  test::WriteBytes(FHistories.Path() + "321.txt", AnnasHistory());
  ASSERT_TRUE(Run(TextHistoriesSource, FHistories.Path()));
  SaveStores(FPlugin.Path());
  ASSERT_EQ(Days(TextHistoryProtocol, Anna), (TTexts{u"2007-01-01\t2\t2\t2", u"2007-01-02\t2\t1\t0"}));
  ASSERT_EQ(Messages(0, TotalAccount), 3);

  StartAgain();  // the record is read back from its file
  TakeBackLastImport(Translate);
  SaveStores(FPlugin.Path());
  const TTexts left{u"2007-01-02\t1\t1\t1"};
  EXPECT_EQ(Days(TextHistoryProtocol, Anna), left);
  EXPECT_EQ(Days(0, TotalAccount), left);
  EXPECT_EQ(Messages(TextHistoryProtocol, Anna), 1);
  EXPECT_EQ(Messages(0, TotalAccount), 1);
  StartAgain();
  EXPECT_EQ(Days(0, TotalAccount), left) << "as the stores hold it: no undated rest";
}

TEST_F(DatedImport, TheRecordKeepsDaysAndReadsItsOlderForm) {
  const std::string older = "source\t/h/\naccount\t2\t321 - Anna\nword\tApple\t3\n";
  TLastImport record;
  ASSERT_TRUE(record.ReadBytes(older));
  ASSERT_EQ(record.Accounts.size(), 1u);
  EXPECT_TRUE(record.Accounts[0].Added[0].Days.empty()) << "an older record's words are undated";
  record.Accounts[0].Added[0].Days = {{13514, 1}, {13515, 2}};
  record.Accounts[0].MessagesByHour = {{12, 2}};
  TLastImport again;
  ASSERT_TRUE(again.ReadBytes(record.Bytes()));
  EXPECT_EQ(again.Bytes(), record.Bytes());
  EXPECT_EQ(again.Accounts[0].Added[0].Days, record.Accounts[0].Added[0].Days);

  for (const char* damaged : {"word\tApple\t3\t13514:4", "word\tApple\t3\t13514:2 13515:2", "word\tApple\t3\t13514", "word\tApple\t3\t13514:0",
                              "hours\t168:1", "hours\t-1:1", "word\tApple\t3\tx:1"}) {
    SCOPED_TRACE(damaged);
    EXPECT_FALSE(again.ReadBytes("account\t2\t321 - Anna\n" + std::string(damaged) + "\n"));
    EXPECT_TRUE(again.Empty());
  }
}

}  // namespace
}  // namespace lexovar
