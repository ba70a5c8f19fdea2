// Store files: their bytes, their names, damaged lines and the files kept aside.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>

#include "platform/files.h"
#include "plugin/common/error_log.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

using Ordered = std::vector<std::pair<std::u16string, int32_t>>;

using test::Utf16Le;

std::string Utf16Be(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

const std::string Mark = "\xFF\xFE";

class StoreFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseStores();
    SetErrorLogPath(Folder() + "Errors.log");
  }
  void TearDown() override {
    ReleaseStores();
    SetErrorLogPath("");
  }
  const std::string& Folder() const { return FFolder.Path(); }
  std::string Icq() const { return Folder() + "base/ICQ/"; }
  std::string Log() const { return FileExists(Folder() + "Errors.log") ? test::ReadBytes(Folder() + "Errors.log") : ""; }
  static Ordered Words(uint8_t protocol, std::u16string_view key) {
    Ordered result;
    WordTable* words = FindAccount(protocol, key);
    if (words == nullptr) return result;
    for (const auto& [word, count] : words->InOrder()) result.emplace_back(std::u16string(word), count);
    return result;
  }

  test::TemporaryFolder FFolder;
};

TEST_F(StoreFilesTest, SavesTheFormatToTheByte) {
  WordTable& words = EnsureAccount(2, u"100 - Ann");
  words.Set(u"\u0416", 10);
  words.Set(u"b", 2147483647);
  words.Set(u"a", -5);
  EnsureAccount(2, u"200 - Empty");
  EnsureAccount(0, u"_total").Add(u"Hi");
  SaveStores(Folder());

  EXPECT_EQ(test::ReadBytes(Icq() + "100 - Ann.dat"), Mark + Utf16Le(u"a=-5\r\nb=2147483647\r\n\u0416=10\r\n"));
  EXPECT_EQ(test::ReadBytes(Icq() + "200 - Empty.dat"), Mark);
  EXPECT_EQ(test::ReadBytes(Folder() + "base/None/_total.dat"), Mark + Utf16Le(u"Hi=1\r\n"));
  EXPECT_FALSE(DirectoryExists(Folder() + "base/QIP"));
  EXPECT_EQ(Log(), "");
}

TEST_F(StoreFilesTest, ReloadGivesTheSameStores) {
  EnsureAccount(3, u"me@x - Me").Set(u"Word", 3);
  EnsureAccount(4, u"m@mail.ru - M").Set(u"\xD83D\xDE00", 1);
  EnsureAccount(3, u"empty - E");
  SaveStores(Folder());
  ReleaseStores();
  LoadStores(Folder());
  EXPECT_EQ(Words(3, u"me@x - Me"), (Ordered{{u"Word", 3}}));
  EXPECT_EQ(Words(4, u"m@mail.ru - M"), (Ordered{{u"\xD83D\xDE00", 1}}));
  ASSERT_NE(FindAccount(3, u"empty - E"), nullptr);
  EXPECT_TRUE(FindAccount(3, u"empty - E")->Empty());
  EXPECT_EQ(Log(), "");
}

TEST_F(StoreFilesTest, MissingBaseFolderIsReportedAndCreated) {
  LoadStores(Folder());
  EXPECT_TRUE(DirectoryExists(Folder() + "base"));
  EXPECT_NE(Log().find(": Base directory does not exists.\r\n"), std::string::npos);
  for (const auto& slot : ProtocolStores()) EXPECT_EQ(slot, nullptr);
}

// Files written by other tools: each encoding with its own line breaks; a save leaves them as
// they are until their account changes, then writes them in the store's own format.
TEST_F(StoreFilesTest, LoadsOtherEncodingsAndSavesThemAsUtf16Le) {
  const std::pair<std::string, std::string> files[] = {
      {"utf8.dat", "\xEF\xBB\xBF" "\xD0\x96=4\nb=2\n"},
      {"utf16be.dat", "\xFE\xFF" + Utf16Be(u"\u0416=4\rb=2\r")},
      {"ansi.dat", "\xC6=4\r\nb=2"},
      {"utf16le.dat", Mark + Utf16Le(u"b=2\n\u0416=4")},
  };
  for (const auto& [name, bytes] : files) test::WriteBytes(Icq() + name, bytes);
  LoadStores(Folder());
  SaveStores(Folder());
  for (const auto& [name, bytes] : files) {
    std::u16string key(name.begin(), name.end() - 4);
    EXPECT_EQ(Words(2, key), (Ordered{{u"b", 2}, {u"\u0416", 4}})) << name;
    EXPECT_EQ(test::ReadBytes(Icq() + name), bytes) << name;
    FindAccount(2, key)->Add(u"c");
  }
  SaveStores(Folder());
  for (const auto& [name, bytes] : files)
    EXPECT_EQ(test::ReadBytes(Icq() + name), Mark + Utf16Le(u"b=2\r\nc=1\r\n\u0416=4\r\n")) << name;
  // A last line without its break is loaded, and said to end a file perhaps cut short.
  const std::string log = Log();
  for (const char* name : {"ansi.dat", "utf16le.dat"})
    EXPECT_NE(log.find("ends inside its last line, as a file cut short does \"" + Icq() + name), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

TEST_F(StoreFilesTest, DamagedLinesAreSkippedAndLoggedWithTheRestKept) {
  const std::string damaged = Mark + Utf16Le(u"a=1\r\n\r\nb=x\r\nc=2=3\r\nd=99999999999\r\nnothing\r\ne=3\r\na=5\r\n");
  test::WriteBytes(Icq() + "bad.dat", damaged);
  test::WriteBytes(Icq() + "good.dat", Mark + Utf16Le(u"z=9\r\n"));
  LoadStores(Folder());
  EXPECT_EQ(Words(2, u"bad"), (Ordered{{u"a", 5}, {u"e", 3}}));
  EXPECT_EQ(Words(2, u"good"), (Ordered{{u"z", 9}}));
  std::string log = Log();
  for (int line : {2, 3, 4, 5, 6}) {
    std::string expected = "Skipped line " + std::to_string(line) + " of the store file \"" + Icq() + "bad.dat\"";
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
  }
  EXPECT_NE(log.find("Kept the damaged store file as \"" + Icq() + "bad.dat.damaged\""), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6);
  // The save drops the damaged lines; the file as it was stays beside, and a second load keeps
  // that first copy.
  SaveStores(Folder());
  LoadStores(Folder());
  SaveStores(Folder());
  EXPECT_EQ(test::ReadBytes(Icq() + "bad.dat"), Mark + Utf16Le(u"a=5\r\ne=3\r\n"));
  EXPECT_EQ(test::ReadBytes(Icq() + "bad.dat.damaged"), damaged);
  EXPECT_FALSE(FileExists(Icq() + "good.dat.damaged"));
}

TEST_F(StoreFilesTest, AFileOfGarbageAddsOneLineForWhatIsNotNamed) {
  std::u16string text = u"a=1\r\n";
  for (int line = 0; line < 1000; ++line) text += u"garbage\r\n";
  test::WriteBytes(Icq() + "garbage.dat", Mark + Utf16Le(text));
  LoadStores(Folder());
  EXPECT_EQ(Words(2, u"garbage"), (Ordered{{u"a", 1}}));
  std::string log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 22);
  EXPECT_NE(log.find("Skipped line 21 of the store file"), std::string::npos);
  EXPECT_NE(log.find("Skipped 980 more lines of the store file \"" + Icq() + "garbage.dat\""), std::string::npos) << log;
}

// The reader looks for "=" and line breaks many units at a time: in a long file, every one of
// them, at every distance from the others and from the file's start, must be found where a
// unit-by-unit reader finds it, damaged lines and bare CR or LF breaks included.
TEST_F(StoreFilesTest, ALongFileReadsLikeItsLinesOneByOne) {
  const std::u16string_view breaks[] = {u"\r\n", u"\n", u"\r"};
  std::u16string text;
  Ordered expected;
  std::vector<size_t> damagedLines;
  for (size_t line = 1; line <= 400; ++line) {
    // Ascending words of 1 to 70 units; every 37th line is damaged in one of three ways.
    std::u16string word = {static_cast<char16_t>(u'A' + line / 26 / 26 % 26), static_cast<char16_t>(u'A' + line / 26 % 26),
                           static_cast<char16_t>(u'A' + line % 26)};
    word.resize(1 + line * 7 % 70 > 3 ? 1 + line * 7 % 70 : 3, u'\u0436');
    std::u16string count = std::u16string(1, static_cast<char16_t>(u'0' + line % 10)) + u"0";
    if (line % 37 == 0) {
      const std::u16string_view damage[] = {u"=1=2", u"", u"=x"};
      text += word + std::u16string(damage[line / 37 % 3]);
      damagedLines.push_back(line);
    } else {
      text += word + u"=" + count;
      expected.emplace_back(word, (line % 10) * 10);
    }
    text += breaks[line % 3];
  }
  text += u"last=7";
  expected.emplace_back(u"last", 7);
  std::sort(expected.begin(), expected.end());
  WordTable words;
  ReadStoreBytes(Mark + Utf16Le(text), words, "long.dat");
  Ordered read;
  for (const auto& [word, count] : words.InOrder()) read.emplace_back(std::u16string(word), count);
  EXPECT_EQ(read, expected);
  std::string log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<std::ptrdiff_t>(damagedLines.size())) << log;
  for (size_t line : damagedLines) EXPECT_NE(log.find("Skipped line " + std::to_string(line) + " "), std::string::npos) << line;
}

TEST_F(StoreFilesTest, KeysLoseFileNameCharactersOnDisk) {
  EnsureAccount(2, u"1 - a?b/c:d").Set(u"W", 1);
  SaveStores(Folder());
  EXPECT_TRUE(FileExists(Icq() + "1 - abcd.dat"));
  ReleaseStores();
  LoadStores(Folder());
  EXPECT_EQ(Words(2, u"1 - abcd"), (Ordered{{u"W", 1}}));
}

// Names of every script are file names as they are; the files that earlier versions saved under
// what the code page left of such names (nothing, for a Greek room) load and save as they were.
TEST_F(StoreFilesTest, NamesOfEveryScriptAndOldLossyNamesLoadAndSave) {
  const std::string conference = Folder() + "base/Conference/";
  test::WriteBytes(conference + ".dat", Mark + Utf16Le(u"Old=2\r\n"));
  test::WriteBytes(Icq() + "1 - .dat", Mark + Utf16Le(u"Older=1\r\n"));
  LoadStores(Folder());
  EXPECT_EQ(Words(6, u""), (Ordered{{u"Old", 2}}));
  EXPECT_EQ(Words(2, u"1 - "), (Ordered{{u"Older", 1}}));
  EnsureAccount(6, u"\u03A6\u03AF\u03BB\u03BF\u03B9").Set(u"\u039D\u03AD\u03BF", 1);
  SaveStores(Folder());
  EXPECT_EQ(test::ReadBytes(conference + ".dat"), Mark + Utf16Le(u"Old=2\r\n"));
  EXPECT_EQ(test::ReadBytes(Icq() + "1 - .dat"), Mark + Utf16Le(u"Older=1\r\n"));
  EXPECT_EQ(test::ReadBytes(conference + "\u03A6\u03AF\u03BB\u03BF\u03B9.dat"), Mark + Utf16Le(u"\u039D\u03AD\u03BF=1\r\n"));
  EXPECT_EQ(Log(), "");
}

// Keys come from the host and from file names: none may name a file outside its protocol folder.
TEST_F(StoreFilesTest, NoKeyLeavesItsProtocolFolder) {
  const std::u16string_view keys[] = {u"", u".", u"..", u"../../escape", u"/etc/passwd", u"..\\..\\x",
                                      std::u16string_view(u"cut\0/../x", 9), u"\u4E2D\u6587", u"a\nb"};
  for (std::u16string_view key : keys) {
    std::string name = StoreFileName(key);
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_EQ(name.find('\0'), std::string::npos) << name;
    EXPECT_TRUE(name.ends_with(".dat")) << name;
    EnsureAccount(2, key).Set(u"W", 1);
  }
  SaveStores(Folder());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder())) {
    if (entry.is_regular_file() && entry.path().filename() != "Errors.log") {
      EXPECT_EQ(entry.path().parent_path().string() + "/", Icq()) << entry.path();
    }
  }
}

// One account's file cannot be replaced (a folder stands in its place): that is logged, what
// stood there is untouched, the other accounts are saved and no temporary file is left.
TEST_F(StoreFilesTest, AFailedFileIsLoggedAndTheSaveGoesOn) {
  test::WriteBytes(Icq() + "b.dat/inside", "old");
  test::WriteBytes(Icq() + "c.dat", Mark + Utf16Le(u"Old=1\r\n"));
  EnsureAccount(2, u"a").Set(u"A", 1);
  EnsureAccount(2, u"b").Set(u"B", 2);
  EnsureAccount(2, u"c").Set(u"C", 3);
  SaveStores(Folder());
  EXPECT_EQ(test::ReadBytes(Icq() + "a.dat"), Mark + Utf16Le(u"A=1\r\n"));
  EXPECT_EQ(test::ReadBytes(Icq() + "c.dat"), Mark + Utf16Le(u"C=3\r\n"));
  EXPECT_EQ(test::ReadBytes(Icq() + "b.dat/inside"), "old");
  EXPECT_NE(Log().find("Unable to write the store file \"" + Icq() + "b.dat\""), std::string::npos) << Log();
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Icq())) ++entries;
  EXPECT_EQ(entries, 3u);
  // The account that could not be written is tried again at the next save, and only it.
  std::filesystem::remove_all(Icq() + "b.dat");
  const test::FileStamp a = test::StampOf(Icq() + "a.dat");
  SaveStores(Folder());
  EXPECT_EQ(test::ReadBytes(Icq() + "b.dat"), Mark + Utf16Le(u"B=2\r\n"));
  EXPECT_EQ(test::StampOf(Icq() + "a.dat"), a);
}

// A save writes only what changed since the load or the last save: the account counted into,
// the ledger when a value of it changed; a save with no change writes nothing at all.
TEST_F(StoreFilesTest, OnlyChangedAccountsAndLedgerAreWritten) {
  const std::string ledger = Folder() + "base/counted.txt";
  test::WriteBytes(Icq() + "a.dat", Mark + Utf16Le(u"A=1\r\n"));
  test::WriteBytes(Icq() + "b.dat", Mark + Utf16Le(u"B=2\r\n"));
  test::WriteBytes(Folder() + "base/None/_total.dat", Mark + Utf16Le(u"A=1\r\nB=2\r\n"));
  test::WriteBytes(ledger, "# heading\nkey\tvalue\n");
  LoadStores(Folder());
  const test::FolderStamps loaded = test::StampsUnder(Folder() + "base");
  SaveStores(Folder());
  EXPECT_EQ(test::StampsUnder(Folder() + "base"), loaded);

  // The same value set again is no change.
  CountedLedger().Set("key", "value");
  FindAccount(2, u"a")->Add(u"New");
  FindAccount(0, u"_total")->Add(u"New");
  SaveStores(Folder());
  test::FolderStamps changed = test::StampsUnder(Folder() + "base");
  EXPECT_EQ(changed[Icq() + "b.dat"], loaded.at(Icq() + "b.dat"));
  EXPECT_EQ(changed[ledger], loaded.at(ledger));
  EXPECT_NE(changed[Icq() + "a.dat"], loaded.at(Icq() + "a.dat"));
  EXPECT_NE(changed[Folder() + "base/None/_total.dat"], loaded.at(Folder() + "base/None/_total.dat"));
  EXPECT_EQ(test::ReadBytes(Icq() + "a.dat"), Mark + Utf16Le(u"A=1\r\nNew=1\r\n"));
  SaveStores(Folder());
  EXPECT_EQ(test::StampsUnder(Folder() + "base"), changed);

  CountedLedger().Set("key", "other");
  SaveStores(Folder());
  EXPECT_NE(test::StampOf(ledger), changed[ledger]);
  EXPECT_EQ(test::ReadBytes(ledger).substr(test::ReadBytes(ledger).find('\n') + 1), "key\tother\n");
  EXPECT_EQ(test::StampOf(Icq() + "a.dat"), changed[Icq() + "a.dat"]);
}

// The disk fills up in the middle of an account's file (a file-size limit stands in for it): the
// old file stays whole, the failure is logged and the accounts around it are saved.
TEST_F(StoreFilesTest, ASaveCutShortLeavesTheOldFileWhole) {
  const std::string old = Mark + Utf16Le(u"Old=1\r\n");
  test::WriteBytes(Icq() + "big.dat", old);
  EnsureAccount(2, u"a").Set(u"A", 1);
  WordTable& big = EnsureAccount(2, u"big");
  for (int word = 0; word < 2000; ++word) big.Set(u"Word" + std::u16string(1, static_cast<char16_t>(0x4E00 + word)), word);
  EnsureAccount(2, u"c").Set(u"C", 3);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 4096;
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  SaveStores(Folder());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(test::ReadBytes(Icq() + "big.dat"), old);
  EXPECT_EQ(test::ReadBytes(Icq() + "a.dat"), Mark + Utf16Le(u"A=1\r\n"));
  EXPECT_EQ(test::ReadBytes(Icq() + "c.dat"), Mark + Utf16Le(u"C=3\r\n"));
  EXPECT_NE(Log().find("Unable to write the store file \"" + Icq() + "big.dat\""), std::string::npos) << Log();
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Icq())) ++entries;
  EXPECT_EQ(entries, 3u);
}

TEST_F(StoreFilesTest, EntriesThatAreNoStoreFilesLeaveNoAccount) {
  test::WriteBytes(Icq() + "ok.dat", Mark + Utf16Le(u"A=1\r\n"));
  ASSERT_EQ(::mkfifo((Icq() + "pipe.dat").c_str(), 0600), 0);
  test::WriteBytes(Icq() + "\xFF\xFE.dat", Mark);
  LoadStores(Folder());
  EXPECT_EQ(Words(2, u"ok"), (Ordered{{u"A", 1}}));
  EXPECT_EQ(ProtocolStores()[2]->size(), 1u);
  EXPECT_NE(Log().find("its name is not UTF-8"), std::string::npos) << Log();
}

// A sysfs attribute claims a size that a read never delivers: a store file that cannot be read,
// even for root.
TEST_F(StoreFilesTest, AnUnreadableStoreFileIsMovedAsideAndNeverReplaced) {
  const std::string unreadable = "/sys/kernel/mm/transparent_hugepage/enabled";
  if (!FileExists(unreadable)) GTEST_SKIP() << unreadable << " is not here";
  test::WriteBytes(Icq() + "ok.dat", Mark + Utf16Le(u"A=1\r\n"));
  ASSERT_EQ(::symlink(unreadable.c_str(), (Icq() + "lost.dat").c_str()), 0);
  LoadStores(Folder());
  EXPECT_EQ(ProtocolStores()[2]->size(), 1u);
  EXPECT_NE(Log().find("Moved the unreadable store file to \"" + Icq() + "lost.dat.unreadable\""), std::string::npos)
      << Log();
  EnsureAccount(2, u"lost").Set(u"New", 1);
  SaveStores(Folder());
  EXPECT_EQ(test::ReadBytes(Icq() + "lost.dat"), Mark + Utf16Le(u"New=1\r\n"));
  char target[256] = {};
  ASSERT_GT(::readlink((Icq() + "lost.dat.unreadable").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), unreadable);
}

// Beside a store file whose name takes almost all of the 255 bytes a name may hold, the copy of a
// damaged file and the name an unreadable file is moved to must still fit.
TEST_F(StoreFilesTest, FilesKeptAsideBesideALongNameFitTheNameLimit) {
  std::string longName;
  for (int letter = 0; letter < 125; ++letter) longName += "\xD0\x96";  // Cyrillic Zhe: 250 bytes in all
  const std::string damaged = Mark + Utf16Le(u"a=1\r\nb=x\r\n");
  test::WriteBytes(Icq() + longName + ".dat", damaged);
  const std::string unreadable = "/sys/kernel/mm/transparent_hugepage/enabled";
  const bool canBeUnreadable = FileExists(unreadable);
  if (canBeUnreadable) {
    ASSERT_EQ(::symlink(unreadable.c_str(), (Icq() + longName + "1.dat").c_str()), 0);
  }
  LoadStores(Folder());
  EXPECT_EQ(Log().find("Unable to keep"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("Unable to move"), std::string::npos) << Log();
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(Icq())) {
    const std::string name = entry.path().filename().string();
    EXPECT_LE(name.size(), 255u);
    if (!name.ends_with(".dat")) kept.push_back(name);
  }
  ASSERT_EQ(kept.size(), canBeUnreadable ? 2u : 1u) << Log();
  for (const std::string& name : kept) {
    if (name.find("damaged") != std::string::npos) {
      EXPECT_EQ(test::ReadBytes(Icq() + name), damaged);
    } else {
      EXPECT_TRUE(std::filesystem::is_symlink(Icq() + name)) << name;
    }
  }
}

}  // namespace
}  // namespace lexovar
