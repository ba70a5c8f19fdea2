// A store of 10,000 accounts and 1,000,000 words: it loads whole, a count reaches it, it saves
// whole, and the statistics window lists every account and loads one account and the total.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTableView>

#include <filesystem>
#include <memory>
#include <string>

#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "plugin/ui/statistics_window.h"
#include "tests/faults/harness_inputs.h"
#include "tests/faults/temporary_root.h"
#include "tests/support/test_support.h"

namespace lexovar::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t Accounts = 10'000;
constexpr size_t WordsPerAccount = 100;
constexpr size_t Vocabulary = 20'000;

class TNoDialogs final : public IDialogs {
 public:
  void ShowError(QWidget*, const QString&, const QString&) override {}
  bool AskYesNo(QWidget*, const QString&, const QString&, bool) override { return false; }
  QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
  QString ChooseSaveFile(QWidget*, const QString&) override { return {}; }
};

std::u16string AccountKey(size_t account) { return IntToText(static_cast<int64_t>(100000 + account)) + u" - Contact"; }

// Account n holds WordsPerAccount consecutive words of the vocabulary, each used once; the total
// holds how often each word is used over all accounts.
void WriteLargeStore(const std::string& pluginFolder) {
  const std::u16string vocabulary = ManyEntries(Vocabulary);
  const size_t lineUnits = vocabulary.find(u'\n') + 1;
  std::vector<int32_t> totals(Vocabulary, 0);
  for (size_t account = 0; account < Accounts; ++account) {
    // The modulus 19900 keeps first + 100 within the 20,000 words, so the slice never runs past
    // the vocabulary. For example, account 5000 gives 185000 % 19900 = 5900 and so holds words
    // 5900 to 5999.
    const size_t first = account * 37 % (Vocabulary - WordsPerAccount);
    std::u16string lines;
    for (size_t word = first; word < first + WordsPerAccount; ++word) {
      const std::u16string_view line(vocabulary.data() + word * lineUnits, lineUnits);
      // Keeps the word up to and including '=' and drops whatever count ManyEntries wrote, so each
      // account uses each of its words exactly once.
      lines += line.substr(0, line.find(u'=') + 1);
      lines += u"1\r\n";
      ++totals[word];
    }
    WriteBytes(ProtocolFolder(pluginFolder, 2) + StoreFileName(AccountKey(account)), Utf16LeFileBytes(lines));
  }
  std::u16string total;
  for (size_t word = 0; word < Vocabulary; ++word) {
    // The stride of 37 may leave some words in no account; those get no line in the total.
    if (totals[word] == 0) continue;
    const std::u16string_view line(vocabulary.data() + word * lineUnits, lineUnits);
    total += line.substr(0, line.find(u'=') + 1);
    total += IntToText(totals[word]) + u"\r\n";
  }
  WriteBytes(ProtocolFolder(pluginFolder, 0) + StoreFileName(TotalAccount), Utf16LeFileBytes(total));
}

size_t WordsIn(uint8_t protocol) {
  size_t words = 0;
  for (const auto& [key, table] : *ProtocolStores()[protocol]) words += table.Size();
  return words;
}

// On a memory file system when it has room: the save replaces 10,000 files, each flushed before
// its rename, which on a disk takes over a minute (scripts/check-large-store.sh measures it).
std::unique_ptr<TemporaryFolder> FastTemporaryFolder() {
  // 256 << 20 is 256 MiB of free space, which the store needs on the memory file system.
  constexpr uintmax_t Needed = uintmax_t{256} << 20;
  std::error_code unknown;
  // The error_code overload reports a missing /dev/shm instead of throwing, and that falls back to
  // the default temporary folder.
  const fs::space_info room = fs::space("/dev/shm", unknown);
  if (unknown || room.available < Needed) return std::make_unique<TemporaryFolder>();
  // TMPDIR points at /dev/shm only while the returned folder is built; the root is destroyed after
  // the return value exists, so TMPDIR is restored for the rest of the test.
  TTemporaryRoot root("/dev/shm");
  return std::make_unique<TemporaryFolder>();
}

class LargeStore : public testing::Test {
 protected:
  void SetUp() override {
    // Clears stores left in memory by earlier tests, so the counts come only from the files this
    // test writes.
    ReleaseStores();
    SetErrorLogPath(FPlugin + "Errors.log");
  }
  void TearDown() override {
    ReleaseStores();
    SetErrorLogPath("");
  }
  void Choose(TStatisticsForm& form, const char* comboName, const QString& text) {
    auto* combo = form.findChild<QComboBox*>(comboName);
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // to make the form react.
    emit combo->activated(index);
  }

  // Must be declared before FPlugin, which binds to the path this folder owns.
  std::unique_ptr<TemporaryFolder> FFolder = FastTemporaryFolder();
  const std::string& FPlugin = FFolder->Path();
};

TEST_F(LargeStore, TenThousandAccountsLoadSaveAndShow) {
  WriteLargeStore(FPlugin);
  LoadStores(FPlugin);
  ASSERT_TRUE(ProtocolStores()[2]);
  EXPECT_EQ(ProtocolStores()[2]->size(), Accounts);
  EXPECT_EQ(WordsIn(2), Accounts * WordsPerAccount);

  EnsureAccount(2, AccountKey(5000)).Add(u"Fresh");
  EnsureAccount(0, TotalAccount).Add(u"Fresh");
  SaveStores(FPlugin);
  EXPECT_FALSE(fs::exists(FPlugin + "Errors.log")) << ReadBytes(FPlugin + "Errors.log");
  size_t files = 0;
  // Exactly one regular file per account shows that the save left no temporary or extra file
  // behind.
  for (const auto& entry : fs::directory_iterator(ProtocolFolder(FPlugin, 2))) files += entry.is_regular_file();
  EXPECT_EQ(files, Accounts);
  // Checks the first account, the changed one and the last one against what their memory tables
  // serialize to.
  for (size_t account : {size_t{0}, size_t{5000}, Accounts - 1}) {
    const std::u16string key = AccountKey(account);
    EXPECT_EQ(ReadBytes(ProtocolFolder(FPlugin, 2) + StoreFileName(key)), StoreFileBytes(*FindAccount(2, key)));
  }
  EXPECT_EQ(ReadBytes(ProtocolFolder(FPlugin, 0) + StoreFileName(TotalAccount)),
            StoreFileBytes(*FindAccount(0, TotalAccount)));

  TNoDialogs dialogs;
  // The first callback returns each id as given and the second does nothing.
  auto form = std::make_unique<TStatisticsForm>([](std::u16string_view id) { return std::u16string(id); },
                                                [](TStatisticsForm*) {}, dialogs);
  TStatisticsSetup setup;
  // Caps the table at 100 rows, so account 5000 shows 100 of its 101 words.
  setup.ShowFirst = 100;
  form->Setup(setup);
  form->show();
  Choose(*form, "cmbProto", "ICQ");
  EXPECT_EQ(form->findChild<QComboBox*>("cmbAccount")->count(), static_cast<int>(Accounts));
  Choose(*form, "cmbAccount", QString::fromStdU16String(AccountKey(5000)));
  EXPECT_EQ(form->findChild<QTableView*>("lvStat")->model()->rowCount(), static_cast<int>(WordsPerAccount));
  EXPECT_EQ(form->findChild<QLabel*>("lblCount")->text(), "Showed: 100/101");
  Choose(*form, "cmbProto", "None");
  Choose(*form, "cmbAccount", "_total");
  // The total's size is every word used by some account plus "Fresh".
  EXPECT_EQ(form->findChild<QLabel*>("lblCount")->text(),
            "Showed: 100/" + QString::number(FindAccount(0, TotalAccount)->Size()));
}

}  // namespace
}  // namespace lexovar::test
