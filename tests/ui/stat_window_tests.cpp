// The statistics window driven for real: rows, modes, sorting, search, deletion and layout.
#include "plugin/ui/statistics_window.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "plugin/common/texts.h"
#include "platform/files.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/pending_timeline.h"
#include "plugin/timeline/timeline_file.h"
#include "plugin/ui/link_label.h"
#include "plugin/ui/sort_arrow_header.h"
#include "plugin/ui/spin_edit.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// Records dialog requests instead of showing them. Tests steer the window through two fields:
// AskYesNo returns Answer and ChooseSaveFileIn returns SaveAnswer, so a test sets these before the
// click. The other two choosers always return an empty string.
class FakeDialogs : public IDialogs {
 public:
  void ShowError(QWidget*, const QString&, const QString& text) override { Errors << text; }
  // Counts each question and keeps its owner, title, text and icon flag, so a test can check which
  // confirmation was asked and that the form asked it.
  bool AskYesNo(QWidget* owner, const QString& title, const QString& text, bool questionIcon) override {
    ++Questions;
    LastOwner = owner;
    LastTitle = title;
    LastText = text;
    LastQuestionIcon = questionIcon;
    return Answer;
  }
  QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
  QString ChooseSaveFile(QWidget*, const QString&) override { return {}; }
  // Records the filter and start folder of each call in order, so the export test can see that the
  // second dialog opens where the first file went.
  QString ChooseSaveFileIn(QWidget*, const QString& filter, const QString& startFolder) override {
    SaveFilters << filter;
    SaveStartFolders << startFolder;
    return SaveAnswer;
  }

  QStringList Errors;
  QStringList SaveFilters, SaveStartFolders;
  // Empty by default. The export test clears it again to stand for a cancelled dialog, which must
  // write nothing.
  QString SaveAnswer;
  // Defaults to yes, so deletions and clears go ahead unless a test sets it to false.
  bool Answer = true;
  int Questions = 0;
  QWidget* LastOwner = nullptr;
  QString LastTitle, LastText;
  bool LastQuestionIcon = false;
};

using Words = std::initializer_list<std::pair<std::u16string_view, int32_t>>;

// Counts words into an account and into the total, as counting messages does.
void Count(uint8_t protocol, std::u16string_view account, Words words) {
  // Protocol 0 with TotalAccount is the summed table. Adding every word to both tables keeps the
  // total equal to the sum of the accounts: Ann's Both 3 plus Cid's Both 2 gives a total of 5.
  WordTable& table = EnsureAccount(protocol, account);
  WordTable& total = EnsureAccount(0, TotalAccount);
  for (auto [word, count] : words) {
    const int32_t* had = table.Find(word);
    // A word not yet in the table starts from 0, so counting 3 and then 2 stores 5.
    table.Set(word, (had != nullptr ? *had : 0) + count);
    const int32_t* all = total.Find(word);
    total.Set(word, (all != nullptr ? *all : 0) + count);
  }
}

int32_t CountIn(uint8_t protocol, std::u16string_view account, std::u16string_view word) {
  const int32_t* count = EnsureAccount(protocol, account).Find(word);
  // -1 marks a word the table does not hold. The deletion tests use it to show that a word has
  // gone, as opposed to a count of 0.
  return count != nullptr ? *count : -1;
}

int32_t Total(std::u16string_view word) {
  return CountIn(0, TotalAccount, word);
}

// The defaults give show-first mode with 100 rows and a show-more threshold of 0. OkCaption is
// read back from the OK button in the opening test.
TStatisticsSetup Settings(bool showMore = false, int32_t showFirst = 100, int32_t showMoreThan = 0) {
  TStatisticsSetup setup;
  setup.ShowMore = showMore;
  setup.ShowFirst = showFirst;
  setup.ShowMoreThan = showMoreThan;
  setup.OkCaption = "OK";
  return setup;
}

// Asks the window to load the named protocol and account as Setup runs, so a test need not pick
// them in the combo boxes. The names must match the combo texts, such as "ICQ" for protocol 2.
TStatisticsSetup AutoOpen(std::u16string protocol, std::u16string account, int32_t showFirst = 100) {
  TStatisticsSetup setup = Settings(false, showFirst);
  setup.AutoOpen = true;
  setup.AutoOpenProtocol = std::move(protocol);
  setup.AutoOpenAccount = std::move(account);
  return setup;
}

class StatWindowTest : public ::testing::Test {
 protected:
  // The stores are released before each test and again after the form is destroyed, so counts from
  // one test never reach the next. The form is reset first, so it is gone before its tables are
  // released.
  void SetUp() override { ReleaseStores(); }
  void TearDown() override {
    form.reset();
    ReleaseStores();
  }

  // Each text is its id unless `longTexts` is set: then every text is long, as some languages have it.
  TStatisticsForm& Open(const TStatisticsSetup& setup, bool longTexts = false) {
    // The first callback looks up texts by id. With plain texts each id comes back as itself, so
    // tests compare captions with ids such as "DelChecked". The second callback records each form
    // that reports closing.
    form = std::make_unique<TStatisticsForm>(
        [longTexts](std::u16string_view id) {
          // Appends a fixed non-ASCII suffix to every id, so each caption is much longer than its
          // id.
          return longTexts ? std::u16string(id) + u", \u0441\u043b\u043e\u0432\u0430 \u0434\u043b\u0438\u043d\u043d\u0435\u0435 \u043e\u0431\u044b\u0447\u043d\u043e\u0433\u043e"
                           : std::u16string(id);
        },
        [this](TStatisticsForm* closing) { closed.push_back(closing); }, dialogs);
    // Setup runs before show, so the window first appears with its settings and any auto-opened
    // account already applied.
    form->Setup(setup);
    form->show();
    return *form;
  }

  template <typename Control>
  Control* Find(const char* name) const {
    // Finds controls by object name. A missing control fails the test through EXPECT_NE, but the
    // helper still returns null to the caller.
    auto* control = form->findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QTableView* List() const { return Find<QTableView>("lvStat"); }
  QAbstractItemModel* Model() const { return List()->model(); }
  TSpinEdit* ShowFirst() const { return Find<TSpinEdit>("seShowFirst"); }
  TSpinEdit* ShowMore() const { return Find<TSpinEdit>("seShowMore"); }
  QString Counter() const { return Find<QLabel>("lblCount")->text(); }

  // Column `column` of every row, as the view reads it.
  QStringList Column(int column = 0) const {
    QStringList cells;
    // Reads DisplayRole through the model, so counts and row numbers come back as the text the
    // view shows.
    for (int row = 0; row < Model()->rowCount(); ++row) cells << Model()->index(row, column).data().toString();
    return cells;
  }

  void Choose(const char* comboName, const QString& text) {
    auto* combo = Find<QComboBox>(comboName);
    const int index = combo->findText(text);
    // An ASSERT inside a void helper returns only from this helper, not from the test, so the
    // caller carries on after a missing text.
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, the signal for a user's pick that the window acts
    // on, so the helper emits it by hand.
    emit combo->activated(index);
  }
  void Load(const QString& protocol, const QString& account) {
    // The protocol comes first, because picking it fills the account list that the second pick
    // searches.
    Choose("cmbProto", protocol);
    Choose("cmbAccount", account);
  }

  void TypeAndEnter(QWidget* edit, const QString& text) {
    // The edit is cleared first so the typed text replaces the old one. Return is what makes the
    // window act: the show-more test shows that typing alone changes nothing.
    if (auto* spin = qobject_cast<TSpinEdit*>(edit)) spin->SetText({});
    if (auto* line = qobject_cast<QLineEdit*>(edit)) line->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  // A point on the check-box image of the row, and one on its word.
  QPoint OnImage(int row) const {
    const QRect cell = List()->visualRect(Model()->index(row, 0));
    // Nine pixels in from the word cell's left edge is taken as a point on the check-box image.
    // Clicks meant to miss the image use points near the cell's right side or in another column.
    return {cell.left() + 9, cell.center().y()};
  }
  // Table views take mouse events on their viewport, so the click goes there and not to the view
  // itself.
  void ClickList(QPoint at) { QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at); }
  void ClickHeader(int column) {
    QHeaderView* header = List()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  }
  // The decoration is a pixmap. Converting it to a QImage lets two row images be compared pixel by
  // pixel.
  QImage Image(int row) const { return Model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage(); }
  // Every row starts unticked after a load; its image then is the empty check box.
  void RememberUntickedImage() { FUnticked = Image(0); }
  // Only meaningful once RememberUntickedImage has run after a load and before any tick; before
  // that the stored image is null.
  bool Ticked(int row) const { return Image(row) != FUnticked; }

  FakeDialogs dialogs;
  std::unique_ptr<TStatisticsForm> form;
  std::vector<TStatisticsForm*> closed;
  QImage FUnticked;
};

// Five words with distinct counts, most used first: E 9, D 7, C 5, B 3, A 1.
void CountFiveWords() {
  // Protocol 2 appears as "ICQ" in the protocol list. Loading this account with show-first 2 shows
  // E and D.
  Count(2, u"100 - Ann", {{u"A", 1}, {u"B", 3}, {u"C", 5}, {u"D", 7}, {u"E", 9}});
}

TEST_F(StatWindowTest, OpensWithNoAccountLoaded) {
  CountFiveWords();
  Count(4, u"7 - Bob", {{u"Hi", 1}});
  // Show-more mode, show first 12, more than 3. The edits show these numbers even though no
  // account is loaded.
  Open(Settings(true, 12, 3));

  auto* protocols = Find<QComboBox>("cmbProto");
  // Three entries, one for each protocol that has tables here: 0, the total, listed as "None",
  // then 2 and 4.
  ASSERT_EQ(protocols->count(), 3);
  EXPECT_EQ(protocols->itemText(0), "None");
  EXPECT_EQ(protocols->itemText(1), "ICQ");
  EXPECT_EQ(protocols->itemText(2), "Mail.ru Agent");
  EXPECT_EQ(protocols->currentIndex(), -1);
  EXPECT_EQ(Find<QComboBox>("cmbAccount")->count(), 0);
  EXPECT_TRUE(Find<QRadioButton>("rbShowMore")->isChecked());
  EXPECT_EQ(ShowFirst()->Text(), "12");
  EXPECT_EQ(ShowMore()->Text(), "3");
  EXPECT_EQ(Counter(), "Showed: 0/0");
  EXPECT_EQ(Model()->rowCount(), 0);
  EXPECT_EQ(form->focusWidget(), List());
  EXPECT_EQ(Find<QPushButton>("btnOk")->text(), "OK");
  EXPECT_EQ(Find<TLinkLabel>("lblDelete")->text(), "DelChecked");
  EXPECT_EQ(Find<TLinkLabel>("lblClear")->text(), "ClearAll");
  EXPECT_EQ(Find<QLabel>("lblShowFirst")->text(), "ShowFirstLbl");
  EXPECT_EQ(Model()->headerData(0, Qt::Horizontal).toString(), "Word");
  EXPECT_EQ(Model()->headerData(1, Qt::Horizontal).toString(), "Used");
  EXPECT_EQ(Model()->headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("№"));
  for (const char* name : {"bvlVerLine1", "bvlVerLine2"}) Find<QFrame>(name);
  // Each spin edit sits two pixels right of its label.
  for (auto [label, edit] : {std::pair{"lblShowFirst", "seShowFirst"}, std::pair{"lblShowMore", "seShowMore"}})
    EXPECT_EQ(Find<QWidget>(edit)->x(), Find<QLabel>(label)->geometry().right() + 1 + 2) << edit;

  // Choosing a protocol lists its accounts and still loads none; a radio click changes nothing.
  Choose("cmbProto", "ICQ");
  EXPECT_EQ(Find<QComboBox>("cmbAccount")->count(), 1);
  // An index of -1 means no account is picked, so nothing loads and the counter stays at 0/0.
  EXPECT_EQ(Find<QComboBox>("cmbAccount")->currentIndex(), -1);
  Find<QRadioButton>("rbShowFirst")->click();
  EXPECT_EQ(Counter(), "Showed: 0/0");
  EXPECT_EQ(ShowFirst()->Text(), "12");
}

TEST_F(StatWindowTest, KeyboardOrderFollowsTheControlsFromTheList) {
  Open(Settings());
  // Focus moves between controls only while the window is active, so the test waits for the
  // platform to activate it before pressing Tab.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ASSERT_EQ(QApplication::focusWidget(), List());
  // Tab visits the checked radio button of the group only, as dialogs do.
  const char* order[] = {"cmbProto",   "cmbAccount", "chkHideCommon", "rbShowFirst",  "seShowFirst", "seShowMore",
                         "edSearch",   "btnOk",      "chkGroupForms", "chkGroupCase", "chkUseDates", "cmbPeriodSpan", "lvStat"};
  for (const char* name : order) {
    // Tab is sent to whatever holds focus, so each step follows the chain onward from the previous
    // control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    // A spin edit's focus lies in its inner line edit.
    if (focused != nullptr && qobject_cast<TSpinEdit*>(focused->parentWidget()) != nullptr) focused = focused->parentWidget();
    // The order lists rbShowFirst and not rbShowMore, because the default settings check
    // show-first.
    EXPECT_EQ(focused, Find<QWidget>(name)) << name << " got " << (focused ? focused->metaObject()->className() : "none");
  }
}

TEST_F(StatWindowTest, AutoOpenLoadsTheTargetOrNothingWhenItIsMissing) {
  CountFiveWords();
  struct Case {
    std::u16string protocol, account;
    int protocolIndex, accountIndex;
    QString counter;
  };
  // Loading Ann with show-first 2 gives "Showed: 2/5", two rows of five words. An unknown account
  // leaves its protocol picked and no account; an unknown protocol picks neither.
  const Case cases[] = {
      {u"ICQ", u"100 - Ann", 1, 0, "Showed: 2/5"},
      {u"ICQ", u"999 - Nobody", 1, -1, "Showed: 0/0"},
      {u"Jabber", u"100 - Ann", -1, -1, "Showed: 0/0"},
  };
  for (const Case& c : cases) {
    Open(AutoOpen(c.protocol, c.account, 2));
    EXPECT_EQ(Find<QComboBox>("cmbProto")->currentIndex(), c.protocolIndex);
    EXPECT_EQ(Find<QComboBox>("cmbAccount")->currentIndex(), c.accountIndex);
    EXPECT_EQ(Counter(), c.counter);
  }
  // The last form opened in the loop had nothing loaded, so its model holds no rows.
  EXPECT_EQ(Column(), (QStringList{}));
  Open(AutoOpen(u"ICQ", u"100 - Ann", 2));
  EXPECT_EQ(Column(0), (QStringList{"E", "D"}));
  EXPECT_EQ(Column(1), (QStringList{"9", "7"}));
  // Column 2 numbers the rows from 1 in display order.
  EXPECT_EQ(Column(2), (QStringList{"1", "2"}));
  // The mask drops the vertical alignment bits, so the check holds whatever vertical alignment the
  // cell also carries.
  EXPECT_EQ(Model()->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST_F(StatWindowTest, ShowFirstGrowsAndShrinksAtTheEndOnly) {
  CountFiveWords();
  Open(Settings(false, 2));
  Load("ICQ", "100 - Ann");
  ASSERT_EQ(Column(), (QStringList{"E", "D"}));

  // The spies check that show-first changes add or remove rows at the end of the model and never
  // reset it.
  QSignalSpy inserted(Model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(Model(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(Model(), &QAbstractItemModel::modelReset);
  TypeAndEnter(ShowFirst(), "4");
  EXPECT_EQ(Column(), (QStringList{"E", "D", "C", "B"}));
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 2);
  // rowsInserted carries the parent, the first row and the last row: growing from 2 rows to 4
  // inserts rows 2 through 3.
  EXPECT_EQ(inserted[0][2].toInt(), 3);
  TypeAndEnter(ShowFirst(), "1");
  EXPECT_EQ(Column(), (QStringList{"E"}));
  ASSERT_EQ(removed.count(), 1);
  // Shrinking from 4 rows to 1 removes rows starting at row 1; the model is not rebuilt.
  EXPECT_EQ(removed[0][1].toInt(), 1);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(Counter(), "Showed: 1/5");

  // Beyond the number of entries the edit is lowered to it; letters mean "all"; negative "none".
  struct Case {
    QString typed, shown;
    int rows;
  };
  // The account has 5 entries, so "10" is lowered to 5 and "3" stays 3. Texts the edit cannot read
  // ("abc", "", and "99999999999", past int32) show all 5 and rewrite the edit to 5. "-4" becomes
  // 0 and shows no rows.
  for (const Case& c : {Case{"10", "5", 5}, Case{"3", "3", 3}, Case{"abc", "5", 5}, Case{"99999999999", "5", 5},
                        Case{"", "5", 5}, Case{"-4", "0", 0}}) {
    TypeAndEnter(ShowFirst(), c.typed);
    EXPECT_EQ(ShowFirst()->Text(), c.shown) << c.typed.toStdString();
    EXPECT_EQ(Model()->rowCount(), c.rows) << c.typed.toStdString();
  }
  // A smaller account keeps the lowered value; that value is what the plug-in saves.
  Count(2, u"200 - Cid", {{u"Q", 1}, {u"R", 1}});
  // Ann has 5 entries, so 100 is first lowered to 5. Loading Cid, which has 2, lowers it to 2.
  // Back on Ann only 2 rows show, and ShowFirstValue reports 2.
  TypeAndEnter(ShowFirst(), "100");
  Load("ICQ", "200 - Cid");
  EXPECT_EQ(ShowFirst()->Text(), "2");
  Choose("cmbAccount", "100 - Ann");
  EXPECT_EQ(Model()->rowCount(), 2);
  EXPECT_EQ(form->ShowFirstValue(), 2);
}

TEST_F(StatWindowTest, ShowMoreGrowsAndShrinksAtTheEndOnly) {
  CountFiveWords();
  Open(Settings(true, 100, 4));
  Load("ICQ", "100 - Ann");
  // More than 4 keeps E 9, D 7 and C 5.
  ASSERT_EQ(Column(), (QStringList{"E", "D", "C"}));

  QSignalSpy reset(Model(), &QAbstractItemModel::modelReset);
  struct Case {
    QString typed, shown;
    QStringList rows;
  };
  // The threshold is strict: "6" keeps 9 and 7, "2" keeps every count but A's 1, and "9" keeps
  // nothing, since 9 is not more than 9. "-1" is rewritten to 0 and shows all five. The unreadable
  // "x" becomes INT32_MAX and shows nothing.
  const Case cases[] = {
      {"6", "6", {"E", "D"}},  {"0", "0", {"E", "D", "C", "B", "A"}}, {"2", "2", {"E", "D", "C", "B"}},
      {"9", "9", {}},          {"-1", "0", {"E", "D", "C", "B", "A"}}, {"x", "2147483647", {}},
  };
  for (const Case& c : cases) {
    TypeAndEnter(ShowMore(), c.typed);
    EXPECT_EQ(ShowMore()->Text(), c.shown) << c.typed.toStdString();
    EXPECT_EQ(Column(), c.rows) << c.typed.toStdString();
  }
  EXPECT_EQ(reset.count(), 0) << "a filter change touches only the end of the rows";

  // Enter in the other mode's edit does nothing, not even to its text.
  TypeAndEnter(ShowFirst(), "abc");
  EXPECT_EQ(ShowFirst()->Text(), "abc");
  // The rows stay as the show-more edit's INT32_MAX left them, so the list stays empty.
  EXPECT_EQ(Column(), (QStringList{}));
  // Typing without Enter changes nothing until the mode is chosen.
  ShowFirst()->SetText("2");
  Find<QRadioButton>("rbShowFirst")->click();
  // Picking the mode reads whatever the edit holds, Enter or not, so "2" gives E and D.
  EXPECT_EQ(Column(), (QStringList{"E", "D"}));
}

// The mode texts are labels beside small radio buttons; a click on a text picks its mode.
TEST_F(StatWindowTest, AClickOnAModeTextPicksItsMode) {
  CountFiveWords();
  Open(Settings(false, 2, 4));
  Load("ICQ", "100 - Ann");
  // The click lands on the label, not on the radio button, yet it checks the button. The rows
  // switch to more than 4 (three rows), and then back to the first 2.
  QTest::mouseClick(Find<QLabel>("lblShowMore"), Qt::LeftButton);
  EXPECT_TRUE(Find<QRadioButton>("rbShowMore")->isChecked());
  EXPECT_EQ(Column(), (QStringList{"E", "D", "C"}));
  QTest::mouseClick(Find<QLabel>("lblShowFirst"), Qt::LeftButton);
  EXPECT_TRUE(Find<QRadioButton>("rbShowFirst")->isChecked());
  EXPECT_EQ(Column(), (QStringList{"E", "D"}));
}

TEST_F(StatWindowTest, EqualCountsKeepTheOrdinalOrderOfTheirWords) {
  Count(3, u"me - Me", {{u"b", 2}, {u"\u00e4", 2}, {u"a", 2}, {u"B", 2}, {u"z", 3}, {u"Aa", 2}});
  Open(AutoOpen(u"Jabber", u"me - Me"));
  // z with 3 comes first. The words counted 2 follow in UTF-16 code-unit order: "Aa" and "B"
  // before "a" and "b", and U+00E4 last, whatever order they were counted in.
  EXPECT_EQ(Column(), (QStringList{"z", "Aa", "B", "a", "b", QString::fromUtf8("ä")}));
}

TEST_F(StatWindowTest, SearchMatchesTheWholeEntryIgnoringCase) {
  Count(2, u"100 - Ann", {{u"Word", 11}, {u"sword", 2}, {u"Other", 1}, {u"Zeta", 21}});
  Open(Settings(false, 2));
  Load("ICQ", "100 - Ann");
  auto* search = Find<QLineEdit>("edSearch");
  struct Case {
    QString text;
    QStringList rows;
    QString counter;
  };
  // Matching ignores case and goes beyond the word: "1" finds Zeta 21, Word 11 and Other 1, but
  // not sword 2. A search also lists past the show-first cut of 2, and the counter reads
  // found/total. Every entry matches "=", so that search lists all four. An empty search goes back
  // to the show-first rows.
  const Case cases[] = {
      {"wor", {"Word", "sword"}, "Showed: 2/4"},
      {"=", {"Zeta", "Word", "sword", "Other"}, "Showed: 4/4"},
      {"1", {"Zeta", "Word", "Other"}, "Showed: 3/4"},
      {"QQ", {}, "Showed: 0/4"},
      {"", {"Zeta", "Word"}, "Showed: 2/4"},
  };
  for (const Case& c : cases) {
    TypeAndEnter(search, c.text);
    EXPECT_EQ(Column(), c.rows) << c.text.toStdString();
    EXPECT_EQ(Counter(), c.counter) << c.text.toStdString();
  }
  // After a search the other mode rebuilds the rows from the full list.
  TypeAndEnter(search, "o");
  // The search "o" leaves three rows. Switching to show-more rebuilds from all words with
  // threshold 0, so sword, which lacks an "o", returns.
  Find<QRadioButton>("rbShowMore")->click();
  EXPECT_EQ(Column(), (QStringList{"Zeta", "Word", "sword", "Other"}));
  TypeAndEnter(search, "o");
  Find<QRadioButton>("rbShowFirst")->click();
  EXPECT_EQ(Column(), (QStringList{"Zeta", "Word"}));

  // Case is ignored beyond ASCII too.
  Count(2, u"300 - Rus", {{u"\u041f\u0440\u0438\u0432\u0435\u0442", 4}, {u"\u041c\u0438\u0440", 2}});
  Load("ICQ", "300 - Rus");
  search->setText(QString::fromUtf8("пРИВ"));  // key clicks carry ASCII only
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_EQ(Column(), (QStringList{QString::fromUtf8("Привет")}));
}

// Whether the row lies wholly inside the list's visible part.
bool RowInView(QTableView* list, int row) {
  const QRect cell = list->visualRect(list->model()->index(row, 0));
  // isValid fails for a row with no rectangle, and contains requires the whole cell, so a row that
  // shows only in part counts as out of view.
  return cell.isValid() && list->viewport()->rect().contains(cell);
}

// A load shows the first row; every other way the rows grow, shrink or are found shows the last.
TEST_F(StatWindowTest, TheListScrollsToItsLastRowAfterAFilterOrSearchAndToItsFirstAfterALoad) {
  WordTable& table = EnsureAccount(2, u"100 - Ann");
  // Words w1 through w228 with counts 1 through 228, far more rows than the list shows at once.
  for (int32_t count = 1; count <= 228; ++count) table.Set(u"w" + std::u16string(QString::number(count).toStdU16String()), count);
  Open(Settings(false, 100));
  Load("ICQ", "100 - Ann");
  ASSERT_TRUE(RowInView(List(), 0));
  auto* search = Find<QLineEdit>("edSearch");
  struct Step {
    const char* what;
    std::function<void()> act;
    int rows;
  };
  // "More than 200" leaves counts 201 through 228, 28 rows. "w1" matches w1, w10 to w19 and w100
  // to w199: 1 + 10 + 100 = 111 rows. Going back to show-first after a search uses the edit's 150.
  const Step steps[] = {
      {"show first 228", [&] { TypeAndEnter(ShowFirst(), "228"); }, 228},
      {"show first 150", [&] { TypeAndEnter(ShowFirst(), "150"); }, 150},
      {"show-more mode", [&] { Find<QRadioButton>("rbShowMore")->click(); }, 228},
      {"more than 200", [&] { TypeAndEnter(ShowMore(), "200"); }, 28},
      {"more than 0", [&] { TypeAndEnter(ShowMore(), "0"); }, 228},
      {"search", [&] { TypeAndEnter(search, "w1"); }, 111},
      {"search for all", [&] { TypeAndEnter(search, "="); }, 228},
      {"show-first mode after a search", [&] { Find<QRadioButton>("rbShowFirst")->click(); }, 150},
  };
  for (const Step& step : steps) {
    step.act();
    ASSERT_EQ(Model()->rowCount(), step.rows) << step.what;
    EXPECT_TRUE(RowInView(List(), step.rows - 1)) << step.what;
    // The scroll bar must also sit at its maximum, so the list really scrolled to the end rather
    // than just fitting the last row.
    EXPECT_EQ(List()->verticalScrollBar()->value(), List()->verticalScrollBar()->maximum()) << step.what;
  }
  TypeAndEnter(search, "");
  EXPECT_TRUE(RowInView(List(), 0)) << "an empty search loads the account again";
}

TEST_F(StatWindowTest, TheGreySearchHintGoesWithTheFirstFocus) {
  Open(Settings());
  auto* search = Find<QLineEdit>("edSearch");
  // The hint is real text, "Search", painted in the palette's placeholder colour, not a Qt
  // placeholder. Both the text and the colour are checked.
  const QColor grey = search->palette().color(QPalette::PlaceholderText);
  EXPECT_EQ(search->text(), "Search");
  EXPECT_EQ(search->palette().color(QPalette::Text), grey);
  auto focusIn = [search] {
    QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(search, &event);
  };
  focusIn();
  EXPECT_EQ(search->text(), "");
  EXPECT_NE(search->palette().color(QPalette::Text), grey);
  QTest::keyClicks(search, "abc");
  // Only the first focus clears the hint. After typing, focus again keeps "abc".
  focusIn();
  EXPECT_EQ(search->text(), "abc");
}

TEST_F(StatWindowTest, ColumnClicksSortTheRowsThroughTheSortStates) {
  Count(2, u"100 - Ann", {{u"b", 2}, {u"a", 2}, {u"c", 5}, {u"d", 1}});
  Open(AutoOpen(u"ICQ", u"100 - Ann"));
  // Loaded by count, most used first: c 5, then a and b with 2 in ordinal order, then d 1.
  ASSERT_EQ(Column(), (QStringList{"c", "a", "b", "d"}));
  QHeaderView* header = List()->horizontalHeader();
  auto expectArrow = [header](int column, Qt::SortOrder order, const char* when) {
    EXPECT_TRUE(header->isSortIndicatorShown()) << when;
    EXPECT_EQ(header->sortIndicatorSection(), column) << when;
    EXPECT_EQ(header->sortIndicatorOrder(), order) << when;
  };
  expectArrow(1, Qt::DescendingOrder, "loaded: most used first");
  // The arrow drawn points down, the way the counts go.
  QStyleOptionHeader drawn;
  // The cast to a reference throws std::bad_cast if the list's header is not the arrow header. The
  // style option then tells which arrow the header paints for column 1.
  dynamic_cast<const TSortArrowHeader&>(*header).initStyleOptionForIndex(&drawn, 1);
  EXPECT_EQ(drawn.sortIndicator, QStyleOptionHeader::SortDown);
  // Each step: the column clicked, the rows, and the header's arrow after it.
  struct Step {
    int column;
    QStringList rows;
    int arrowColumn;
    Qt::SortOrder arrow;
  };
  // A click on the sorted column switches it between its two states. A click on a new column
  // starts at state 1. The row-number column ignores clicks and leaves both rows and arrow as they
  // were.
  const Step steps[] = {
      {1, {"d", "a", "b", "c"}, 1, Qt::AscendingOrder},   // state 1: least used first, equal counts keep their order
      {1, {"c", "a", "b", "d"}, 1, Qt::DescendingOrder},  // state 2: most used first
      {0, {"d", "c", "b", "a"}, 0, Qt::DescendingOrder},  // state 1: descending collation
      {0, {"a", "b", "c", "d"}, 0, Qt::AscendingOrder},   // state 2: ascending collation
      {2, {"a", "b", "c", "d"}, 0, Qt::AscendingOrder},   // the number column sorts nothing
      {0, {"d", "c", "b", "a"}, 0, Qt::DescendingOrder},  // 2 -> 1
  };
  for (const Step& step : steps) {
    ClickHeader(step.column);
    EXPECT_EQ(Column(), step.rows) << step.column;
    // Column 2 always reads 1 to 4, because it numbers rows by display position whatever the sort.
    EXPECT_EQ(Column(2), (QStringList{"1", "2", "3", "4"}));
    expectArrow(step.arrowColumn, step.arrow, "after a click");
  }
  // Enter in the active spin edit rebuilds the rows in count order; so does a search.
  QTest::keyClick(ShowFirst(), Qt::Key_Return);
  EXPECT_EQ(Column(), (QStringList{"c", "a", "b", "d"}));
  expectArrow(1, Qt::DescendingOrder, "rebuilt");
  ClickHeader(0);
  // Sorting by word first means the arrow's return to column 1 must come from the search itself.
  TypeAndEnter(Find<QLineEdit>("edSearch"), "=");
  expectArrow(1, Qt::DescendingOrder, "searched");
}

TEST_F(StatWindowTest, WordCollationIsCaseSensitiveAndNotByCodePoints) {
  // The user's locale; the C locale of a test run would collate by code points.
  const QLocale userLocale;
  // QLocale::setDefault changes the locale that later default-constructed locales take. The user's
  // locale was saved above so it can be restored.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  Count(2, u"100 - Ann", {{u"B", 1}, {u"a", 1}, {u"A", 1}, {u"b", 1}});
  Open(AutoOpen(u"ICQ", u"100 - Ann"));
  ClickHeader(0);
  // A new column starts at state 1, descending, so a second click gives ascending collation.
  ClickHeader(0);
  const QStringList rows = Column();
  // By code point, "B" (0x42) would sort before "a" (0x61). The collation puts "a" first and still
  // gives "a" and "A" separate positions.
  EXPECT_LT(rows.indexOf("a"), rows.indexOf("B")) << "not code-point order";
  EXPECT_LT(rows.indexOf("A"), rows.indexOf("b"));
  EXPECT_NE(rows.indexOf("a"), rows.indexOf("A"));
  // The checks above are EXPECTs, which do not leave the test, so the default locale is always
  // restored for later tests.
  QLocale::setDefault(userLocale);
}

TEST_F(StatWindowTest, OnlyTheCheckBoxImageTicksAndTicksSurviveASortOnly) {
  CountFiveWords();
  Open(AutoOpen(u"ICQ", u"100 - Ann"));
  RememberUntickedImage();
  ClickList(OnImage(0));
  EXPECT_TRUE(Ticked(0));
  ClickList(OnImage(0));
  EXPECT_FALSE(Ticked(0));
  const QRect word = List()->visualRect(Model()->index(1, 0));
  // Neither a click near the word's right edge nor a click on the count cell ticks the row, and
  // neither does Space.
  ClickList(QPoint(word.right() - 5, word.center().y()));
  ClickList(List()->visualRect(Model()->index(1, 1)).center());
  QTest::keyClick(List(), Qt::Key_Space);
  EXPECT_FALSE(Ticked(1));

  ClickList(OnImage(0));  // E
  // Ascending by count moves E, the most used, from row 0 to row 4, and its tick moves with the
  // word.
  ClickHeader(1);         // E moves to the end
  EXPECT_TRUE(Ticked(4));
  EXPECT_FALSE(Ticked(0));
  TypeAndEnter(ShowFirst(), "5");
  EXPECT_FALSE(Ticked(0)) << "a filter change drops the ticks";
}

TEST_F(StatWindowTest, DeletingTickedWordsKeepsTheTotalTheSumOfTheAccounts) {
  Count(2, u"100 - Ann", {{u"Both", 3}, {u"Mine", 4}, {u"Keep", 9}});
  Count(2, u"200 - Cid", {{u"Both", 2}});
  Open(AutoOpen(u"ICQ", u"100 - Ann"));
  ASSERT_EQ(Column(), (QStringList{"Keep", "Mine", "Both"}));
  RememberUntickedImage();

  // The signal is emitted directly, with no mouse click, to show that with nothing ticked no
  // question is asked.
  Find<TLinkLabel>("lblDelete")->clicked();
  EXPECT_EQ(dialogs.Questions, 0) << "nothing ticked, nothing asked";

  // Rows 1 and 2 are Mine 4 and Both 3.
  ClickList(OnImage(1));
  ClickList(OnImage(2));
  dialogs.Answer = false;
  // The answer is No: the store stays as it was.
  QTest::mouseClick(Find<TLinkLabel>("lblDelete"), Qt::LeftButton);
  EXPECT_EQ(dialogs.Questions, 1);
  EXPECT_EQ(dialogs.LastText, "DlgDelete");
  EXPECT_EQ(dialogs.LastTitle, "Lexovar II");
  EXPECT_TRUE(dialogs.LastQuestionIcon);
  EXPECT_EQ(dialogs.LastOwner, form.get());
  EXPECT_EQ(CountIn(2, u"100 - Ann", u"Both"), 3);
  EXPECT_TRUE(Ticked(1) && Ticked(2)) << "No keeps the ticks";

  // A message counted while the window is open: the account holds Both 5, the total 7.
  Count(2, u"100 - Ann", {{u"Both", 2}});
  // Deleting takes off the account's count at the time of deletion, not the 3 loaded into the row.
  // The total Both of 7 loses 5 and keeps Cid's 2.
  dialogs.Answer = true;
  QTest::mouseClick(Find<TLinkLabel>("lblDelete"), Qt::LeftButton);
  EXPECT_EQ(CountIn(2, u"100 - Ann", u"Both"), -1);
  EXPECT_EQ(CountIn(2, u"100 - Ann", u"Mine"), -1);
  EXPECT_EQ(Total(u"Both"), 2) << "what the other account holds";
  EXPECT_EQ(Total(u"Mine"), -1);
  EXPECT_EQ(Total(u"Keep"), 9);
  EXPECT_EQ(CountIn(2, u"200 - Cid", u"Both"), 2);
  // The rows are rebuilt from what is left, and the only row, Keep, is unticked.
  EXPECT_EQ(Column(), (QStringList{"Keep"}));
  EXPECT_EQ(Counter(), "Showed: 1/1");
  EXPECT_FALSE(Ticked(0));
}

TEST_F(StatWindowTest, ATickedWordGoneFromTheAccountTakesItsLoadedCountOffTheTotal) {
  Count(2, u"100 - Ann", {{u"Gone", 3}});
  Count(2, u"200 - Cid", {{u"Gone", 2}});
  Open(AutoOpen(u"ICQ", u"100 - Ann"));
  ClickList(OnImage(0));
  // The word is removed from the store behind the window's back. The delete then has no count left
  // in the account, so it takes off the 3 it loaded, and the total of 5 keeps Cid's 2.
  EnsureAccount(2, u"100 - Ann").Remove(u"Gone");
  Find<TLinkLabel>("lblDelete")->clicked();
  EXPECT_EQ(Total(u"Gone"), 2);
}

TEST_F(StatWindowTest, DeletingFromTheTotalItselfLeavesTheAccounts) {
  Count(2, u"100 - Ann", {{u"Word", 3}, {u"Other", 1}});
  // "None" with "_total" loads the summed table itself.
  Open(AutoOpen(u"None", u"_total"));
  ClickList(OnImage(0));
  Find<TLinkLabel>("lblDelete")->clicked();
  EXPECT_EQ(Total(u"Word"), -1);
  EXPECT_EQ(Total(u"Other"), 1);
  // The account keeps its 3 even though the total no longer holds Word, so after this deletion the
  // total is no longer the sum of the accounts.
  EXPECT_EQ(CountIn(2, u"100 - Ann", u"Word"), 3);
  EXPECT_EQ(Column(), (QStringList{"Other"}));
}

TEST_F(StatWindowTest, ClearingTakesEveryWordOfTheAccountOffTheTotal) {
  Count(2, u"100 - Ann", {{u"Both", 3}, {u"Mine", 4}, {u"Keep", 9}});
  Count(2, u"200 - Cid", {{u"Both", 2}});
  // Show-first 1 and a search for Keep mean only one word is on screen. New is counted after the
  // load and never shown.
  Open(AutoOpen(u"ICQ", u"100 - Ann", 1));
  TypeAndEnter(Find<QLineEdit>("edSearch"), "Keep");
  Count(2, u"100 - Ann", {{u"New", 1}});  // counted after the load

  dialogs.Answer = false;
  Find<TLinkLabel>("lblClear")->clicked();
  EXPECT_EQ(dialogs.LastText, "DlgClear");
  // With No, nothing is cleared.
  EXPECT_EQ(CountIn(2, u"100 - Ann", u"Keep"), 9);

  dialogs.Answer = true;
  Find<TLinkLabel>("lblClear")->clicked();
  EXPECT_TRUE(EnsureAccount(2, u"100 - Ann").Empty());
  // Clearing takes every word the account holds now off the total, New included, even though the
  // search showed only Keep. Both 5 loses Ann's 3 and keeps 2.
  EXPECT_EQ(Total(u"Both"), 2);
  for (std::u16string_view word : {u"Mine", u"Keep", u"New"}) EXPECT_EQ(Total(word), -1);
  EXPECT_EQ(Counter(), "Showed: 0/0");
  EXPECT_EQ(Find<QComboBox>("cmbAccount")->findText("100 - Ann"), 0) << "the account stays listed";
  // With no entries left, the show-first edit is lowered to 0.
  EXPECT_EQ(ShowFirst()->Text(), "0");

  // Clearing the total empties it and leaves every account.
  Load("None", "_total");
  // Clearing the total affects only the total: Cid's table keeps Both 2.
  Find<TLinkLabel>("lblClear")->clicked();
  EXPECT_TRUE(EnsureAccount(0, TotalAccount).Empty());
  EXPECT_EQ(CountIn(2, u"200 - Cid", u"Both"), 2);
}

TEST_F(StatWindowTest, ClearingWithNoAccountLoadedAsksAndChangesNothing) {
  Count(2, u"100 - Ann", {{u"Word", 3}});
  Open(Settings());
  // With no account loaded, the question is still asked (Answer defaults to yes), and the store
  // stays as it was.
  Find<TLinkLabel>("lblClear")->clicked();
  EXPECT_EQ(dialogs.Questions, 1);
  EXPECT_EQ(Total(u"Word"), 3);
}

TEST_F(StatWindowTest, ClosingFreesTheListsAndTellsThePlugin) {
  CountFiveWords();
  Open(AutoOpen(u"ICQ", u"100 - Ann", 3));
  Find<QRadioButton>("rbShowMore")->click();
  // The OK click reports the close through the callback given in Open, passing this form.
  QTest::mouseClick(Find<QPushButton>("btnOk"), Qt::LeftButton);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0], form.get());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(Model()->rowCount(), 0);
  // After the rows are freed, the form still reports its settings: show-first 3, show-more 0 and
  // the show-more mode picked before closing.
  EXPECT_EQ(form->ShowFirstValue(), 3);
  EXPECT_EQ(form->ShowMoreValue(), 0);
  EXPECT_TRUE(form->ShowMoreChecked());
}

TEST_F(StatWindowTest, TheAccountListWidensToItsLongestKey) {
  const std::u16string longKey(80, u'W');
  Count(2, longKey, {{u"A", 1}});
  Count(2, u"1 - B", {{u"A", 1}});
  Open(Settings());
  Choose("cmbProto", "ICQ");
  auto* accounts = Find<QComboBox>("cmbAccount");
  // The width is checked with the popup open and then it is hidden again. Eighty W characters are
  // wider than the combo box itself.
  accounts->showPopup();
  // Ten pixels over the key's text advance is the smallest width accepted.
  const int wanted = accounts->fontMetrics().horizontalAdvance(QString::fromStdU16String(longKey)) + 10;
  EXPECT_GE(accounts->view()->minimumWidth(), wanted);
  accounts->hidePopup();
}

TEST_F(StatWindowTest, ControlsKeepTheirAnchorsWhenTheWindowGrows) {
  Open(Settings());
  auto* search = Find<QLineEdit>("edSearch");
  auto* protocols = Find<QComboBox>("cmbProto");
  const QRect searchBefore = search->geometry();
  const QRect protocolsBefore = protocols->geometry();
  const QRect listBefore = List()->geometry();
  // The columns fill the list's width: no empty band beside the last one.
  EXPECT_EQ(List()->horizontalHeader()->length(), List()->viewport()->width());
  // After growing by 100 by 50, the search box keeps its distance from the right and bottom edges,
  // the protocol box only from the bottom, and the list stretches both ways.
  form->resize(form->width() + 100, form->height() + 50);
  EXPECT_EQ(List()->horizontalHeader()->length(), List()->viewport()->width());
  EXPECT_EQ(search->geometry(), searchBefore.translated(100, 50));
  EXPECT_EQ(protocols->geometry(), protocolsBefore.translated(0, 50));
  EXPECT_EQ(List()->geometry(), listBefore.adjusted(0, 0, 100, 50));
  // The word column stays at 450 pixels or less however wide the list grows.
  EXPECT_LE(List()->columnWidth(0), 450);
  // Wider than the word column may grow: the number column takes the rest.
  form->resize(form->width() + 300, form->height());
  EXPECT_EQ(List()->horizontalHeader()->length(), List()->viewport()->width());
}

TEST_F(StatWindowTest, LongTextsWidenTheWindowInsteadOfCoveringControls) {
  Open(Settings(), true);
  // The second vertical line divides the window: the spin edits, mode label and common-words box
  // must end left of it, and the action labels and search box must start right of it.
  const int line = Find<QFrame>("bvlVerLine2")->x();
  for (const char* left : {"seShowFirst", "seShowMore", "lblShowMore", "chkHideCommon"})
    EXPECT_LT(Find<QWidget>(left)->geometry().right(), line) << left;
  for (const char* right : {"lblDelete", "lblClear", "lblExport", "edSearch"})
    EXPECT_GT(Find<QWidget>(right)->x(), line) << right;
  EXPECT_LT(Find<QWidget>("lblDelete")->geometry().right(), Find<QWidget>("btnOk")->x());
  EXPECT_GT(form->width(), 657);
  // The common-words box sits wholly above the show-first edit, with no overlap.
  EXPECT_LT(Find<QWidget>("chkHideCommon")->geometry().bottom(), Find<QWidget>("seShowFirst")->y());
}

// Hiding common words (matched in any case) changes the rows only; the box tells the plug-in.
TEST_F(StatWindowTest, HideCommonWordsLeavesTheListedWordsOutOfTheRows) {
  // A show-first or show-more filter never hides a row here, since show-more is set below with
  // threshold 0.
  Count(2, u"100 - Ann", {{u"The", 9}, {u"Cat", 3}, {u"And", 2}});
  test::TemporaryFolder folder;
  // The file lists common words under a language section. "the" and "AND" hide The and And
  // whatever their case.
  test::WriteBytes(folder.Path() + "CommonWords.txt", "[English]\nthe\nAND\n");
  std::vector<bool> told;
  // Show-more mode, as show-first would shrink its number to the one row shown at first.
  TStatisticsSetup setup = AutoOpen(u"ICQ", u"100 - Ann");
  setup.ShowMore = true;
  setup.HideCommonWords = true;
  setup.CommonWordsPath = folder.Path() + "CommonWords.txt";
  setup.HideCommonWordsChanged = [&told](bool on) { told.push_back(on); };
  Open(setup);
  auto* hide = Find<QCheckBox>("chkHideCommon");
  EXPECT_TRUE(hide->isChecked());
  EXPECT_EQ(hide->text(), "HideCommon");
  EXPECT_EQ(Column(0), (QStringList{"Cat"}));
  hide->click();
  // Unticking reports false once through the callback and brings back all three rows. The store's
  // counts were never touched.
  EXPECT_EQ(told, std::vector<bool>{false});
  EXPECT_EQ(Column(0), (QStringList{"The", "Cat", "And"}));
  EXPECT_EQ(CountIn(2, u"100 - Ann", u"The"), 9);
}

// Word families are one row each, named by the most used form with the sum of all forms; the
// store keeps the forms; deleting a family's row deletes each of its forms.
TEST_F(StatWindowTest, GroupedFormsAreOneRowThatDeletesAllItsForms) {
  // By count: Файлов 5, The 4, Файл 3, then THE and Tea with 2 in ordinal order ('H' 0x48 before
  // 'e' 0x65), and Файлы 1.
  Count(2, u"100 - Ann", {{u"Файл", 3}, {u"Файлов", 5}, {u"Файлы", 1}, {u"THE", 2}, {u"The", 4}, {u"Tea", 2}});
  Count(2, u"200 - Cid", {{u"Файл", 7}});
  std::vector<TWordGrouping> told;
  TStatisticsSetup setup = AutoOpen(u"ICQ", u"100 - Ann");
  setup.GroupingChanged = [&told](TWordGrouping grouping) { told.push_back(grouping); };
  Open(setup);
  EXPECT_EQ(Column(0), (QStringList{"Файлов", "The", "Файл", "THE", "Tea", "Файлы"}));
  Find<QCheckBox>("chkGroupCase")->click();
  // Grouping case merges The and THE into one row of 6, named by The, the more used form.
  EXPECT_EQ(Column(0), (QStringList{"The", "Файлов", "Файл", "Tea", "Файлы"}));
  EXPECT_EQ(Column(1), (QStringList{"6", "5", "3", "2", "1"}));
  Find<QCheckBox>("chkGroupForms")->click();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], (TWordGrouping{.Forms = true, .Case = true}));
  EXPECT_EQ(Column(0), (QStringList{"Файлов", "The", "Tea"}));
  // Grouping forms adds the Файл family, 3 + 5 + 1 = 9, named Файлов, its most used form. The and
  // Tea stay apart.
  EXPECT_EQ(Column(1), (QStringList{"9", "6", "2"}));
  EXPECT_FALSE(Model()->index(0, 0).data(Qt::ToolTipRole).toString().isEmpty()) << "a family names its forms";
  EXPECT_TRUE(Model()->index(2, 0).data(Qt::ToolTipRole).toString().isEmpty()) << "Tea has one form";
  EXPECT_EQ(CountIn(2, u"100 - Ann", u"Файлы"), 1) << "the store keeps every form";

  RememberUntickedImage();
  ClickList(OnImage(0));
  QTest::mouseClick(Find<TLinkLabel>("lblDelete"), Qt::LeftButton);
  EXPECT_EQ(Column(0), (QStringList{"The", "Tea"}));
  // Deleting the family's row removes all three forms from Ann.
  for (std::u16string_view form : {u"Файл", u"Файлов", u"Файлы"}) EXPECT_EQ(CountIn(2, u"100 - Ann", form), -1);
  // The total keeps Cid's Файл 7 after Ann's 3 is taken off.
  EXPECT_EQ(Total(u"Файл"), 7) << "Cid's count stays in the total";
  EXPECT_EQ(Total(u"Файлов"), -1);
}

// With both boxes the forms are grouped first and a family is hidden when the form naming it is
// common, as in the insights window: a common form inside a family still counts in its row.
TEST_F(StatWindowTest, HiddenCommonWordsAndGroupedFormsAgreeWithTheInsights) {
  // Common: the, cat and teas. Ungrouped, only Cats 5 and Tea 2 pass.
  Count(2, u"100 - Ann", {{u"Cats", 5}, {u"Cat", 1}, {u"Tea", 2}, {u"Teas", 3}, {u"The", 4}});
  test::TemporaryFolder folder;
  test::WriteBytes(folder.Path() + "CommonWords.txt", "[English]\nthe\ncat\nteas\n");
  TStatisticsSetup setup = AutoOpen(u"ICQ", u"100 - Ann");
  setup.ShowMore = true;
  setup.HideCommonWords = true;
  setup.CommonWordsPath = folder.Path() + "CommonWords.txt";
  Open(setup);
  EXPECT_EQ(Column(0), (QStringList{"Cats", "Tea"}));
  Find<QCheckBox>("chkGroupForms")->click();
  EXPECT_EQ(Column(0), (QStringList{"Cats"})) << "the family named Teas is hidden, The alone is";
  // The Cats family, Cats 5 and Cat 1, is named by Cats, which is not common, so it shows with 6
  // and Cat counts inside it. The Tea family is named by Teas (3 against 2), which is common, so
  // the whole family is hidden.
  EXPECT_EQ(Column(1), (QStringList{"6"})) << "Cat counts in its family";
  EXPECT_FALSE(Model()->index(0, 0).data(Qt::ToolTipRole).toString().isEmpty());
}

// The export writes every word the filter and the search let through, past the "show first"
// cut, in the order of the rows shown, each with its frequency rank.
TEST_F(StatWindowTest, ExportWritesTheShownRowsAndRemembersTheFolder) {
  // Show-first 3 shows three rows, but the export writes all four words.
  Count(2, u"100 - Ann", {{u"a,b", 2}, {u"say \"hi\"", 5}, {u"c", 5}, {u"d", 1}});
  Open(AutoOpen(u"ICQ", u"100 - Ann", 3));
  EXPECT_EQ(Find<TLinkLabel>("lblExport")->text(), "ExportCsv");
  // Ascending by count: d 1, "a,b" 2, then c and the quoted word, both 5, in their loaded order.
  ClickHeader(1);  // least used first; equal counts keep their order
  test::TemporaryFolder folder;
  const QString place = QString::fromStdString(folder.Path());
  dialogs.SaveAnswer = place + "shown";
  QTest::mouseClick(Find<TLinkLabel>("lblExport"), Qt::LeftButton);
  // The file starts with the UTF-8 byte-order mark and uses CRLF line ends.
  const std::string header = "\xEF\xBB\xBFWord,Used,Rank\r\n";
  EXPECT_EQ(test::ReadBytes(folder.Path() + "shown.csv"),
            header + "d,1,4\r\n\"a,b\",2,3\r\nc,5,1\r\n\"say \"\"hi\"\"\",5,1\r\n");
  EXPECT_EQ(dialogs.SaveFilters, QStringList{"CsvFileFilter"});

  TypeAndEnter(Find<QLineEdit>("edSearch"), "A");
  dialogs.SaveAnswer = place + "found.txt";
  Find<TLinkLabel>("lblExport")->clicked();
  // The search "A" finds the two words containing a or A. It resets the order to most used first,
  // and ranks count only the exported rows, so "a,b" now ranks 2. A name with its own extension,
  // .txt, keeps it.
  EXPECT_EQ(test::ReadBytes(folder.Path() + "found.txt"), header + "\"say \"\"hi\"\"\",5,1\r\n\"a,b\",2,2\r\n");
  // The second dialog opens where the first file went.
  EXPECT_EQ(dialogs.SaveStartFolders, (QStringList{QString(), QDir(place).absolutePath()}));
  EXPECT_EQ(form->ExportFolder(), QDir(place).absolutePath());

  // A file that cannot be written is reported and leaves nothing behind; a cancelled dialog writes nothing.
  dialogs.SaveAnswer = place + "missing/words.csv";
  Find<TLinkLabel>("lblExport")->clicked();
  ASSERT_EQ(dialogs.Errors.size(), 1);
  EXPECT_TRUE(dialogs.Errors[0].startsWith("WriteFailed")) << dialogs.Errors[0].toStdString();
  dialogs.SaveAnswer.clear();
  Find<TLinkLabel>("lblExport")->clicked();
  // Only the two good exports are in the folder: the failed path created no file, and the
  // cancelled dialog wrote nothing.
  EXPECT_EQ(QDir(place).entryList(QDir::Files), (QStringList{"found.txt", "shown.csv"}));
}

TEST_F(StatWindowTest, TheModelKeepsTheItemModelRules) {
  CountFiveWords();
  Count(2, u"200 - Cid", {{u"Q", 1}});
  Open(Settings(false, 2));
  // In fatal mode the tester aborts the test at the first broken item-model rule across the loads,
  // filter changes, search, sort, tick, mode switch, account and protocol changes and close below.
  QAbstractItemModelTester tester(Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  Load("ICQ", "100 - Ann");
  TypeAndEnter(ShowFirst(), "5");
  TypeAndEnter(ShowFirst(), "1");
  TypeAndEnter(Find<QLineEdit>("edSearch"), "=");
  ClickHeader(1);
  ClickList(OnImage(0));
  Find<QRadioButton>("rbShowMore")->click();
  Choose("cmbAccount", "200 - Cid");
  Choose("cmbProto", "None");
  EXPECT_EQ(Model()->rowCount(), 0) << "another protocol unloads the account";
  EXPECT_EQ(Counter(), "Showed: 0/0");
  // After switching to None, the account list holds that protocol's one entry, the total.
  EXPECT_EQ(Find<QComboBox>("cmbAccount")->count(), 1);
  form->close();
  EXPECT_EQ(Model()->rowCount(), 0);
}

// Cat on 2 Jan and twice on 5 Mar 2025; Dog once on 30 Dec 2024 and once before dates were
// kept; Emu only before.
TEST_F(StatWindowTest, FirstAndLastUseColumnsShowTheTimelinesDaysWhenAskedFor) {
  // The stores and timeline live in a fresh temporary folder. Only days added before SaveStores
  // are saved; the clear below discards the later ones, so Dog's second count and Emu have no
  // days.
  test::TemporaryFolder plugin;
  LoadStores(plugin.Path());
  OpenTimeline(plugin.Path());
  Count(2, u"100 - Ann", {{u"Cat", 3}, {u"Dog", 1}});
  TPendingDays& days = PendingTimeline().AccountDays(2, u"100 - Ann");
  days.Add(u"Cat", DayNumber({2025, 1, 2}), 1);
  days.Add(u"Cat", DayNumber({2025, 3, 5}), 2);
  days.Add(u"Dog", DayNumber({2024, 12, 30}), 1);
  ASSERT_TRUE(SaveStores(plugin.Path()));
  Count(2, u"100 - Ann", {{u"Dog", 1}, {u"Emu", 1}});
  PendingTimeline().Clear();

  std::vector<bool> told;
  TStatisticsSetup setup = AutoOpen(u"ICQ", u"100 - Ann");
  setup.ShowUseDatesChanged = [&told](bool on) { told.push_back(on); };
  Open(setup);
  EXPECT_EQ(Model()->columnCount(), 3) << "off: the window as it always was";
  auto* dates = Find<QCheckBox>("chkUseDates");
  dates->click();
  EXPECT_EQ(told, std::vector<bool>{true});
  ASSERT_EQ(Model()->columnCount(), 5);
  EXPECT_EQ(Model()->headerData(3, Qt::Horizontal).toString(), "FirstUsed");
  // The row-number column keeps its logical index 2 but is moved to the last visual position,
  // after the two date columns.
  EXPECT_EQ(List()->horizontalHeader()->visualIndex(2), 4) << "the row number stays last";
  EXPECT_EQ(Column(0), (QStringList{"Cat", "Dog", "Emu"}));
  // First use shows "Undated" when some of a word's counts have no day: Dog's later count does, so
  // Dog's first use is undated while its last use is 2024-12-30.
  EXPECT_EQ(Column(3), (QStringList{"2025-01-02", "Undated", "Undated"}));
  EXPECT_EQ(Column(4), (QStringList{"2025-03-05", "2024-12-30", "Undated"}));
  ClickHeader(4);
  EXPECT_EQ(Column(0), (QStringList{"Cat", "Dog", "Emu"})) << "newest first";
  ClickHeader(4);
  EXPECT_EQ(Column(0), (QStringList{"Emu", "Dog", "Cat"})) << "undated first, then oldest";
  ClickHeader(3);
  // Dog and Emu are both undated in this column and come out as Emu then Dog, their order from the
  // previous sort.
  EXPECT_EQ(Column(0), (QStringList{"Cat", "Emu", "Dog"})) << "newest first, undated last";
  dates->click();
  EXPECT_EQ(Model()->columnCount(), 3);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  CloseTimeline();
}

// The rows of a period are the counts the timeline dates in it; deleting is for all time only.
TEST_F(StatWindowTest, APeriodShowsTheCountsTheTimelineDatesInIt) {
  // Dog's second day is today, taken from the wall clock, so the last-30-days period has something
  // to show.
  test::TemporaryFolder plugin;
  LoadStores(plugin.Path());
  OpenTimeline(plugin.Path());
  const int32_t today = DayOf(WallClockNow());
  Count(2, u"100 - Ann", {{u"Cat", 3}, {u"Dog", 2}, {u"Emu", 1}});
  TPendingDays& days = PendingTimeline().AccountDays(2, u"100 - Ann");
  days.Add(u"Cat", DayNumber({2025, 1, 2}), 1);
  days.Add(u"Cat", DayNumber({2025, 3, 5}), 2);
  days.Add(u"Dog", DayNumber({2024, 12, 30}), 1);
  days.Add(u"Dog", today, 1);
  ASSERT_TRUE(SaveStores(plugin.Path()));
  // Show-more mode, as show-first would shrink its number to a period's one row.
  TStatisticsSetup setup = AutoOpen(u"ICQ", u"100 - Ann");
  setup.ShowMore = true;
  Open(setup);
  auto* period = Find<QComboBox>("cmbPeriodSpan");
  auto choose = [&](int index) {
    period->setCurrentIndex(index);
    emit period->activated(index);
  };
  EXPECT_EQ(period->currentText(), "PeriodAll");
  EXPECT_TRUE(Find<QDateEdit>("edPeriodFrom")->isHidden());
  // Index 3 is the custom range with its two date edits. setDate does not emit editingFinished, so
  // the end edit's signal is emitted by hand.
  choose(3);
  Find<QDateEdit>("edPeriodFrom")->setDate(QDate(2025, 1, 1));
  Find<QDateEdit>("edPeriodTo")->setDate(QDate(2025, 12, 31));
  emit Find<QDateEdit>("edPeriodTo")->editingFinished();
  EXPECT_FALSE(Find<QDateEdit>("edPeriodFrom")->isHidden());
  EXPECT_EQ(Column(0), (QStringList{"Cat"}));
  EXPECT_EQ(Column(1), (QStringList{"3"}));
  // Deleting and clearing are disabled while a period is shown.
  EXPECT_FALSE(Find<TLinkLabel>("lblDelete")->isEnabled());
  EXPECT_FALSE(Find<TLinkLabel>("lblClear")->isEnabled());
  choose(2);
  EXPECT_EQ(Column(0), (QStringList{"Dog"})) << "the last 30 days: today's Dog";
  EXPECT_EQ(Column(1), (QStringList{"1"}));
  choose(0);
  EXPECT_EQ(Column(0), (QStringList{"Cat", "Dog", "Emu"}));
  EXPECT_EQ(Column(1), (QStringList{"3", "2", "1"}));
  EXPECT_TRUE(Find<TLinkLabel>("lblDelete")->isEnabled());
  EXPECT_EQ(CountIn(2, u"100 - Ann", u"Dog"), 2) << "a period changes no count";
  choose(3);
  Find<QDateEdit>("edPeriodFrom")->setDate(QDate(2026, 3, 1));
  // Moving the start past the current end pulls the end forward to the same day.
  EXPECT_EQ(Find<QDateEdit>("edPeriodTo")->date(), QDate(2026, 3, 1)) << "the end follows the start forward";
  CloseTimeline();
}

TEST_F(StatWindowTest, FirstAndLastUseReadNoTimelineIntoBeing) {
  test::TemporaryFolder plugin;
  LoadStores(plugin.Path());
  OpenTimeline(plugin.Path());
  Count(2, u"100 - Ann", {{u"Cat", 3}});
  TStatisticsSetup setup = AutoOpen(u"ICQ", u"100 - Ann");
  setup.ShowUseDates = true;
  Open(setup);
  EXPECT_TRUE(Find<QCheckBox>("chkUseDates")->isChecked());
  EXPECT_EQ(Column(3), (QStringList{"Undated"}));
  // The dates column was on from the start, yet with no saved days no timeline file appears in the
  // plugin's base folder.
  EXPECT_FALSE(FileExists(BaseFolder(plugin.Path()) + std::string(TimelineFileName)));
  CloseTimeline();
}

}  // namespace
}  // namespace lexovar
