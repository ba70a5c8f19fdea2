// The timeline beside the stores: counts by period against a hand-worked fixture, counts older
// than the timeline shown as undated, deletions, a damaged file, and kills at any moment of a
// save leaving the timeline in agreement with the stores.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/common/texts.h"
#include "plugin/engine/word_counting.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/timeline_periods.h"
#include "tests/support/test_support.h"

namespace lexovar::test {
namespace {

constexpr uint8_t Icq = 3;
constexpr std::u16string_view Ann = u"12 - Ann", Bob = u"13 - Bob";

// Counts a message of the account written at `stamp` (YYYYMMDDhhmmss) along the import's road.
void CountAt(std::u16string_view account, std::u16string text, int64_t stamp) {
  int64_t words = 0, newWords = 0;
  CountImportedText(std::move(text), account, Icq, [](std::u16string&) {}, [](std::u16string_view) { return false; },
                    words, newWords, WallClockOfStamp(stamp));
}

class Timeline : public ::testing::Test {
 protected:
  void SetUp() override { StartAgain(); }
  void TearDown() override {
    CloseTimeline();
    ReleaseStores();
  }

  // What a restart does: the stores read again, the timeline with them.
  void StartAgain() {
    CloseTimeline();
    ReleaseStores();
    LoadStores(FPlugin.Path());
    OpenTimeline(FPlugin.Path());
  }

  std::vector<std::u16string> Lines(uint8_t protocol, std::u16string_view key, TPeriodKind by,
                                    std::optional<std::u16string> word = std::nullopt) {
    TTimelineQuery query{protocol, std::u16string(key), std::move(word), by};
    return TimelineLines(OpenedTimeline(), FindAccount(protocol, key), query);
  }

  // The sum rule where every count is dated: each word's days add up to its count in the store.
  void ExpectEveryCountDated() {
    const TTimelineFile* timeline = OpenedTimeline();
    ASSERT_NE(timeline, nullptr);
    for (uint8_t protocol = 0; protocol < ProtocolCount; ++protocol) {
      if (!ProtocolStores()[protocol]) continue;
      for (const auto& [key, words] : *ProtocolStores()[protocol]) {
        std::map<std::u16string, int64_t> dated;
        timeline->ForEachCount(protocol, key, std::nullopt,
                               [&](std::u16string_view word, int32_t, int64_t count) { dated[std::u16string(word)] += count; });
        std::map<std::u16string, int64_t> stored;
        for (const auto& [word, count] : words.InOrder()) stored[std::u16string(word)] = count;
        EXPECT_EQ(dated, stored) << "account " << Utf16ToUtf8(key);
      }
    }
  }

  // The statistics window's deletion and clearing: the words leave the account and their counts
  // leave `_total`.
  static void TakeOffTotal(std::u16string_view word, int32_t count) {
    WordTable& total = EnsureAccount(0, TotalAccount);
    const int32_t* now = total.Find(word);
    if (now == nullptr) return;
    if (*now <= count) total.Remove(word);
    else total.Set(word, *now - count);
  }
  static void DeleteWord(std::u16string_view key, std::u16string_view word) {
    WordTable& account = EnsureAccount(Icq, key);
    const int32_t count = *account.Find(word);
    account.Remove(word);
    PendingTimeline().WordRemoved(Icq, key, word);
    TakeOffTotal(word, count);
  }
  static void ClearAccount(uint8_t protocol, std::u16string_view key) {
    WordTable& account = EnsureAccount(protocol, key);
    if (protocol != 0)
      for (const auto& [word, count] : account.InOrder()) TakeOffTotal(word, count);
    account.Clear();
    PendingTimeline().AccountCleared(protocol, key);
  }

  TemporaryFolder FPlugin;
};

// apple banana apple (Mon 30 Dec 2024), banana cherry (Thu 2 Jan 2025), cherry cherry date
// (Wed 15 Jan 2025) to Ann; one "apple" to Bob on 2 Jan.
void CountTheFixture() {
  CountAt(Ann, u"apple banana apple", 20241230100000);
  CountAt(Ann, u"banana cherry", 20250102110000);
  CountAt(Ann, u"cherry cherry date", 20250115090000);
  CountAt(Bob, u"apple", 20250102200000);
}

TEST_F(Timeline, CountsWordsDistinctAndNewWordsByPeriod) {
  CountTheFixture();
  SaveStores(FPlugin.Path());
  using Texts = std::vector<std::u16string>;
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Month), (Texts{u"2024-12\t3\t2\t2", u"2025-01\t5\t3\t2"}));
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Week), (Texts{u"2025-W01\t5\t3\t3", u"2025-W03\t3\t2\t1"}));
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Year), (Texts{u"2024\t3\t2\t2", u"2025\t5\t3\t2"}));
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Day, u"Cherry"), (Texts{u"2025-01-02\t1", u"2025-01-15\t2"}));
  EXPECT_EQ(Lines(0, TotalAccount, TPeriodKind::Month), (Texts{u"2024-12\t3\t2\t2", u"2025-01\t6\t4\t2"}))
      << "the total is every account's sum, Bob's apple is not new in it";
  TTimelineQuery fromTheTenth{Icq, std::u16string(Ann), std::nullopt, TPeriodKind::Day, DayNumber({2025, 1, 10}), std::nullopt};
  EXPECT_EQ(TimelineLines(OpenedTimeline(), FindAccount(Icq, Ann), fromTheTenth), (Texts{u"2025-01-15\t3\t2\t1"}))
      << "a period leaves out earlier days, and words first used before it are not new";
  ExpectEveryCountDated();
  StartAgain();
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Year), (Texts{u"2024\t3\t2\t2", u"2025\t5\t3\t2"})) << "read back after a restart";
}

TEST_F(Timeline, TellsWhenEachWordWasFirstAndLastUsed) {
  CountTheFixture();
  SaveStores(FPlugin.Path());
  // Counted before dates were kept: Apple's first use lies before the timeline; Fig has no date.
  EnsureAccount(Icq, Ann).Set(u"Apple", 3);
  EnsureAccount(Icq, Ann).Set(u"Fig", 1);
  const TWordUseDaysTable uses = WordUses(OpenedTimeline(), FindAccount(Icq, Ann), Icq, Ann);
  std::map<std::u16string, std::pair<std::optional<int32_t>, std::optional<int32_t>>> shown;
  for (const auto& [word, use] : uses) shown[word] = {use.First, use.Last};
  const int32_t dec30 = DayNumber({2024, 12, 30}), jan2 = DayNumber({2025, 1, 2}), jan15 = DayNumber({2025, 1, 15});
  EXPECT_EQ(shown, (decltype(shown){{u"Apple", {std::nullopt, dec30}},
                                    {u"Banana", {dec30, jan2}},
                                    {u"Cherry", {jan2, jan15}},
                                    {u"Date", {jan15, jan15}}}));
  EXPECT_TRUE(WordUses(nullptr, FindAccount(Icq, Ann), Icq, Ann).empty());
}

// Four days whose distinct words follow V = N^0.5 exactly: 1 word (1 distinct), then 4 (2), 16
// (4) and 64 (8) written in all.
void CountHeapsFixture() {
  auto repeated = [](std::u16string_view word, int times) {
    std::u16string text;
    for (int time = 0; time < times; ++time) (text += word) += u' ';
    return text;
  };
  CountAt(Ann, u"alpha", 20250301100000);
  CountAt(Ann, u"alpha alpha bravo", 20250302100000);
  CountAt(Ann, repeated(u"alpha", 10) + u"charlie delta", 20250303100000);
  CountAt(Ann, repeated(u"bravo", 44) + u"echo foxtrot golf hotel", 20250310100000);
}

TEST_F(Timeline, VocabularyGrowsDayByDayWithItsHeapsExponent) {
  CountHeapsFixture();
  SaveStores(FPlugin.Path());
  auto growth = [](std::optional<int32_t> from) {
    TTimelineQuery query{Icq, std::u16string(Ann), std::nullopt, TPeriodKind::Month, from, std::nullopt, true};
    std::vector<std::pair<int64_t, int64_t>> points;
    for (const TGrowthPoint& point : TimelineTable(OpenedTimeline(), FindAccount(Icq, Ann), query).Growth)
      points.emplace_back(point.Words, point.Distinct);
    return points;
  };
  using Points = std::vector<std::pair<int64_t, int64_t>>;
  EXPECT_EQ(growth(std::nullopt), (Points{{1, 1}, {4, 2}, {16, 4}, {64, 8}})) << "one point per day, not per month";
  EXPECT_EQ(growth(DayNumber({2025, 3, 3})), (Points{{12, 3}, {60, 8}})) << "a period's curve begins with it";
  std::vector<TGrowthPoint> points;
  for (const auto& [words, distinct] : growth(std::nullopt)) points.push_back({words, distinct});
  const auto fit = FitHeaps(points);
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->Exponent, 0.5, 1e-9);
  EXPECT_NEAR(fit->Coefficient, 1.0, 1e-9);
  EXPECT_FALSE(FitHeaps({{5, 3}})) << "one point fits no line";
  EXPECT_FALSE(FitHeaps({{5, 3}, {5, 3}})) << "nor do points of one length";
}

TEST_F(Timeline, ShowsCountsOlderThanTheTimelineAsUndated) {
  // A profile from before the timeline: store files only.
  CloseTimeline();
  for (std::u16string_view word : {u"Apple", u"Apple", u"Pear"}) {
    EnsureAccount(Icq, Ann).Add(word);
    EnsureAccount(0, TotalAccount).Add(word);
  }
  SaveStores(FPlugin.Path());
  StartAgain();
  using Texts = std::vector<std::u16string>;
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Month), (Texts{u"undated\t3\t2\t2"}));
  EXPECT_FALSE(FileExists(BaseFolder(FPlugin.Path()) + std::string(TimelineFileName))) << "asking creates no file";
  CountAt(Ann, u"apple kiwi", 20250301120000);
  SaveStores(FPlugin.Path());
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Month), (Texts{u"undated\t3\t2\t2", u"2025-03\t2\t2\t1"}))
      << "apple was used before the timeline began: not new";
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Month, u"Apple"), (Texts{u"undated\t2", u"2025-03\t1"}));
}

// Pending counts against a plain map: days in and out of order, sums of accounts (with days
// known and new), counts taken off, a word forgotten.
TEST(PendingCounts, AgreeWithAPlainMapWhateverTheOrderOfDays) {
  std::mt19937 random(9);
  using TReference = std::map<std::pair<uint32_t, int32_t>, int64_t>;
  const auto contents = [](const TPendingDays& days) {
    TReference seen;
    for (const auto& [key, count] : days.Counts) {
      EXPECT_TRUE(seen.emplace(std::pair{key.WordId, key.Day}, count).second) << "each word and day once";
    }
    return seen;
  };
  const uint32_t words[] = {PendingWords().Intern(WordTable::Hashed(u"Alpha")), PendingWords().Intern(WordTable::Hashed(u"Beta"))};
  TPendingDays sum;
  TReference sumReference;
  for (int account = 0; account < 6; ++account) {
    TPendingDays days;
    TReference reference;
    // In the order of time first, then at random (a history whose blocks are not in order).
    for (int index = 0; index < 300; ++index) {
      const uint32_t word = words[random() % 2];
      // Odd accounts write every other day: the sum meets days it has and days it lacks.
      const int32_t step = 1 + account % 2;
      const int32_t day = 20000 + step * (index < 100 ? index / 3 : static_cast<int32_t>(random() % (40 + account * 20)));
      days.Add(word, day, 1);
      ++reference[{word, day}];
    }
    ASSERT_EQ(contents(days), reference) << "account " << account;
    ASSERT_EQ(days.Counts.Size(), reference.size());
    sum.AddAll(days, account % 3 == 2 ? -1 : 1);
    for (const auto& [key, count] : reference) sumReference[key] += account % 3 == 2 ? -count : count;
    ASSERT_EQ(contents(sum), sumReference) << "after account " << account;
  }
  *sum.Counts.Find(words[0], 20001) += 5;
  sumReference[{words[0], 20001}] += 5;
  EXPECT_EQ(sum.Counts.Find(words[0], 19999), nullptr);
  sum.ForgetWord(u"Beta");
  std::erase_if(sumReference, [&](const auto& entry) { return entry.first.first == words[1]; });
  EXPECT_EQ(contents(sum), sumReference);
}

// Runs `sql` on the database with `texts` bound in turn as UTF-16 units.
void RunWithTexts(sqlite3* database, const char* sql, const std::vector<std::u16string_view>& texts) {
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(database, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
  for (size_t index = 0; index < texts.size(); ++index)
    sqlite3_bind_blob(statement, static_cast<int>(index + 1), texts[index].data(), static_cast<int>(texts[index].size() * 2), SQLITE_STATIC);
  EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(database);
  sqlite3_finalize(statement);
}

// A file of the earlier layout, a row per account, word and day, with a save of it cut short
// after the store files were replaced: opened, it shows the same counts and finishes the save.
TEST_F(Timeline, TakesInAFileOfRowsPerDayWithItsSaveCutShort) {
  CountTheFixture();
  CountAt(Ann, u"fig", 20250301100000);
  SaveStores(FPlugin.Path());
  CloseTimeline();
  const std::string path = BaseFolder(FPlugin.Path()) + std::string(TimelineFileName);
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  const auto digest = [&](uint8_t protocol, std::u16string_view key) {
    return static_cast<int64_t>(StoreFileDigest(ReadBytes(ProtocolFolder(FPlugin.Path(), protocol) + StoreFileName(key))));
  };
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(database, R"(
    CREATE TABLE accounts(id INTEGER PRIMARY KEY, protocol INTEGER NOT NULL, key BLOB NOT NULL, UNIQUE(protocol, key));
    CREATE TABLE words(id INTEGER PRIMARY KEY, word BLOB NOT NULL UNIQUE);
    CREATE TABLE counts(account INTEGER NOT NULL, word INTEGER NOT NULL, day INTEGER NOT NULL, count INTEGER NOT NULL,
      PRIMARY KEY(account, word, day)) WITHOUT ROWID;
    CREATE TABLE staged_accounts(account INTEGER PRIMARY KEY, digest INTEGER NOT NULL, cleared INTEGER NOT NULL);
    CREATE TABLE staged_word_counts(account INTEGER NOT NULL, word INTEGER NOT NULL, day INTEGER NOT NULL, count INTEGER NOT NULL,
      PRIMARY KEY(account, word, day)) WITHOUT ROWID;)", nullptr, nullptr, nullptr), SQLITE_OK);
  RunWithTexts(database, "INSERT INTO accounts VALUES(1, 3, ?1), (2, 3, ?2), (3, 0, ?3)", {Ann, Bob, TotalAccount});
  RunWithTexts(database, "INSERT INTO words VALUES(1, ?1), (2, ?2), (3, ?3), (4, ?4), (5, ?5)",
               {u"Apple", u"Banana", u"Cherry", u"Date", u"Fig"});
  // The fixture by day in Ann's, Bob's and `_total`'s rows; Fig only staged.
  const int64_t dec30 = DayNumber({2024, 12, 30}), jan2 = DayNumber({2025, 1, 2}), jan15 = DayNumber({2025, 1, 15});
  std::string rows;
  for (const auto& [account, word, day, count] :
       std::vector<std::array<int64_t, 4>>{{1, 1, dec30, 2}, {1, 2, dec30, 1}, {1, 2, jan2, 1}, {1, 3, jan2, 1}, {1, 3, jan15, 2},
                                           {1, 4, jan15, 1}, {2, 1, jan2, 1}, {3, 1, dec30, 2}, {3, 1, jan2, 1}, {3, 2, dec30, 1},
                                           {3, 2, jan2, 1}, {3, 3, jan2, 1}, {3, 3, jan15, 2}, {3, 4, jan15, 1}})
    rows += "INSERT INTO counts VALUES(" + std::to_string(account) + "," + std::to_string(word) + "," + std::to_string(day) + "," +
            std::to_string(count) + ");";
  const int64_t mar1 = DayNumber({2025, 3, 1});
  rows += "INSERT INTO staged_word_counts VALUES(1, 5, " + std::to_string(mar1) + ", 1), (3, 5, " + std::to_string(mar1) + ", 1);";
  rows += "INSERT INTO staged_accounts VALUES(1, " + std::to_string(digest(Icq, Ann)) + ", 0), (3, " +
          std::to_string(digest(0, TotalAccount)) + ", 0);";
  ASSERT_EQ(sqlite3_exec(database, rows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
  sqlite3_close(database);

  StartAgain();
  using Texts = std::vector<std::u16string>;
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Month), (Texts{u"2024-12\t3\t2\t2", u"2025-01\t5\t3\t2", u"2025-03\t1\t1\t1"}));
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Day, u"Cherry"), (Texts{u"2025-01-02\t1", u"2025-01-15\t2"}));
  ExpectEveryCountDated();
  // Counted on, the file keeps only its own layout.
  CountAt(Bob, u"apple", 20250302100000);
  SaveStores(FPlugin.Path());
  StartAgain();
  EXPECT_EQ(Lines(Icq, Bob, TPeriodKind::Month), (Texts{u"2025-01\t1\t1\t1", u"2025-03\t1\t1\t0"}));
  ExpectEveryCountDated();
}

// A packed row cut short or with its days out of order: reading it is an error, not a crash or
// a wrong figure, and the store files are saved all the same.
TEST_F(Timeline, ADamagedPackedRowIsAnErrorAndTheStoresAreStillSaved) {
  for (const char* damage : {"X'05'", "X'0901' || X'0401'"}) {
    SCOPED_TRACE(damage);
    CountTheFixture();
    SaveStores(FPlugin.Path());
    CloseTimeline();
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((BaseFolder(FPlugin.Path()) + std::string(TimelineFileName)).c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, (std::string("UPDATE day_counts SET days = ") + damage).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
    StartAgain();
    try {
      Lines(Icq, Ann, TPeriodKind::Month);
      ADD_FAILURE() << "no error";
    } catch (const ETimelineError& error) {
      EXPECT_NE(std::string(error.what()).find(BaseFolder(FPlugin.Path()) + std::string(TimelineFileName)), std::string::npos) << error.what();
    }
    CountAt(Ann, u"apple", 20250301100000);
    EXPECT_NO_THROW(SaveStores(FPlugin.Path()));
    StartAgain();
    EXPECT_EQ(*FindAccount(Icq, Ann)->Find(u"Apple"), 3);
    // The next case begins with nothing.
    CloseTimeline();
    ReleaseStores();
    std::filesystem::remove_all(FPlugin.Path());
    std::filesystem::create_directories(FPlugin.Path());
    StartAgain();
  }
}

// A damaged row costs its own dates, never the file: neither a save that adds to the row nor one
// that clears its account or deletes its word sets the timeline aside.
TEST_F(Timeline, ASaveDropsADamagedRowAndKeepsTheOtherDates) {
  using Texts = std::vector<std::u16string>;
  struct TCase {
    const char* Name;
    std::function<void()> Change;
  };
  const TCase cases[] = {
      {"counted again",
       [] {
         CountAt(Ann, u"apple", 20250301100000);
         CountAt(Bob, u"apple", 20250301100000);
       }},
      {"cleared and deleted",
       [] {
         ClearAccount(Icq, Bob);
         DeleteWord(Ann, u"Apple");
       }},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    CountTheFixture();
    SaveStores(FPlugin.Path());
    CloseTimeline();
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((BaseFolder(FPlugin.Path()) + std::string(TimelineFileName)).c_str(), &database), SQLITE_OK);
    // "Apple" in UTF-16LE: its rows in Ann's account, Bob's and the total.
    ASSERT_EQ(sqlite3_exec(database, "UPDATE day_counts SET days = X'05' WHERE word = (SELECT id FROM words WHERE word = X'4100700070006C006500')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(database);
    StartAgain();
    test.Change();
    SaveStores(FPlugin.Path());
    StartAgain();
    EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Year, u"Cherry"), (Texts{u"2025\t3"}));
    EXPECT_EQ(Lines(0, TotalAccount, TPeriodKind::Year, u"Cherry"), (Texts{u"2025\t3"}));
    EXPECT_FALSE(FileExists(BaseFolder(FPlugin.Path()) + std::string(TimelineFileName) + ".damaged"));
    if (test.Name == std::string("counted again")) {
      EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Month, u"Apple"), (Texts{u"undated\t2", u"2025-03\t1"}));
      EXPECT_EQ(Lines(0, TotalAccount, TPeriodKind::Month, u"Apple"), (Texts{u"undated\t3", u"2025-03\t2"}));
    }
    // The next case begins with nothing.
    for (std::u16string_view key : {Ann, Bob}) ClearAccount(Icq, key);
    ClearAccount(0, TotalAccount);
    SaveStores(FPlugin.Path());
  }
}

// An import's tally gives the timeline its dated counts at each save, each once, and what it
// holds when it ends; its undated counts stay undated.
TEST_F(Timeline, AnImportsTallyIsDatedOnceAcrossSaves) {
  const auto countInto = [](TCountedWordsTally& tally, std::u16string text, std::optional<int64_t> stamp) {
    int64_t words = 0, newWords = 0;
    CountImportedTextInPlace(text, Ann, Icq, [](std::u16string&) {}, [](std::u16string_view) { return false; }, words, newWords,
                             stamp ? std::optional(WallClockOfStamp(*stamp)) : std::nullopt, &tally);
  };
  using Texts = std::vector<std::u16string>;
  {
    TCountedWordsTally tally;
    countInto(tally, u"apple banana", 20250102100000);
    countInto(tally, u"cherry", std::nullopt);
    SaveStores(FPlugin.Path());
    EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Day), (Texts{u"undated\t1\t1\t1", u"2025-01-02\t2\t2\t2"}));
    countInto(tally, u"apple", 20250102110000);
    countInto(tally, u"apple", 20250103100000);
    SaveStores(FPlugin.Path());
    EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Day), (Texts{u"undated\t1\t1\t1", u"2025-01-02\t3\t2\t2", u"2025-01-03\t1\t1\t0"}));
    countInto(tally, u"date", 20250104100000);
  }
  SaveStores(FPlugin.Path());
  StartAgain();
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Day),
            (Texts{u"undated\t1\t1\t1", u"2025-01-02\t3\t2\t2", u"2025-01-03\t1\t1\t0", u"2025-01-04\t1\t1\t1"}));
  EXPECT_EQ(Lines(0, TotalAccount, TPeriodKind::Day), Lines(Icq, Ann, TPeriodKind::Day));
}

TEST_F(Timeline, DeletionsAndClearingApplyToTheTimeline) {
  struct TCase {
    const char* Name;
    bool SavedBefore;  // the deleted counts are in the file already, or only in memory
  };
  for (const TCase& test : {TCase{"saved", true}, TCase{"unsaved", false}}) {
    SCOPED_TRACE(test.Name);
    CountTheFixture();
    if (test.SavedBefore) SaveStores(FPlugin.Path());
    DeleteWord(Ann, u"Apple");
    CountAt(Ann, u"apple", 20250201100000);  // said again after the deletion
    ClearAccount(Icq, Bob);
    SaveStores(FPlugin.Path());
    ExpectEveryCountDated();
    EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Day, u"Apple"), (std::vector<std::u16string>{u"2025-02-01\t1"}));
    StartAgain();
    ExpectEveryCountDated();
    // Clearing the total itself leaves every account as it was.
    ClearAccount(0, TotalAccount);
    CountAt(Ann, u"fig", 20250301100000);
    SaveStores(FPlugin.Path());
    ExpectEveryCountDated();
    EXPECT_EQ(Lines(0, TotalAccount, TPeriodKind::Year), (std::vector<std::u16string>{u"2025\t1\t1\t1"}));
    // The next case begins with nothing.
    for (std::u16string_view key : {Ann, Bob}) ClearAccount(Icq, key);
    ClearAccount(0, TotalAccount);
    SaveStores(FPlugin.Path());
    ExpectEveryCountDated();
  }
}

TEST_F(Timeline, DatesWhatIsWrittenNowToday) {
  const TSettings settings;
  for (std::u16string text : {u"kiwi plum kiwi", u"plum pear"}) CountWords(text, Icq, Ann, settings);
  DeleteWord(Ann, u"Pear");
  SaveStores(FPlugin.Path());
  const std::u16string today = PeriodText(DayOf(WallClockNow()), TPeriodKind::Day);
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Day), (std::vector<std::u16string>{today + u"\t4\t2\t2"}));
  const auto hours = OpenedTimeline()->MessagesByHour(Icq, Ann);
  EXPECT_EQ(std::accumulate(hours.begin(), hours.end(), int64_t{0}), 2);
  EXPECT_EQ(OpenedTimeline()->MessagesByHour(0, TotalAccount), hours);
  ExpectEveryCountDated();
}

// A timeline that is there but cannot be opened now (a read-only profile, a file in the way) is
// an error for the commands that read it, not every count shown undated, and costs it nothing.
TEST_F(Timeline, OneThatCannotBeOpenedIsAnErrorForReaders) {
  CountTheFixture();
  SaveStores(FPlugin.Path());
  const std::string path = BaseFolder(FPlugin.Path()) + std::string(TimelineFileName);
  CloseTimeline();
  std::filesystem::create_directory(path + "-wal");
  StartAgain();
  try {
    ReadableTimeline();
    ADD_FAILURE() << "no error";
  } catch (const ETimelineError& error) {
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
  CloseTimeline();
  std::filesystem::remove(path + "-wal");
  StartAgain();
  ASSERT_NE(ReadableTimeline(), nullptr);
  ExpectEveryCountDated();
}

TEST_F(Timeline, BeginsANewFileBesideADamagedOne) {
  const std::string path = BaseFolder(FPlugin.Path()) + std::string(TimelineFileName);
  WriteBytes(path, std::string(4096, 'x'));
  StartAgain();
  CountTheFixture();
  SaveStores(FPlugin.Path());
  EXPECT_EQ(ReadBytes(path + ".damaged"), std::string(4096, 'x'));
  EXPECT_EQ(Lines(Icq, Bob, TPeriodKind::Year), (std::vector<std::u16string>{u"2025\t1\t1\t1"}));
  ExpectEveryCountDated();
}

// Stops the process at one moment of the save: after the timeline staged it, or after the store
// files were replaced.
class TStopInSave : public TStoreSaveCompanion {
 public:
  TStopInSave(TStoreSaveCompanion* timeline, bool afterReplace) : FTimeline(timeline), FAfterReplace(afterReplace) {}
  void BeforeReplace(const std::vector<TSavedAccountFile>& files) override {
    FTimeline->BeforeReplace(files);
    if (!FAfterReplace) ::_exit(0);
  }
  void AfterReplace(const std::vector<TSavedAccountFile>&) override { ::_exit(0); }

 private:
  TStoreSaveCompanion* FTimeline;
  bool FAfterReplace;
};

// Messages of three accounts over forty days, a few words each.
void CountABatch(std::mt19937& random) {
  const std::u16string_view accounts[] = {Ann, Bob, u"14 - Cid"};
  const std::u16string_view words[] = {u"one", u"two", u"three", u"four", u"five", u"six", u"seven"};
  for (int message = 0; message < 60; ++message) {
    std::u16string text;
    for (int word = 0; word < 4; ++word) (text += words[random() % 7]) += u' ';
    CountAt(accounts[random() % 3], text, 20250101000000 + int64_t(random() % 28) * 1000000 + (random() % 24) * 10000);
  }
}

// Runs `child` in a process of its own and waits for its end, or kills it after `lifetime`.
// A database connection must not cross a fork: the timeline is closed first and opened by the
// child.
void RunChild(const std::string& plugin, const std::function<void()>& child, std::chrono::milliseconds lifetime) {
  CloseTimeline();
  const pid_t process = ::fork();
  ASSERT_GE(process, 0);
  if (process == 0) {
    OpenTimeline(plugin);
    child();
    ::_exit(0);
  }
  if (lifetime.count() > 0) {
    std::this_thread::sleep_for(lifetime);
    ::kill(process, SIGKILL);
  }
  int status = 0;
  ::waitpid(process, &status, 0);
}

TEST_F(Timeline, AgreesWithTheStoresAfterASaveCutShort) {
  for (const bool afterReplace : {false, true}) {
    SCOPED_TRACE(afterReplace ? "stopped after the files were replaced" : "stopped before the files were replaced");
    std::mt19937 random(afterReplace ? 1 : 2);
    CountABatch(random);
    SaveStores(FPlugin.Path());
    RunChild(FPlugin.Path(), [&] {
      CountABatch(random);
      TStopInSave stop(StoreSaveCompanion(), afterReplace);
      SetStoreSaveCompanion(&stop);
      SaveStores(FPlugin.Path());
    }, std::chrono::milliseconds(0));
    StartAgain();
    ExpectEveryCountDated();
  }
}

// The messages by hour of a save cut short after its files were replaced reach the timeline at the
// next start, staged as this version stages them and as an earlier one did (a row per hour).
TEST_F(Timeline, MessagesByHourOfASaveCutShortAreMergedAtTheNextStart) {
  const auto messages = [](uint8_t protocol, std::u16string_view key) {
    const auto hours = OpenedTimeline()->MessagesByHour(protocol, key);
    return std::accumulate(hours.begin(), hours.end(), int64_t{0});
  };
  std::mt19937 random(3);
  CountABatch(random);
  SaveStores(FPlugin.Path());
  const int64_t before = messages(0, TotalAccount);
  RunChild(FPlugin.Path(), [&] {
    CountABatch(random);
    TStopInSave stop(StoreSaveCompanion(), true);
    SetStoreSaveCompanion(&stop);
    SaveStores(FPlugin.Path());
  }, std::chrono::milliseconds(0));
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open((BaseFolder(FPlugin.Path()) + std::string(TimelineFileName)).c_str(), &database), SQLITE_OK);
  RunWithTexts(database, "INSERT INTO staged_hours SELECT id, 5, 2 FROM accounts WHERE protocol = 0 AND key = ?1", {TotalAccount});
  sqlite3_close(database);
  StartAgain();
  EXPECT_EQ(before, 60);
  EXPECT_EQ(messages(0, TotalAccount), 60 + 60 + 2);
  EXPECT_EQ(messages(Icq, Ann) + messages(Icq, Bob) + messages(Icq, u"14 - Cid"), 60 + 60);
}

// A save cut short whose staged changes are then found damaged: those changes stay undated, and
// the file with every other date in it is kept, not set aside.
TEST_F(Timeline, DamagedStagedChangesAreLeftUndated) {
  CountTheFixture();
  SaveStores(FPlugin.Path());
  RunChild(FPlugin.Path(), [&] {
    CountAt(Ann, u"cherry", 20250301100000);
    TStopInSave stop(StoreSaveCompanion(), true);
    SetStoreSaveCompanion(&stop);
    SaveStores(FPlugin.Path());
  }, std::chrono::milliseconds(0));
  const std::string path = BaseFolder(FPlugin.Path()) + std::string(TimelineFileName);
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(database, "UPDATE staged_changes SET changes = X'80'", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_GT(sqlite3_changes(database), 0);
  sqlite3_close(database);
  StartAgain();
  using Texts = std::vector<std::u16string>;
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Year, u"Cherry"), (Texts{u"undated\t1", u"2025\t3"}));
  EXPECT_EQ(Lines(Icq, Ann, TPeriodKind::Year, u"Banana"), (Texts{u"2024\t1", u"2025\t1"}));
  EXPECT_FALSE(FileExists(path + ".damaged"));
}

// Holds a save between staging and replacing, after saying so with a file.
class TPauseInSave : public TStoreSaveCompanion {
 public:
  TPauseInSave(TStoreSaveCompanion* timeline, std::string signal) : FTimeline(timeline), FSignal(std::move(signal)) {}
  void BeforeReplace(const std::vector<TSavedAccountFile>& files) override {
    FTimeline->BeforeReplace(files);
    WriteBytes(FSignal, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  void AfterReplace(const std::vector<TSavedAccountFile>& files) override { FTimeline->AfterReplace(files); }

 private:
  TStoreSaveCompanion* FTimeline;
  std::string FSignal;
};

TEST_F(Timeline, AnotherProgramsSaveInProgressIsNotTakenForOneCutShort) {
  std::mt19937 random(5);
  CountABatch(random);
  SaveStores(FPlugin.Path());
  CloseTimeline();
  const std::string staged = FPlugin.Path() + "staged";
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    OpenTimeline(FPlugin.Path());
    CountABatch(random);
    TPauseInSave pause(StoreSaveCompanion(), staged);
    SetStoreSaveCompanion(&pause);
    SaveStores(FPlugin.Path());
    ::_exit(0);
  }
  for (int wait = 0; wait < 1000 && !FileExists(staged); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // This program opens the timeline while the other's save is staged.
  OpenTimeline(FPlugin.Path());
  EXPECT_NE(OpenedTimeline(), nullptr);
  int status = 0;
  ::waitpid(other, &status, 0);
  ASSERT_TRUE(FileExists(staged));
  StartAgain();
  ExpectEveryCountDated();
}

TEST_F(Timeline, AgreesWithTheStoresAfterKillsAtRandomMoments) {
  std::mt19937 random(27);
  for (int kill = 0; kill < 12; ++kill) {
    RunChild(FPlugin.Path(), [&] {
      for (;;) {
        CountABatch(random);
        SaveStores(FPlugin.Path());
      }
    }, std::chrono::milliseconds(20 + random() % 150));
    StartAgain();
    ExpectEveryCountDated();
    if (HasFailure()) return;
  }
  ASSERT_NE(FindAccount(0, TotalAccount), nullptr) << "the children saved something";
}

}  // namespace
}  // namespace lexovar::test
