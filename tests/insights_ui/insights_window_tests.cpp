// The insights window driven by its controls' names over a small store: figures, key words,
// charts by their series, the common-word filter, the word lookup, both languages, the PNG save,
// the words over time from the timeline.
#include <QBarCategoryAxis>
#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "plugin/common/texts.h"
#include "plugin/insights_ui/insights_window.h"
#include "plugin/l10n/text_ids.h"
#include "plugin/l10n/translations.h"
#include "plugin/engine/word_counting.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/timeline_file.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

class FakeDialogs : public IDialogs {
 public:
  void ShowError(QWidget*, const QString&, const QString& text) override { Errors << text; }
  bool AskYesNo(QWidget*, const QString&, const QString&, bool) override { return false; }
  QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
  QString ChooseSaveFile(QWidget*, const QString&) override { return SaveAnswer; }
  QString SaveAnswer;
  QStringList Errors;
};

struct TOpened {
  std::u16string Protocol, Account, Word;
};

// Ann (ICQ) writes Cat 8, Hedgehog 2, The 10; Bob writes Cat 2, Dog 10, The 68; the total holds
// their sums (100 words). Ann's figures are worked out in the core's tests: both Cat (G2 16.64,
// log ratio 4) and Hedgehog (6.44, only hers) pass the 5.73 that three words tested ask for,
// Hedgehog first; The is used less than elsewhere. Bob's Dog (G2 4.46) does not pass.
class InsightsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fill = [](uint8_t protocol, std::u16string_view account, TWordCounts words) {
      WordTable& table = EnsureAccount(protocol, account);
      for (const auto& [word, count] : words) table.Set(word, count);
    };
    fill(2, u"1 - Ann", {{u"Cat", 8}, {u"Hedgehog", 2}, {u"The", 10}});
    fill(2, u"2 - Bob", {{u"Cat", 2}, {u"Dog", 10}, {u"The", 68}});
    fill(0, TotalAccount, {{u"Cat", 10}, {u"Dog", 10}, {u"Hedgehog", 2}, {u"The", 78}});
    test::WriteBytes(FCommonWordsPath, "[English]\nthe\n");
    FTranslations.Open(LEXOVAR_PLUGIN_BUILD_DIR "Translations.ini");
    FTranslations.SetLanguage(u"ENGLISH");
  }
  void TearDown() override {
    FForm.reset();
    CloseTimeline();
    ReleaseStores();
  }

  TInsightsForm& Open(std::u16string account, bool hide = false, TWordGrouping grouping = {}) {
    TInsightsCallbacks callbacks{[this](std::u16string_view id) { return FTranslations.Translate(id); },
                                 [](QWidget*) {}, [this](bool on) { FHideAnswers.push_back(on); },
                                 [this](const std::u16string& p, const std::u16string& a, const std::u16string& w) {
                                   FOpened.push_back({p, a, w});
                                 }};
    callbacks.GroupingChanged = [this](TWordGrouping chosen) { FGroupingAnswers.push_back(chosen); };
    FForm = std::make_unique<TInsightsForm>(std::move(callbacks), FDialogs);
    QSignalSpy shown(FForm.get(), &TInsightsForm::InsightsShown);
    TInsightsSetup setup{account == TotalAccount ? u"None" : u"ICQ", account, hide, FCommonWordsPath, u"OK"};
    setup.Grouping = grouping;
    FForm->Setup(setup);
    EXPECT_TRUE(shown.wait(10000));
    return *FForm;
  }
  template <typename Control>
  Control* Find(const char* name) {
    auto* control = FForm->findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QString Cell(const char* table, int row, int column) {
    QTableWidgetItem* item = Find<QTableWidget>(table)->item(row, column);
    return item != nullptr ? item->text() : QString();
  }
  // The bars from the most used word down (the chart draws them from the bottom up).
  std::vector<qreal> TopBars() {
    auto* bars = qobject_cast<QAbstractBarSeries*>(Find<QChartView>("chartTop")->chart()->series().at(0));
    std::vector<qreal> values;
    for (int i = bars->barSets().at(0)->count(); i-- > 0;) values.push_back(bars->barSets().at(0)->at(i));
    return values;
  }

  test::TemporaryFolder FFolder;
  std::string FCommonWordsPath = FFolder.Path() + "CommonWords.txt";
  TTranslations FTranslations;
  FakeDialogs FDialogs;
  std::vector<bool> FHideAnswers;
  std::vector<TWordGrouping> FGroupingAnswers;
  std::vector<TOpened> FOpened;
  std::unique_ptr<TInsightsForm> FForm;
};

TEST_F(InsightsWindow, RichnessBesideTheTotalGreyBelowAThousandWords) {
  Open(u"1 - Ann");
  EXPECT_EQ(Find<QComboBox>("cmbProto")->currentText(), "ICQ");
  EXPECT_EQ(Find<QComboBox>("cmbAccount")->currentText(), "1 - Ann");
  // N, V, V1 of Ann and of the total; Honore of Ann is 100 ln 20 = 299.573.
  EXPECT_EQ(Cell("tblRichness", 0, 1), "20");
  EXPECT_EQ(Cell("tblRichness", 0, 2), "100");
  EXPECT_EQ(Cell("tblRichness", 1, 1), "3");
  EXPECT_EQ(Cell("tblRichness", 2, 1), "0 (0.0 %)");
  EXPECT_EQ(Cell("tblRichness", 7, 1), "299.573");
  EXPECT_EQ(Cell("tblRichness", 0, 0), "Words written (N)");
  EXPECT_EQ(Find<QTableWidget>("tblRichness")->horizontalHeaderItem(2)->text(), "All accounts");
  EXPECT_FALSE(Cell("tblRichness", 6, 3).isEmpty()) << "every figure is explained";
  EXPECT_EQ(Find<QTableWidget>("tblRichness")->item(0, 1)->foreground().color(), QColor(Qt::gray));
  EXPECT_TRUE(Find<QLabel>("lblFewWords")->isVisibleTo(FForm.get()));
  EXPECT_TRUE(Find<QLabel>("lblState")->text().isEmpty()) << "no longer computing";
}

TEST_F(InsightsWindow, KeyWordsAndChartsFollowTheAccount) {
  Open(u"1 - Ann");
  auto* keyWords = Find<QTableWidget>("tblKeyWords");
  ASSERT_EQ(keyWords->rowCount(), 2);
  // Word, used here, used elsewhere, here and elsewhere per 10,000, log2 ratio, G2.
  EXPECT_EQ(Cell("tblKeyWords", 0, 0), "Hedgehog");
  EXPECT_EQ(Cell("tblKeyWords", 0, 5), "only here");
  EXPECT_EQ(Cell("tblKeyWords", 0, 6), "6.44");
  EXPECT_EQ(Cell("tblKeyWords", 1, 0), "Cat");
  EXPECT_EQ(Cell("tblKeyWords", 1, 1), "8");
  EXPECT_EQ(Cell("tblKeyWords", 1, 2), "2");
  EXPECT_EQ(Cell("tblKeyWords", 1, 3), "4000.0");
  EXPECT_EQ(Cell("tblKeyWords", 1, 4), "250.0");
  EXPECT_EQ(Cell("tblKeyWords", 1, 5), "4.00");
  EXPECT_EQ(Cell("tblKeyWords", 1, 6), "16.64");
  EXPECT_TRUE(Find<QLabel>("lblKeyCutoff")->text().contains("5.73")) << Find<QLabel>("lblKeyCutoff")->text().toStdString();
  EXPECT_TRUE(Find<QLabel>("lblKeyNote")->text().contains("Bonferroni"));
  // Sorted by a column's value, not its text: G2 16.64 above 6.44; the ratio of a word only here
  // above every number.
  keyWords->sortItems(6, Qt::DescendingOrder);
  EXPECT_EQ(Cell("tblKeyWords", 0, 0), "Cat");
  keyWords->sortItems(5, Qt::AscendingOrder);
  EXPECT_EQ(Cell("tblKeyWords", 1, 0), "Hedgehog");

  // Ann's counts 10, 8, 2 are ranks 1 to 3, each its own step; all three are fitted.
  const QList<QAbstractSeries*> series = Find<QChartView>("chartRank")->chart()->series();
  ASSERT_EQ(series.size(), 2);
  auto* ranks = qobject_cast<QLineSeries*>(series[0]);
  EXPECT_EQ(ranks->name(), "ranks");
  EXPECT_EQ(ranks->points(), (QList<QPointF>{{1, 10}, {2, 8}, {3, 2}}));
  EXPECT_EQ(series[1]->name(), "zipf");
  EXPECT_EQ(qobject_cast<QLineSeries*>(series[1])->count(), 2);
  EXPECT_TRUE(Find<QChartView>("chartRank")->chart()->title().contains("Zipf exponent"));
  EXPECT_EQ(TopBars(), (std::vector<qreal>{10, 8, 2}));
  auto* words = qobject_cast<QBarCategoryAxis*>(Find<QChartView>("chartTop")->chart()->axes(Qt::Vertical).at(0));
  EXPECT_EQ(words->categories(), (QStringList{"Hedgehog", "Cat", "The"}));

  // Choosing Bob: his bars, and Dog (10 of 80 against 0 of 20 elsewhere) is too few to be key.
  QSignalSpy shown(FForm.get(), &TInsightsForm::InsightsShown);
  auto* account = Find<QComboBox>("cmbAccount");
  account->setCurrentIndex(account->findText("2 - Bob"));
  emit account->activated(account->currentIndex());
  ASSERT_TRUE(shown.wait(10000));
  EXPECT_EQ(TopBars(), (std::vector<qreal>{68, 10, 2}));
  EXPECT_EQ(Find<QTableWidget>("tblKeyWords")->rowCount(), 0);
}

TEST_F(InsightsWindow, TheTotalHasNoKeyWords) {
  Open(std::u16string(TotalAccount));
  EXPECT_EQ(Cell("tblRichness", 0, 1), "100");
  EXPECT_EQ(Find<QTableWidget>("tblKeyWords")->rowCount(), 0);
}

TEST_F(InsightsWindow, HidingCommonWordsChangesTheListsNotTheFiguresNorTheStore) {
  Open(u"1 - Ann");
  QSignalSpy shown(FForm.get(), &TInsightsForm::InsightsShown);
  Find<QCheckBox>("chkHideCommon")->click();
  ASSERT_TRUE(shown.wait(10000));
  EXPECT_EQ(FHideAnswers, std::vector<bool>{true});
  EXPECT_EQ(TopBars(), (std::vector<qreal>{8, 2}));
  EXPECT_EQ(Cell("tblRichness", 0, 1), "20") << "the figures count every word";
  EXPECT_EQ(Cell("tblRichness", 0, 2), "100");
  EXPECT_EQ(Cell("tblRichness", 6, 1), "3700") << "Yule's K as without hiding";
  EXPECT_EQ(*FindAccount(2, u"1 - Ann")->Find(u"The"), 10);

  // Opened with hiding on, the box is ticked and the lists filtered from the start.
  Open(u"1 - Ann", true);
  EXPECT_TRUE(Find<QCheckBox>("chkHideCommon")->isChecked());
  EXPECT_EQ(TopBars(), (std::vector<qreal>{8, 2}));
}

// Vera writes Файл 20, Файла 10, Файлов 10, Чай 2: 42 words, four forms of two words, none of
// them written by Ann or Bob.
TEST_F(InsightsWindow, WordFamiliesFairFiguresAndTheirForms) {
  WordTable& vera = EnsureAccount(2, u"3 - Vera");
  WordTable& total = EnsureAccount(0, TotalAccount);
  for (const auto& [word, count] : TWordCounts{{u"Файл", 20}, {u"Файла", 10}, {u"Файлов", 10}, {u"Чай", 2}}) {
    vera.Set(word, count);
    total.Set(word, count);
  }
  Open(u"3 - Vera");
  // HD-D at exactly 42 words is V / 42; Maas (ln 42 - ln 4) / (ln 42)^2.
  EXPECT_EQ(Cell("tblRichness", 8, 0), "HD-D");
  EXPECT_EQ(Cell("tblRichness", 8, 1), "0.0952381");
  EXPECT_EQ(Cell("tblRichness", 9, 1), "0.168314");
  // TTR is length-bound: marked, and the total's shown at Vera's 42 words, not at its own 142.
  EXPECT_TRUE(Cell("tblRichness", 3, 0).endsWith(QString::fromUtf8(" \u2020")));
  EXPECT_NE(Cell("tblRichness", 3, 2), QString::number(8.0 / 142, 'g', 6));
  EXPECT_TRUE(Find<QLabel>("lblLengthNote")->isVisibleTo(FForm.get()));
  EXPECT_TRUE(Find<QLabel>("lblLengthNote")->text().contains("42"));
  ASSERT_EQ(Find<QTableWidget>("tblKeyWords")->rowCount(), 3) << "Файл, Файла, Файлов; Чай is too rare";

  QSignalSpy shown(FForm.get(), &TInsightsForm::InsightsShown);
  Find<QCheckBox>("chkGroupForms")->click();
  ASSERT_TRUE(shown.wait(10000));
  ASSERT_EQ(FGroupingAnswers.size(), 1u);
  EXPECT_TRUE(FGroupingAnswers[0].Forms);
  EXPECT_EQ(Cell("tblRichness", 1, 1), "2") << "two families";
  EXPECT_EQ(Cell("tblRichness", 0, 1), "42");
  ASSERT_EQ(Find<QTableWidget>("tblKeyWords")->rowCount(), 1);
  EXPECT_EQ(Cell("tblKeyWords", 0, 0), QString::fromUtf8("Файл"));
  EXPECT_EQ(Cell("tblKeyWords", 0, 1), "40");
  EXPECT_EQ(Find<QTableWidget>("tblKeyWords")->item(0, 0)->toolTip(),
            QString::fromUtf8("Forms: Файл 20, Файла 10, Файлов 10"));
  EXPECT_EQ(TopBars(), (std::vector<qreal>{40, 2}));
  EXPECT_EQ(*FindAccount(2, u"3 - Vera")->Find(u"Файла"), 10) << "the store keeps every form";
  // Words counted while the window is open are in the next figures: what the window keeps for
  // showing the same words again is not taken once the account changed.
  vera.Set(u"Файлы", 5);
  {
    QSignalSpy again(FForm.get(), &TInsightsForm::InsightsShown);
    Find<QCheckBox>("chkHideCommon")->click();
    ASSERT_TRUE(again.wait(10000));
  }
  EXPECT_EQ(Cell("tblRichness", 0, 1), "47");
  EXPECT_EQ(TopBars(), (std::vector<qreal>{45, 2}));

  // Opened with the grouping remembered, the box is ticked and the families shown at once.
  Open(u"3 - Vera", false, {.Forms = true, .Case = true});
  EXPECT_TRUE(Find<QCheckBox>("chkGroupCase")->isChecked());
  EXPECT_EQ(Cell("tblRichness", 1, 1), "2");
}

TEST_F(InsightsWindow, TwoPeopleSideBySide) {
  Open(u"1 - Ann");
  auto* page = Find<QWidget>("pgCompare");
  auto* protocol = page->findChild<QComboBox*>("cmbOtherProto");
  auto* account = page->findChild<QComboBox*>("cmbOtherAccount");
  ASSERT_NE(protocol, nullptr);
  protocol->setCurrentIndex(protocol->findText("ICQ"));
  emit protocol->activated(protocol->currentIndex());
  QSignalSpy compared(page, SIGNAL(ComparisonShown()));
  account->setCurrentIndex(account->findText("2 - Bob"));
  emit account->activated(account->currentIndex());
  ASSERT_TRUE(compared.wait(10000));
  // Against Bob alone Ann's reference is the same as against everything else: Hedgehog, Cat.
  EXPECT_EQ(Find<QTableWidget>("tblFirstKeyWords")->rowCount(), 2);
  EXPECT_EQ(Cell("tblFirstKeyWords", 0, 0), "Hedgehog");
  EXPECT_EQ(Cell("tblFirstKeyWords", 1, 0), "Cat");
  EXPECT_EQ(Find<QTableWidget>("tblSecondKeyWords")->rowCount(), 0) << "Bob's Dog is too rare against Ann's 20 words";
  EXPECT_EQ(Find<QLabel>("lblSecond")->text(), "ICQ/2 - Bob");
}

TEST_F(InsightsWindow, KeyWordsSaveAsCsv) {
  Open(u"1 - Ann");
  FDialogs.SaveAnswer = QString::fromStdString(FFolder.Path() + "key.csv");
  Find<QPushButton>("btnSaveKeyWords")->click();
  EXPECT_EQ(ReadWholeFile(FFolder.Path() + "key.csv"),
            "\xEF\xBB\xBFWord,UsedHere,UsedElsewhere,HerePer10000,ElsewherePer10000,Log2Ratio,G2\r\n"
            "Hedgehog,2,0,1000,0,,6.43775165\r\n"
            "Cat,8,2,4000,250,4,16.6355323\r\n");
}

TEST_F(InsightsWindow, AMissingCommonWordListLeavesTheWordsShown) {
  FCommonWordsPath = FFolder.Path() + "none.txt";
  Open(u"1 - Ann", true);
  EXPECT_EQ(Cell("tblRichness", 0, 1), "20");
}

TEST_F(InsightsWindow, WordLookupByRateAndARowOpensTheStatistics) {
  Open(u"1 - Ann");
  auto* word = Find<QLineEdit>("edWord");
  word->setText("cat");
  QTest::keyClick(word, Qt::Key_Return);
  // Ann: 8 of 20 words = 4000 per 10,000; Bob: 2 of 80 = 250.
  ASSERT_EQ(Find<QTableWidget>("tblWordUse")->rowCount(), 2);
  EXPECT_EQ(Cell("tblWordUse", 0, 1), "1 - Ann");
  EXPECT_EQ(Cell("tblWordUse", 0, 3), "4000.00");
  EXPECT_EQ(Cell("tblWordUse", 1, 1), "2 - Bob");
  EXPECT_EQ(Cell("tblWordUse", 1, 3), "250.00");
  // Names stand left whatever their length, figures right.
  auto* table = Find<QTableWidget>("tblWordUse");
  for (int row : {0, 1}) {
    EXPECT_EQ(table->item(row, 1)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(table->item(row, 3)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  }
  emit table->cellClicked(1, 1);
  ASSERT_EQ(FOpened.size(), 1u);
  EXPECT_EQ(FOpened[0].Protocol, u"ICQ");
  EXPECT_EQ(FOpened[0].Account, u"2 - Bob");
  EXPECT_EQ(FOpened[0].Word, u"Cat");
}

TEST_F(InsightsWindow, RussianTexts) {
  FTranslations.SetLanguage(u"RUSSIAN");
  Open(u"1 - Ann");
  EXPECT_EQ(Find<QCheckBox>("chkHideCommon")->text(), QString::fromUtf8("Скрыть частые слова"));
  EXPECT_EQ(Find<QTabWidget>("pgInsights")->tabText(0), QString::fromUtf8("Богатство словаря"));
  EXPECT_EQ(Cell("tblRichness", 0, 0), QString::fromUtf8("Написано слов (N)"));
  EXPECT_TRUE(Find<QChartView>("chartRank")->chart()->title().contains(QString::fromUtf8("Ципфа")));
  EXPECT_EQ(Find<QCheckBox>("chkGroupForms")->text(), QString::fromUtf8("Объединять формы слова"));
  EXPECT_EQ(Find<QTabWidget>("pgInsights")->tabText(4), QString::fromUtf8("Сравнить двоих"));
  EXPECT_EQ(Cell("tblKeyWords", 0, 5), QString::fromUtf8("только здесь"));
  EXPECT_TRUE(Find<QLabel>("lblKeyNote")->text().contains(QString::fromUtf8("Бонферрони")));
  EXPECT_TRUE(Find<QLabel>("lblZipfNote")->text().contains(QString::fromUtf8("Ципфа")));
}

// The language changes while the window is open: texts, number forms and chart titles follow.
TEST_F(InsightsWindow, AnOpenWindowTakesANewLanguage) {
  Open(u"1 - Ann");
  EXPECT_EQ(Cell("tblRichness", 3, 1), "0.15");
  QSignalSpy shown(FForm.get(), &TInsightsForm::InsightsShown);
  FTranslations.SetLanguage(u"RUSSIAN");
  FForm->Retranslate();
  EXPECT_EQ(Find<QTabWidget>("pgInsights")->tabText(0), QString::fromUtf8("Богатство словаря"));
  EXPECT_EQ(Find<QTableWidget>("tblRichness")->horizontalHeaderItem(2)->text(), QString::fromUtf8("Все аккаунты"));
  EXPECT_EQ(Cell("tblRichness", 3, 1), "0,15");
  EXPECT_EQ(Cell("tblRichness", 2, 1), "0 (0,0 %)");
  EXPECT_TRUE(Find<QChartView>("chartRank")->chart()->title().contains(QString::fromUtf8("Ципфа 1,")))
      << Find<QChartView>("chartRank")->chart()->title().toStdString();
}

// At the window's first size, in Russian (the longer texts), the rank chart's title is whole
// and each of the twenty bars has its word.
TEST_F(InsightsWindow, ChartTextsFitTheirChartsAtTheFirstSize) {
  WordTable& many = EnsureAccount(2, u"3 - Eve");
  for (int word = 0; word < 25; ++word) many.Set(u"\u0421\u043B\u043E\u0432\u043E" + std::u16string(1, static_cast<char16_t>(u'A' + word)), 30 - word);
  FTranslations.SetLanguage(u"RUSSIAN");
  Open(u"3 - Eve");
  FForm->show();
  Find<QTabWidget>("pgInsights")->setCurrentIndex(2);
  QApplication::processEvents();
  // The texts as the charts draw them: cut or left out where they would not fit.
  auto shownTexts = [this](const char* chart) {
    QStringList texts;
    for (QGraphicsItem* item : Find<QChartView>(chart)->scene()->items()) {
      const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
      if (text != nullptr && text->isVisible()) texts << text->toPlainText();
    }
    return texts;
  };
  const QString title = Find<QChartView>("chartRank")->chart()->title();
  EXPECT_TRUE(shownTexts("chartRank").contains(title)) << shownTexts("chartRank").join(" | ").toStdString();
  EXPECT_EQ(shownTexts("chartTop").filter(QString::fromUtf8("Слово")).size(), 20);
}

TEST_F(InsightsWindow, ChartsSaveAsPng) {
  Open(u"1 - Ann");
  FDialogs.SaveAnswer = QString::fromStdString(FFolder.Path() + "ranks.png");
  Find<QPushButton>("btnSaveRank")->click();
  EXPECT_EQ(ReadWholeFile(FFolder.Path() + "ranks.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  FDialogs.SaveAnswer = QString::fromStdString(FFolder.Path() + "missing/top.png");
  Find<QPushButton>("btnSaveTop")->click();
  EXPECT_EQ(FDialogs.Errors.size(), 1);
}

// Counts a message to Cid written at `stamp` (YYYYMMDDhhmmss), dated as an import dates it.
void CountToCidAt(std::u16string text, int64_t stamp) {
  int64_t words = 0, newWords = 0;
  CountImportedText(std::move(text), u"3 - Cid", 2, [](std::u16string&) {}, [](std::u16string_view) { return false; }, words,
                    newWords, WallClockOfStamp(stamp));
}

// The folder's stores and timeline with the messages to Cid (text, YYYYMMDDhhmmss), saved.
bool SaveMessagesToCid(std::initializer_list<std::pair<std::u16string_view, int64_t>> messages, const std::string& folder) {
  ReleaseStores();
  LoadStores(folder);
  OpenTimeline(folder);
  for (const auto& [text, stamp] : messages) CountToCidAt(std::u16string(text), stamp);
  return SaveStores(folder);
}

// The bar sets' values by period: "period words/distinct/new".
QStringList PeriodBars(QChartView* view) {
  auto* bars = qobject_cast<QAbstractBarSeries*>(view->chart()->series().at(0));
  auto* periods = qobject_cast<QBarCategoryAxis*>(view->chart()->axes(Qt::Horizontal).at(0));
  QStringList shown;
  for (int period = 0; period < periods->count(); ++period) {
    QStringList values;
    for (QBarSet* set : bars->barSets()) values << QString::number(set->at(period));
    shown << periods->at(period) + QStringLiteral(" ") + values.join(QStringLiteral("/"));
  }
  return shown;
}

TEST_F(InsightsWindow, OverTimeByPeriodAndHourWithUndatedCountsNoted) {
  // Mon 30 Dec 2024 10:xx, Thu 2 Jan 2025 11:xx and 11:xx.
  ASSERT_TRUE(SaveMessagesToCid(
      {{u"apple banana apple", 20241230100000}, {u"banana cherry", 20250102110000}, {u"cherry", 20250102113000}}, FFolder.Path()));
  // Counted before dates were kept: in the store only.
  EnsureAccount(2, u"1 - Ann").Set(u"Cat", 8);

  Open(u"3 - Cid");
  auto* period = Find<QComboBox>("cmbPeriod");
  auto* page = Find<QWidget>("pgOverTime");
  auto choose = [&](int kind) {
    QSignalSpy shown(page, SIGNAL(OverTimeShown()));
    period->setCurrentIndex(kind);
    emit period->activated(kind);
    EXPECT_TRUE(shown.wait(10000));
  };
  choose(2);
  EXPECT_EQ(PeriodBars(Find<QChartView>("chartPeriods")), (QStringList{"2024-12 3/2/2", "2025-01 3/2/1"}));
  EXPECT_TRUE(Find<QLabel>("lblUndated")->isHidden());
  choose(3);
  EXPECT_EQ(PeriodBars(Find<QChartView>("chartPeriods")), (QStringList{"2024 3/2/2", "2025 3/2/1"}));
  {
    // One word's own line, typed as the user would.
    QSignalSpy shown(page, SIGNAL(OverTimeShown()));
    Find<QLineEdit>("edTimelineWord")->setText(QStringLiteral(" cherry "));
    emit Find<QLineEdit>("edTimelineWord")->returnPressed();
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(PeriodBars(Find<QChartView>("chartPeriods")), (QStringList{"2025 2"}));
    Find<QLineEdit>("edTimelineWord")->clear();
  }
  auto* hours = Find<QTableWidget>("tblHours");
  EXPECT_EQ(hours->item(0, 10)->text(), "1") << "Monday 10:00";
  EXPECT_EQ(hours->item(3, 11)->text(), "2") << "Thursday 11:00";
  EXPECT_EQ(hours->item(3, 12)->text(), "");

  FDialogs.SaveAnswer = QString::fromStdString(FFolder.Path() + "hours.png");
  Find<QPushButton>("btnSaveHours")->click();
  EXPECT_EQ(ReadWholeFile(FFolder.Path() + "hours.png").substr(0, 8), "\x89PNG\r\n\x1a\n");

  FForm->findChild<QComboBox*>("cmbAccount")->setCurrentText(QStringLiteral("1 - Ann"));
  QSignalSpy shown(page, SIGNAL(OverTimeShown()));
  emit FForm->findChild<QComboBox*>("cmbAccount")->activated(0);
  ASSERT_TRUE(shown.wait(10000));
  EXPECT_TRUE(PeriodBars(Find<QChartView>("chartPeriods")).isEmpty());
  EXPECT_FALSE(Find<QLabel>("lblUndated")->isHidden());
  EXPECT_TRUE(Find<QLabel>("lblUndated")->text().startsWith("8 ")) << Find<QLabel>("lblUndated")->text().toStdString();
}

// Distinct words grow as the square root of words written, day by day: 1 (1), 4 (2), 16 (4).
TEST_F(InsightsWindow, OverTimeShowsTheVocabularyGrowthWithItsHeapsExponent) {
  ASSERT_TRUE(SaveMessagesToCid({{u"apple", 20250301100000},
                                 {u"apple apple banana", 20250302100000},
                                 {u"apple apple apple apple apple apple apple apple apple apple cherry date", 20250310100000}},
                                FFolder.Path()));
  FTranslations.SetLanguage(u"RUSSIAN");
  Open(u"3 - Cid");
  auto* page = Find<QWidget>("pgOverTime");
  auto growthPoints = [this] {
    QStringList points;
    for (QAbstractSeries* series : Find<QChartView>("chartGrowth")->chart()->series())
      if (series->name() == "growth")
        for (const QPointF& point : qobject_cast<QLineSeries*>(series)->points()) points << QStringLiteral("%1:%2").arg(point.x()).arg(point.y());
    return points;
  };
  {
    QSignalSpy shown(page, SIGNAL(OverTimeShown()));
    emit Find<QComboBox>("cmbPeriod")->activated(2);
    ASSERT_TRUE(shown.wait(10000));
  }
  EXPECT_EQ(growthPoints(), (QStringList{"1:1", "4:2", "16:4"}));
  const QString note = Find<QLabel>("lblHeaps")->text();
  EXPECT_TRUE(note.contains(QString::fromUtf8("β = 0,50")) && note.contains(QString::fromUtf8("K = 1,00"))) << note.toStdString();
  {
    // A typed word's bars leave the account's curve as it was.
    QSignalSpy shown(page, SIGNAL(OverTimeShown()));
    Find<QLineEdit>("edTimelineWord")->setText(QStringLiteral("apple"));
    emit Find<QLineEdit>("edTimelineWord")->returnPressed();
    ASSERT_TRUE(shown.wait(10000));
  }
  EXPECT_EQ(growthPoints(), (QStringList{"1:1", "4:2", "16:4"}));
  FDialogs.SaveAnswer = QString::fromStdString(FFolder.Path() + "growth.png");
  Find<QPushButton>("btnSaveGrowth")->click();
  EXPECT_EQ(ReadWholeFile(FFolder.Path() + "growth.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// A period's figures are of the words the timeline dates in it.
TEST_F(InsightsWindow, APeriodLimitsTheFiguresToItsDatedWords) {
  ASSERT_TRUE(SaveMessagesToCid(
      {{u"apple banana apple", 20241230100000}, {u"banana cherry", 20250102110000}, {u"cherry", 20250102113000}}, FFolder.Path()));
  Open(u"3 - Cid");
  EXPECT_EQ(Cell("tblRichness", 0, 1), "6");
  auto* span = Find<QComboBox>("cmbPeriodSpan");
  span->setCurrentIndex(3);
  emit span->activated(3);
  Find<QDateEdit>("edPeriodFrom")->setDate(QDate(2025, 1, 1));
  Find<QDateEdit>("edPeriodTo")->setDate(QDate(2025, 12, 31));
  QSignalSpy shown(FForm.get(), &TInsightsForm::InsightsShown);
  emit Find<QDateEdit>("edPeriodTo")->editingFinished();
  ASSERT_TRUE(shown.wait(10000));
  EXPECT_EQ(Cell("tblRichness", 0, 1), "3") << "banana cherry cherry";
  EXPECT_EQ(Cell("tblRichness", 1, 1), "2");
}

TEST_F(InsightsWindow, OverTimeReadsNoTimelineIntoBeing) {
  OpenTimeline(FFolder.Path());
  Open(u"1 - Ann");
  QSignalSpy shown(Find<QWidget>("pgOverTime"), SIGNAL(OverTimeShown()));
  emit Find<QComboBox>("cmbPeriod")->activated(0);
  ASSERT_TRUE(shown.wait(10000));
  EXPECT_FALSE(FileExists(BaseFolder(FFolder.Path()) + std::string(TimelineFileName)));
  EXPECT_FALSE(Find<QLabel>("lblUndated")->isHidden()) << "every count is undated without a timeline";
}

// A timeline that exists but cannot be opened is said, not taken for one without dates.
TEST_F(InsightsWindow, OverTimeSaysWhenTheTimelineCannotBeRead) {
  ASSERT_TRUE(SaveMessagesToCid({{u"apple banana", 20250102110000}}, FFolder.Path()));
  CloseTimeline();
  const std::string path = BaseFolder(FFolder.Path()) + std::string(TimelineFileName);
  // A folder where SQLite keeps its write-ahead log: the file cannot be opened, whoever runs this.
  std::filesystem::create_directory(path + "-wal");
  OpenTimeline(FFolder.Path());
  Open(u"3 - Cid");
  QSignalSpy shown(Find<QWidget>("pgOverTime"), SIGNAL(OverTimeShown()));
  emit Find<QComboBox>("cmbPeriod")->activated(2);
  ASSERT_TRUE(shown.wait(10000));
  const QString note = Find<QLabel>("lblUndated")->text();
  EXPECT_FALSE(Find<QLabel>("lblUndated")->isHidden());
  EXPECT_TRUE(note.startsWith("The dates could not be read") && note.contains(QString::fromStdString(path))) << note.toStdString();
  CloseTimeline();
  std::filesystem::remove(path + "-wal");
}

}  // namespace
}  // namespace lexovar
