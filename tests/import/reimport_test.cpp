// History files and text histories imported again: what was counted before is not counted again,
// what was added at the end is, a file changed before its end is counted in full, and
// count-again brings back the old doubling.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/utf.h"
#include "plugin/import/last_import_undo.h"
#include "plugin/import/text_history_reader.h"
#include "plugin/store/protocols.h"
#include "plugin/store/store_files.h"
#include "tests/import/import_run_fixture.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar {
namespace {

using TOwnTexts = std::vector<std::string>;

// One own message a record, with a received one after each so that records and own messages
// differ in number.
std::string HistoryFileOf(const TOwnTexts& texts) {
  THistoryFile file{"123", "Anna", {}};
  for (const std::string& text : texts) {
    file.Records.push_back({true, text, "", false});
    file.Records.push_back({false, "reply", "", false});
  }
  return WriteHistoryFile(file);
}

// One own block a message (its lines split at "\n"), each dated a day later, after a block of
// the contact.
std::string TextHistoryOf(const TOwnTexts& texts, int firstDay = 1, int year = 2007) {
  TTextHistory history;
  history.Encoding = TTextEncoding::Utf8;
  history.Blocks.push_back({false, u"Anna (09:00:00 1/01/2007)", {u"hi"}});
  int day = firstDay;
  for (const std::string& text : texts) {
    const std::u16string date = Utf8ToUtf16OrEmpty(std::to_string(day++) + "/01/" + std::to_string(year));
    TTextBlock& block = history.Blocks.emplace_back(TTextBlock{true, u"Me (12:00:00 " + date + u")", {}});
    for (const std::ranges::subrange line : std::views::split(text, '\n')) {
      block.Lines.push_back(Utf8ToUtf16OrEmpty(std::string(line.begin(), line.end())));
    }
  }
  return WriteTextHistory(history);
}

struct TSourceFile {
  uint8_t Source;
  const char* Name;
  std::string (*Write)(const TOwnTexts&);
  uint8_t Protocol;
  std::u16string_view Account;
};

const TSourceFile SourceFiles[] = {
    {HistoryFilesSource, "InfICQ_1.ysv", HistoryFileOf, 2, u"123 - Anna"},
    {TextHistoriesSource, "321.txt", [](const TOwnTexts& texts) { return TextHistoryOf(texts); }, TextHistoryProtocol,
     u"321 - Anna"},
};

class Reimport : public TImportRunFixture {
 protected:
  void Put(const TSourceFile& file, const TOwnTexts& texts, const std::string& name = {}) {
    test::WriteBytes(FHistories.Path() + (name.empty() ? file.Name : name), file.Write(texts));
  }
  bool Import(const TSourceFile& file, bool countAgain = false) {
    return Run(file.Source, FHistories.Path(), {}, countAgain);
  }
  // A run over the folder that hands over to the message loop at every record or line, and is
  // cancelled at its `cancelAt`-th hand-over.
  std::unique_ptr<TImportRun> RunCancelledAt(const TSourceFile& file, int cancelAt) {
    std::unique_ptr<TImportRun> run = NewRun(file.Source);
    run->SetPumpInterval(std::chrono::milliseconds(0));
    run->SetDirectory(FHistories.Path());
    int handOvers = 0;
    FView.OnLetMessagesRun = [&] {
      if (++handOvers == cancelAt) run->Cancel();
    };
    run->Run();
    FView.OnLetMessagesRun = nullptr;
    return run;
  }
  // The note lines under the file's log line.
  std::vector<std::u16string> Notes() const {
    std::vector<std::u16string> notes;
    for (const std::u16string& line : FView.Lines) {
      if (line.starts_with(u"    ")) notes.push_back(line.substr(4));
    }
    return notes;
  }

  test::TemporaryFolder FHistories;
};

// Each own message is one word, so a word's count tells how often its message was counted.
TEST_F(Reimport, CountsOnlyWhatWasNotCountedBefore) {
  struct TCase {
    const char* What;
    TOwnTexts Before, After;
    std::vector<std::u16string> Notes;
    std::u16string_view Word;
    int32_t WordCount;  // after both imports
  };
  const TCase cases[] = {
      {"unchanged", {"alpha", "beta"}, {"alpha", "beta"}, {u"new 0, before 2"}, u"Beta", 1},
      {"grown", {"alpha", "beta"}, {"alpha", "beta", "gamma"}, {u"new 1, before 2"}, u"Gamma", 1},
      {"grown, first import's words once", {"alpha", "beta"}, {"alpha", "beta", "gamma"}, {u"new 1, before 2"}, u"Alpha", 1},
      {"changed inside", {"alpha", "beta", "gamma"}, {"alpha", "delta", "gamma"}, {u"rewritten", u"new 3, before 0"}, u"Alpha", 2},
      {"cut short", {"alpha", "beta", "gamma"}, {"alpha", "beta"}, {u"rewritten", u"new 2, before 0"}, u"Beta", 2},
      {"changed from its start", {"alpha", "beta"}, {"omega", "beta"}, {u"new 2, before 0"}, u"Beta", 2},
  };
  for (const TSourceFile& file : SourceFiles) {
    for (const TCase& test : cases) {
      SCOPED_TRACE(std::string(file.Name) + ": " + test.What);
      ReleaseStores();
      CountedLedger().Clear();
      Put(file, test.Before);
      ASSERT_TRUE(Import(file));
      EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new " + Utf8ToUtf16OrEmpty(std::to_string(test.Before.size())) + u", before 0"});
      Put(file, test.After);
      ASSERT_TRUE(Import(file));
      EXPECT_EQ(Notes(), test.Notes);
      EXPECT_EQ(CountOf(file.Protocol, file.Account, test.Word), test.WordCount);
    }
  }
}

// Another program's import holds the profile until it has saved: an import of the same file
// meanwhile reads nothing, and one after the save finds it counted.
TEST_F(Reimport, AnImportWaitsForAnotherProgramsImportToBeSaved) {
  const TSourceFile& file = SourceFiles[1];
  Put(file, {"alpha", "beta"});
  LoadStores(FPlugin.Path());
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    char go = 0;
    const bool imported = Import(file) && CountOf(file.Protocol, file.Account, u"Alpha") == 1;
    if (::write(toParent[1], "i", 1) != 1 || ::read(toChild[0], &go, 1) != 1) ::_exit(2);
    SaveStores(FPlugin.Path());
    ::_exit(imported ? 0 : 1);
  }
  char imported = 0;
  ASSERT_EQ(::read(toParent[0], &imported, 1), 1);
  ASSERT_TRUE(Import(file));
  EXPECT_EQ(FView.Lines, std::vector<std::u16string>{u"another program imports"});
  EXPECT_EQ(CountOf(file.Protocol, file.Account, u"Alpha"), 0);
  ASSERT_EQ(::write(toChild[1], "s", 1), 1);
  int status = -1;
  ::waitpid(other, &status, 0);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(Import(file));
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new 0, before 2"});
  EXPECT_EQ(CountOf(file.Protocol, file.Account, u"Alpha"), 1);
  for (int end : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(end);
}

// An undo while another program holds the import claim (it imports, or has not saved its import)
// takes nothing back: it would take back what that import saved so far, which the import then
// reports as counted. Once the claim is let go, the undo works.
TEST_F(Reimport, AnUndoWaitsForAnotherProgramsImport) {
  const TSourceFile& file = SourceFiles[1];
  Put(file, {"alpha", "beta"});
  LoadStores(FPlugin.Path());
  ASSERT_TRUE(Import(file));
  ASSERT_TRUE(SaveStores(FPlugin.Path()));
  const int other = ::open((BaseFolder(FPlugin.Path()) + ".importing").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_THROW(TakeBackLastImport(FPlugin.Path(), Translate), std::runtime_error);
  EXPECT_EQ(CountOf(file.Protocol, file.Account, u"Alpha"), 1);
  ::close(other);
  EXPECT_FALSE(TakeBackLastImport(FPlugin.Path(), Translate).empty());
  EXPECT_EQ(CountOf(file.Protocol, file.Account, u"Alpha"), 0);
}

// Count-again counts everything once more, and the log is the one before the ledger.
TEST_F(Reimport, CountAgainDoublesAsBefore) {
  for (const TSourceFile& file : SourceFiles) {
    SCOPED_TRACE(file.Name);
    ReleaseStores();
    Put(file, {"alpha", "beta"});
    ASSERT_TRUE(Import(file));
    ASSERT_TRUE(Import(file, true));
    EXPECT_EQ(FView.Lines, (std::vector<std::u16string>{Utf8ToUtf16OrEmpty(file.Name) + u"....... ok 2/0", u"Finished"}));
    EXPECT_EQ(CountOf(0, u"_total", u"Alpha"), 2);
    // What count-again read is known: the next plain import counts nothing.
    ASSERT_TRUE(Import(file));
    EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new 0, before 2"});
  }
}

// A file is known by what it holds: moved to another folder, or into the archive under another
// name, it counts nothing again; another file of the same name and account counts in full.
TEST_F(Reimport, AFileIsKnownByItsContentNotItsPlace) {
  const TSourceFile& history = SourceFiles[0];
  Put(history, {"alpha", "beta"});
  ASSERT_TRUE(Import(history));
  std::filesystem::remove(FHistories.Path() + history.Name);
  std::filesystem::create_directory(FHistories.Path() + "Archive");
  Put(history, {"alpha", "beta"}, "Archive/InfICQ_7.ahf");
  ASSERT_TRUE(Import(history));
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new 0, before 2"});

  const TSourceFile& text = SourceFiles[1];
  Put(text, {"alpha", "beta"});
  ASSERT_TRUE(Import(text));
  test::TemporaryFolder elsewhere;
  test::WriteBytes(elsewhere.Path() + text.Name, TextHistoryOf({"alpha", "beta"}));
  ASSERT_TRUE(Run(text.Source, elsewhere.Path()));
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new 0, before 2"});
  // The same contact's history in another profile: other days, other blocks.
  test::TemporaryFolder otherProfile;
  test::WriteBytes(otherProfile.Path() + text.Name, TextHistoryOf({"alpha", "beta"}, 5));
  ASSERT_TRUE(Run(text.Source, otherProfile.Path()));
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new 2, before 0"});
  EXPECT_EQ(CountOf(text.Protocol, text.Account, u"Alpha"), 2);

  // Renamed, and later grown: the account and the record it was counted under.
  test::TemporaryFolder renamed;
  test::WriteBytes(renamed.Path() + "321-renamed.txt", TextHistoryOf({"alpha", "beta"}));
  ASSERT_TRUE(Run(text.Source, renamed.Path()));
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new 0, before 2"});
  test::WriteBytes(renamed.Path() + "321-renamed.txt", TextHistoryOf({"alpha", "beta", "gamma"}));
  ASSERT_TRUE(Run(text.Source, renamed.Path()));
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new 1, before 2"});
  EXPECT_EQ(CountOf(text.Protocol, text.Account, u"Gamma"), 1);
  EXPECT_EQ(FindAccount(text.Protocol, u"321-renamed - Anna"), nullptr);
}

// The ledger goes to disk with the stores; a damaged line is kept aside and the rest still
// holds, a damaged value makes its file count as new, and no count is lost.
TEST_F(Reimport, ADamagedLedgerLosesNoCounts) {
  for (const TSourceFile& file : SourceFiles) Put(file, {"alpha", "beta"});
  for (const TSourceFile& file : SourceFiles) ASSERT_TRUE(Import(file));
  SaveStores(FPlugin.Path());
  ReleaseStores();
  const std::string ledger = CountedLedgerPath(FPlugin.Path());
  std::string bytes = test::ReadBytes(ledger);
  const size_t value = bytes.find('\t', bytes.find("\nhistory ")) + 1;
  bytes.replace(value, bytes.find('\n', value) - value, "99999999999999999999999 zz");
  test::WriteBytes(ledger, "\xFF\xFE broken\n" + bytes + "live 2 321 - Anna\tnot a time\n");
  LoadStores(FPlugin.Path());
  EXPECT_TRUE(std::filesystem::exists(ledger + ".damaged"));
  const std::vector<std::u16string> notes[] = {{u"new 2, before 0"}, {u"new 0, before 2"}};
  const int32_t alphas[] = {2, 1};
  for (size_t index = 0; index < std::size(SourceFiles); ++index) {
    const TSourceFile& file = SourceFiles[index];
    SCOPED_TRACE(file.Name);
    ASSERT_TRUE(Import(file));
    EXPECT_EQ(Notes(), notes[index]);
    EXPECT_EQ(CountOf(file.Protocol, file.Account, u"Alpha"), alphas[index]);
  }
}

// A damaged history file is remembered up to its damage: imported again it counts nothing and
// is still named damaged; mended and grown, it counts what follows.
TEST_F(Reimport, ADamagedHistoryFileCountsOnlyWhatFollowsWhatWasRead) {
  THistoryFile file{"123", "Anna", {{true, "alpha", "", false}, {true, "beta", "", false}, {true, "gamma", "", false}},
                    THistoryDamage::TagLengthNine};
  test::WriteBytes(FHistories.Path() + "InfICQ_1.ysv", WriteHistoryFile(file));
  ASSERT_TRUE(Import(SourceFiles[0]));
  ASSERT_TRUE(Import(SourceFiles[0]));
  EXPECT_EQ(FView.Lines, (std::vector<std::u16string>{u"InfICQ_1.ysv....... damaged 0/0", u"    new 0, before 2", u"    read in part: 1",
                                                        u"Finished"}));
  file.Damage = THistoryDamage::None;
  test::WriteBytes(FHistories.Path() + "InfICQ_1.ysv", WriteHistoryFile(file));
  ASSERT_TRUE(Import(SourceFiles[0]));
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new 1, before 2"});
  EXPECT_EQ(CountOf(0, u"_total", u"Alpha"), 1);
  EXPECT_EQ(CountOf(0, u"_total", u"Gamma"), 1);
}

// A cancel wherever it falls leaves a ledger from which the next import counts every own line
// that the cancelled one did not, and only those; a later import counts nothing.
TEST_F(Reimport, ACancelledImportGoesOnWhereItStopped) {
  struct TCase {
    const char* What;
    TOwnTexts Before;       // imported until the cancel
    std::u16string_view CancelAt;  // cancelled once this word is counted
    TOwnTexts After;        // imported again in full
    std::vector<std::u16string> Notes;
    std::vector<std::pair<std::u16string_view, int32_t>> Counts;  // after both imports
  };
  const TOwnTexts threeLines = {"alpha", "beta\ndelta\nepsilon", "gamma"};
  const TCase cases[] = {
      {"after a block's last line", {"alpha", "beta", "gamma"}, u"Beta", {"alpha", "beta", "gamma"}, {u"new 2, before 1"},
       {{u"Alpha", 1}, {u"Beta", 1}, {u"Gamma", 1}}},
      {"inside a block", threeLines, u"Delta", threeLines, {u"new 2, before 1"},
       {{u"Beta", 1}, {u"Delta", 1}, {u"Epsilon", 1}, {u"Gamma", 1}}},
      {"inside the first block", {"beta\ndelta\nepsilon", "gamma"}, u"Delta", {"beta\ndelta\nepsilon", "gamma"},
       {u"new 2, before 0"}, {{u"Beta", 1}, {u"Delta", 1}, {u"Epsilon", 1}, {u"Gamma", 1}}},
      {"inside a block changed since", threeLines, u"Delta", {"alpha", "beta\nomega\nepsilon", "gamma"},
       {u"rewritten", u"new 3, before 0"}, {{u"Alpha", 2}, {u"Beta", 2}, {u"Delta", 1}, {u"Omega", 1}, {u"Epsilon", 1}}},
  };
  const TSourceFile& text = SourceFiles[1];
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.What);
    ReleaseStores();
    CountedLedger().Clear();
    Put(text, test.Before);
    const std::unique_ptr<TImportRun> run = NewRun(TextHistoriesSource);
    run->SetPumpInterval(std::chrono::milliseconds(0));
    run->SetDirectory(FHistories.Path());
    FView.OnLetMessagesRun = [&] {
      if (CountOf(text.Protocol, text.Account, test.CancelAt) == 1) run->Cancel();
    };
    run->Run();
    FView.OnLetMessagesRun = nullptr;
    ASSERT_TRUE(run->Cancelled());
    Put(text, test.After);
    ASSERT_TRUE(Import(text));
    EXPECT_EQ(Notes(), test.Notes);
    ASSERT_TRUE(Import(text));
    EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new 0, before " + Utf8ToUtf16OrEmpty(std::to_string(test.After.size()))});
    for (const auto& [word, count] : test.Counts) EXPECT_EQ(CountOf(text.Protocol, text.Account, word), count) << Utf16ToUtf8(word);
  }
}

// A file imported again is read once to check what was counted of it before: the bar moves
// through that reading, never goes back when counting reads the file again, and ends full.
TEST_F(Reimport, ProgressRisesThroughTheCheckToTheEnd) {
  const TOwnTexts before(300, "alpha");
  TOwnTexts grown = before;
  grown.insert(grown.end(), 100, "beta");
  for (const TSourceFile& file : SourceFiles) {
    for (const TOwnTexts* after : {&before, static_cast<const TOwnTexts*>(&grown)}) {
      SCOPED_TRACE(std::string(file.Name) + (after == &before ? ": unchanged" : ": grown"));
      ReleaseStores();
      CountedLedger().Clear();
      Put(file, before);
      ASSERT_TRUE(Import(file));
      Put(file, *after);
      ASSERT_TRUE(Import(file));
      const std::vector<int>& shown = FView.ShownProgress;
      EXPECT_TRUE(std::ranges::is_sorted(shown));
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back(), ProgressMax);
      // Step by step, not in one jump at the file's end.
      EXPECT_GT(shown.size(), static_cast<size_t>(ProgressMax / 2));
    }
  }
}

// A cancel while the earlier count is checked stops the run there, with the bar showing how far
// it came; nothing is recorded, so the next import still knows the whole file was counted.
TEST_F(Reimport, ACancelDuringTheCheckStopsTheRun) {
  const TOwnTexts texts(300, "alpha");
  for (const TSourceFile& file : SourceFiles) {
    SCOPED_TRACE(file.Name);
    ReleaseStores();
    CountedLedger().Clear();
    Put(file, texts);
    ASSERT_TRUE(Import(file));
    // Well inside the check, which hands over at every one of the file's 600 records or lines.
    EXPECT_TRUE(RunCancelledAt(file, 150)->Cancelled());
    EXPECT_TRUE(FView.Lines.empty());
    ASSERT_FALSE(FView.ShownProgress.empty());
    EXPECT_GT(FView.ShownProgress.back(), ProgressMax / 8);
    EXPECT_LT(FView.ShownProgress.back(), ProgressMax / 2);
    ASSERT_TRUE(Import(file));
    EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new 0, before 300"});
    EXPECT_EQ(CountOf(file.Protocol, file.Account, u"Alpha"), 300);
  }
}

// A cancel while counting reads again what the check read, before the new part, leaves the
// ledger as it was: the next import counts the new part alone.
TEST_F(Reimport, ACancelBeforeTheNewPartLosesNoEarlierCount) {
  const TOwnTexts before(300, "alpha");
  TOwnTexts grown = before;
  grown.insert(grown.end(), 100, "beta");
  // Past the check's 600 records or lines (text lines hand over more often), inside the second
  // reading of them.
  const int cancelAtHandOver[std::size(SourceFiles)] = {750, 1200};
  for (size_t index = 0; index < std::size(SourceFiles); ++index) {
    const TSourceFile& file = SourceFiles[index];
    SCOPED_TRACE(file.Name);
    ReleaseStores();
    CountedLedger().Clear();
    Put(file, before);
    ASSERT_TRUE(Import(file));
    Put(file, grown);
    const std::unique_ptr<TImportRun> run = RunCancelledAt(file, cancelAtHandOver[index]);
    ASSERT_TRUE(run->Cancelled());
    // The check had reached the end of the earlier count (three quarters of the file); nothing new
    // was counted yet.
    ASSERT_FALSE(FView.ShownProgress.empty());
    EXPECT_GE(FView.ShownProgress.back(), ProgressMax * 7 / 10);
    EXPECT_EQ(run->WordCount(), 0);
    ASSERT_TRUE(Import(file));
    EXPECT_EQ(Notes(), std::vector<std::u16string>{u"new 100, before 300"});
    EXPECT_EQ(CountOf(file.Protocol, file.Account, u"Alpha"), 300);
    EXPECT_EQ(CountOf(file.Protocol, file.Account, u"Beta"), 100);
  }
}

// The first live message of an account notes its start; later ones leave it. A key with a tab
// (from a file's header) is found as it was set.
TEST(CountedLedger, KeepsTheFirstLiveStartAndFindsKeysAsTheyWereSet) {
  TCountedLedger ledger;
  ledger.ReadBytes("live 2 1 - A\t2007-01-02 03:04:05\n");
  for (const char16_t* account : {u"1 - A", u"2 - B", u"1 - A"}) ledger.NoteLiveCounting(2, account);
  EXPECT_EQ(ledger.LiveCountingStart(2, u"1 - A"), TLocalStamp{20070102030405});
  EXPECT_GT(ledger.LiveCountingStart(2, u"2 - B").value_or(0), TLocalStamp{20260000000000});
  EXPECT_EQ(ledger.LiveCountingStart(3, u"2 - B"), std::nullopt);
  ledger.Set("history 2 a\tb", "1 00");
  EXPECT_EQ(ledger.Find("history 2 a\tb"), "1 00");
}

TEST(TextHistoryHeaderTime, ReadsTheTimeAndDayFirstDateOfTheLastParenthesis) {
  const std::pair<std::u16string_view, std::optional<TLocalStamp>> cases[] = {
      {u"Me (12:01:00 1/01/2007)", 20070101120100},
      {u"Me (work) (23:59:59 31/12/2099)", 20991231235959},
      {u"Me (12:00)", std::nullopt},
      {u"Me", std::nullopt},
      {u"Me (25:00:00 1/01/2007)", std::nullopt},
      {u"Me (12:00:00 1/13/2007)", std::nullopt},
      {u"Me (12:00:00 1/01/2007", std::nullopt},
      {u"Me (12:00:00 1/01/２００７)", std::nullopt},
  };
  for (const auto& [header, stamp] : cases) EXPECT_EQ(TextHistoryHeaderTime(header), stamp) << Utf16ToUtf8(header);
}

}  // namespace
}  // namespace lexovar
