// Imports and the timeline: an import taken back leaves the days it dated, also after a quit,
// and its record keeps the dates without losing the older form.
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/common/texts.h"
#include "plugin/import/last_import_undo.h"
#include "plugin/import/text_history_reader.h"
#include "platform/files.h"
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
  TakeBackLastImport(FPlugin.Path(), Translate);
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

// An import's words file holds its tally's hand-overs, in which an account or a word comes again;
// the record holds only the bytes written by its save, and a words file that cannot be read takes
// nothing back.
TEST_F(DatedImport, TheWordsFileAddsUpItsHandOversUpToTheSavedPart) {
  const std::string base = BaseFolder(FPlugin.Path());
  const auto written = [&] {
    auto words = std::make_unique<TImportWordsFile>(base);
    std::array<int64_t, HoursInWeek> hours{};
    hours[12] = 1;
    words->Account(TextHistoryProtocol, Anna, hours);
    const std::pair<int32_t, int64_t> day13514[] = {{13514, 2}};
    words->Word(u"Apple", 2, day13514);
    words->Account(TextHistoryProtocol, Anna, hours);
    words->Word(u"Apple", 1, {});
    words->Word(u"Kiwi", 1, {});
    EXPECT_TRUE(words->Flush());
    return words;
  };
  const auto counted = [](std::u16string_view key) {
    WordTable& table = EnsureAccount(key == TotalAccount ? 0 : TextHistoryProtocol, key);
    table.Set(u"Apple", 3 + 1);  // one counted before the import
    table.Set(u"Kiwi", 1);
  };
  struct TCase {
    const char* What;
    std::function<void(const std::string& path, uint64_t& bytes)> Change;
    bool TakenBack;
  };
  const TCase cases[] = {
      {"whole, with words written after the save", [](const std::string& path, uint64_t&) {
         test::WriteBytes(path, test::ReadBytes(path) + "account\t2\t321 - Anna\nword\tApple\t5\n"); }, true},
      {"missing", [](const std::string& path, uint64_t&) { std::remove(path.c_str()); }, false},
      {"shorter than the record says", [](const std::string&, uint64_t& bytes) { bytes += 1; }, false},
      {"damaged", [](const std::string& path, uint64_t&) { test::WriteBytes(path, "word\tApple\t3\n" + test::ReadBytes(path)); }, false},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.What);
    ReleaseStores();
    counted(Anna);
    counted(TotalAccount);
    const std::unique_ptr<TImportWordsFile> words = written();
    LastImport() = {};
    LastImport().Source = "/h/";
    LastImport().WordsPath = words->Path();
    LastImport().WordsBytes = words->Bytes();
    test.Change(words->Path(), LastImport().WordsBytes);
    if (!test.TakenBack) {
      try {
        TakeBackLastImport(FPlugin.Path(), Translate);
        ADD_FAILURE() << "taken back";
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "words lost") << "the user is told why, not that there was no import";
      }
      EXPECT_EQ(CountOf(TextHistoryProtocol, Anna, u"Apple"), 4) << "nothing taken back";
      EXPECT_TRUE(LastImport().Empty());
      continue;
    }
    const TTexts lines = TakeBackLastImport(FPlugin.Path(), Translate);
    EXPECT_EQ(lines.size(), 3u);
    for (std::u16string_view key : {Anna, TotalAccount}) {
      EXPECT_EQ(CountOf(key == TotalAccount ? 0 : TextHistoryProtocol, key, u"Apple"), 1);
      EXPECT_EQ(CountOf(key == TotalAccount ? 0 : TextHistoryProtocol, key, u"Kiwi"), 0);
    }
    // The file goes with the save that writes the record without it.
    SaveStores(FPlugin.Path());
    EXPECT_FALSE(FileExists(words->Path()));
  }
}

// Words files that no record names (an import killed before its first save) are removed when the
// next import starts; a record naming a file outside the profile's base folder is damaged.
TEST_F(DatedImport, AnImportRemovesWordsFilesNoRecordNames) {
  const std::string base = BaseFolder(FPlugin.Path());
  const std::string stray = base + "last-import-00000000000000aa.words", other = base + "last-import-notes.txt";
  test::WriteBytes(stray, "account\t2\t321 - Anna\nword\tApple\t1\n");
  test::WriteBytes(other, "kept");
  test::WriteBytes(FHistories.Path() + "321.txt", AnnasHistory());
  ASSERT_TRUE(Run(TextHistoriesSource, FHistories.Path()));
  SaveStores(FPlugin.Path());
  EXPECT_FALSE(FileExists(stray));
  EXPECT_TRUE(FileExists(other));
  ASSERT_FALSE(LastImport().WordsPath.empty());
  EXPECT_TRUE(FileExists(LastImport().WordsPath)) << "the record's own";

  TLastImport record;
  EXPECT_FALSE(record.ReadBytes("source\t/h/\nwords\t../../last-import-00000000000000aa.words\t10\n", base));
  EXPECT_FALSE(record.ReadBytes("source\t/h/\nwords\tlast-import-00000000000000aa.words\tten\n", base));
}

}  // namespace
}  // namespace lexovar
