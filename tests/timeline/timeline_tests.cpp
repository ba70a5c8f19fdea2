// The timeline beside the stores: counts by period against a hand-worked fixture, counts older
// than the timeline shown as undated, deletions, a damaged file, and kills at any moment of a
// save leaving the timeline in agreement with the stores.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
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
