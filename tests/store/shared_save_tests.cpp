// A save into a store folder that another program wrote since this one read it: what is on disk
// now, with this program's own counts and edits since its last save done again on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/atomic_file_batch.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

using Counts = std::map<std::u16string, int32_t>;

WordTable TableOf(const Counts& counts) {
  WordTable words;
  for (const auto& [word, count] : counts) words.Set(word, count);
  return words;
}

// Reads a file through the same parser the loader uses; "test" is only the name that log lines
// would carry.
Counts CountsIn(const std::string& file) {
  WordTable words;
  ReadStoreBytes(test::ReadBytes(file), words, "test");
  Counts counts;
  for (const auto& [word, count] : words.InOrder()) counts.emplace(word, count);
  return counts;
}

class SharedSave : public ::testing::Test {
 protected:
  // The stores are process-wide, so each test releases them at both ends to start from no loaded
  // accounts and leave none behind.
  void SetUp() override {
    ReleaseStores();
    SetErrorLogPath(Folder() + "Errors.log");
  }
  void TearDown() override {
    ReleaseStores();
    SetErrorLogPath("");
  }
  const std::string& Folder() const { return FFolder.Path(); }
  // Account "100 - Ann" under the ICQ folder, looked up below as protocol 2.
  std::string File() const { return Folder() + "base/ICQ/100 - Ann.dat"; }
  // Another program's save: a new file in place of the old one.
  void OtherProgramWrites(const Counts& counts) const {
    // The bytes go to a side file that is then renamed over the store file, so the path names a
    // new file written in one step, not the old one rewritten in place.
    test::WriteBytes(File() + ".other", StoreFileBytes(TableOf(counts)));
    std::filesystem::rename(File() + ".other", File());
  }

  test::TemporaryFolder FFolder;
};

TEST_F(SharedSave, AddsItsOwnChangesToWhatAnotherProgramSaved) {
  const Counts before{{u"Apple", 5}, {u"Pear", 3}, {u"Plum", 2}};
  const struct {
    const char* name;
    std::function<void(WordTable&)> edit;
    Counts others;
    Counts expected;
    // Lines appended to the file this program loads.
    std::u16string damage = u"";
  } cases[] = {
      {"counts", [](WordTable& words) { words.Add(u"Apple"); words.Add(u"Fig"); },
       {{u"Apple", 7}, {u"Pear", 3}, {u"Plum", 2}, {u"Kiwi", 1}},
       {{u"Apple", 8}, {u"Pear", 3}, {u"Plum", 2}, {u"Kiwi", 1}, {u"Fig", 1}}},
      {"a word deleted, the other's new words kept", [](WordTable& words) { words.Remove(u"Pear"); },
       {{u"Apple", 5}, {u"Pear", 4}, {u"Plum", 2}, {u"Kiwi", 1}}, {{u"Apple", 5}, {u"Plum", 2}, {u"Kiwi", 1}}},
      {"a count taken off", [](WordTable& words) { words.Set(u"Apple", 1); },
       {{u"Apple", 6}, {u"Pear", 3}, {u"Plum", 2}}, {{u"Apple", 2}, {u"Pear", 3}, {u"Plum", 2}}},
      {"cleared, then counted", [](WordTable& words) { words.Clear(); words.Add(u"Pear"); },
       {{u"Apple", 5}, {u"Pear", 3}, {u"Plum", 2}, {u"Kiwi", 1}}, {{u"Pear", 1}, {u"Kiwi", 1}}},
      {"deleted, then counted again", [](WordTable& words) { words.Remove(u"Plum"); words.Add(u"Plum"); },
       {{u"Apple", 5}, {u"Pear", 3}, {u"Plum", 9}}, {{u"Apple", 5}, {u"Pear", 3}, {u"Plum", 1}}},
      {"the file removed meanwhile", [](WordTable& words) { words.Add(u"Apple"); }, {}, {{u"Apple", 1}}},
      {"loaded from a damaged file, counted", [](WordTable& words) { words.Add(u"Apple"); },
       {{u"Apple", 7}, {u"Pear", 3}, {u"Plum", 2}, {u"Kiwi", 1}},
       {{u"Apple", 8}, {u"Pear", 3}, {u"Plum", 2}, {u"Kiwi", 1}}, u"Quince=x\r\n"},
  };
  for (const auto& change : cases) {
    SCOPED_TRACE(change.name);
    ReleaseStores();
    // Each case starts from a fresh folder and empty stores, so no case sees files or accounts
    // left by the one before.
    std::filesystem::remove_all(Folder() + "base");
    std::filesystem::create_directories(Folder() + "base/ICQ");
    test::WriteBytes(File(), StoreFileBytes(TableOf(before)) + test::Utf16Le(change.damage));
    LoadStores(Folder());
    change.edit(*FindAccount(2, u"100 - Ann"));
    if (change.others.empty()) std::filesystem::remove(File());
    else OtherProgramWrites(change.others);
    SaveStores(Folder());
    EXPECT_EQ(CountsIn(File()), change.expected);
    // After the save, the table in memory must match the merged file byte for byte, not the
    // pre-merge edits.
    EXPECT_EQ(StoreFileBytes(*FindAccount(2, u"100 - Ann")), test::ReadBytes(File())) << "memory holds what was saved";
  }
}

TEST_F(SharedSave, DeletionsSurviveTheTablesCompaction) {
  Counts before;
  // The number suffix makes all 3000 words distinct; the letter in front only spreads them.
  for (int i = 0; i < 3000; ++i) before[u"W" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + Utf8ToUtf16OrEmpty(std::to_string(i))] = 1;
  std::filesystem::create_directories(Folder() + "base/ICQ");
  test::WriteBytes(File(), StoreFileBytes(TableOf(before)));
  LoadStores(Folder());
  WordTable& words = *FindAccount(2, u"100 - Ann");
  Counts kept;
  size_t index = 0;
  for (const auto& [word, count] : before) {
    // Removes nine words in ten, 2700 in all, leaving 300. The merge must still apply every
    // removal alongside the other program's new Kiwi.
    if (index++ % 10 == 0) kept.emplace(word, count);
    else words.Remove(word);
  }
  Counts others = before;
  others[u"Kiwi"] = 1;
  OtherProgramWrites(others);
  SaveStores(Folder());
  kept[u"Kiwi"] = 1;
  EXPECT_EQ(CountsIn(File()), kept);
}

TEST_F(SharedSave, TheImportLedgerKeepsTheOtherProgramsKeysAndItsOwn) {
  const auto ownKeys = [] {
    // Starting from a1 and b1, this program changes b to 2, erases a and adds mine; the other
    // program adds theirs. The saved ledger must hold b 2, mine 3 and theirs 4, with no a.
    CountedLedger().Set("b", "2");
    CountedLedger().Erase("a");
    CountedLedger().Set("mine", "3");
  };
  // An import running when the save begins sets its keys from the save itself, on a ledger
  // with nothing changed before.
  for (const bool setBySave : {false, true}) {
    SCOPED_TRACE(setBySave ? "set by a running import" : "set before the save");
    ReleaseStores();
    std::filesystem::remove_all(Folder() + "base");
    std::filesystem::create_directories(Folder() + "base");
    const std::string ledger = Folder() + "base/counted.txt";
    test::WriteBytes(ledger, "a\t1\nb\t1\n");
    LoadStores(Folder());
    // SetBeforeSave registers a callback that the save runs; it is cleared after the save so it
    // cannot carry into the next iteration.
    if (setBySave) CountedLedger().SetBeforeSave(ownKeys);
    else ownKeys();
    test::WriteBytes(ledger + ".other", "a\t1\nb\t1\ntheirs\t4\n");
    std::filesystem::rename(ledger + ".other", ledger);
    SaveStores(Folder());
    CountedLedger().SetBeforeSave({});
    const std::string saved = test::ReadBytes(ledger);
    // The first line of the saved ledger is skipped, so only the key lines are compared.
    EXPECT_EQ(saved.substr(saved.find('\n') + 1), "b\t2\nmine\t3\ntheirs\t4\n");
  }
}

TEST_F(SharedSave, ReadsTheOtherProgramsSaveWithItsOwnUnsavedCountsKept) {
  std::filesystem::create_directories(Folder() + "base/ICQ");
  test::WriteBytes(File(), StoreFileBytes(TableOf({{u"Apple", 5}})));
  LoadStores(Folder());
  FindAccount(2, u"100 - Ann")->Add(u"Apple");
  // Returns false while every file is as this program last read it, and true once another program
  // has written an account or added a new one.
  EXPECT_FALSE(ReloadStoresWrittenByOthers(Folder())) << "nothing written by others yet";
  OtherProgramWrites({{u"Apple", 7}});
  test::WriteBytes(Folder() + "base/ICQ/200 - Bob.dat", StoreFileBytes(TableOf({{u"Hello", 2}})));
  EXPECT_TRUE(ReloadStoresWrittenByOthers(Folder()));
  // The other's 7 plus this program's unsaved added Apple gives 8, and the account still counts as
  // changed, so the save writes 8.
  EXPECT_EQ(*FindAccount(2, u"100 - Ann")->Find(u"Apple"), 8);
  ASSERT_NE(FindAccount(2, u"200 - Bob"), nullptr) << "an account new to this program";
  EXPECT_TRUE(FindAccount(2, u"100 - Ann")->ChangedSinceSaved()) << "its own count is still to be saved";
  SaveStores(Folder());
  EXPECT_EQ(CountsIn(File()), (Counts{{u"Apple", 8}}));
}

// A program killed while renaming its save's files: the next one to take the lock finishes them.
TEST_F(SharedSave, TheRenamesOfASaveCutShortAreFinishedByTheNextLoad) {
  std::filesystem::create_directories(Folder() + "base/ICQ");
  std::filesystem::create_directories(Folder() + "base/None");
  const std::string total = Folder() + "base/None/_total.dat", totalTemporary = Folder() + "base/None/.tmp-2";
  // The account's rename was done before the kill, the total's was not.
  test::WriteBytes(File(), StoreFileBytes(TableOf({{u"Apple", 3}})));
  test::WriteBytes(total, StoreFileBytes(TableOf({{u"Apple", 2}})));
  test::WriteBytes(totalTemporary, StoreFileBytes(TableOf({{u"Apple", 3}})));
  std::string renames;
  // The list holds NUL-separated source and target pairs: ".tmp-1" to the account file, whose
  // rename already happened so its source is gone, and the total's temporary to the total.
  for (const std::string& path : {Folder() + "base/ICQ/.tmp-1", File(), totalTemporary, total}) renames += path + '\0';
  test::WriteBytes(Folder() + "base/.saving", renames);
  LoadStores(Folder());
  EXPECT_EQ(*FindAccount(2, u"100 - Ann")->Find(u"Apple"), 3);
  // The total shows 3 only if the load completed the pending rename, and the list is removed once
  // its renames are done.
  EXPECT_EQ(*FindAccount(0, u"_total")->Find(u"Apple"), 3);
  EXPECT_FALSE(FileExists(Folder() + "base/.saving"));
}

// A program killed before its list of renames was written leaves only temporaries: the next
// program to load removes those of ended programs and nothing else.
TEST_F(SharedSave, TemporariesOfKilledProgramsGoAtTheNextLoad) {
  // The child exits at once and is reaped, so its pid belongs to a process that has ended, unlike
  // this test's own pid.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const auto temporaryOf = [](pid_t pid, const char* number) {
    char name[32];
    // Temporary names are ".tmp-" followed by the pid as eight hex digits, a hyphen and a suffix.
    std::snprintf(name, sizeof name, ".tmp-%08x-%s", static_cast<unsigned>(pid), number);
    return std::string(name);
  };
  std::filesystem::create_directories(Folder() + "base/ICQ");
  const std::string left[] = {Folder() + "base/" + temporaryOf(ended, "00000001"),
                              Folder() + "base/ICQ/" + temporaryOf(ended, "00000002")};
  const std::string kept[] = {Folder() + "base/ICQ/" + temporaryOf(::getpid(), "00000003"),
                              Folder() + "base/ICQ/" + temporaryOf(ended, "3"), Folder() + "base/ICQ/.tmp-notes"};
  for (const std::string& path : left) test::WriteBytes(path, "x");
  for (const std::string& path : kept) test::WriteBytes(path, "x");
  LoadStores(Folder());
  for (const std::string& path : left) EXPECT_FALSE(FileExists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(FileExists(path)) << path;
}

}  // namespace
}  // namespace lexovar
