// The insights window driven by its controls' names over a small store: figures, key words,
// charts by their series, the common-word filter, the word lookup, both languages, the PNG save.
#include <QBarCategoryAxis>
#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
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

#include "platform/files.h"
#include "plugin/common/texts.h"
#include "plugin/insights_ui/insights_window.h"
#include "plugin/l10n/text_ids.h"
#include "plugin/l10n/translations.h"
#include "plugin/store/word_store.h"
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
// their sums (100 words). Ann's figures are worked out in the core's tests: Cat is her key word
// (G2 16.64, marked), Hedgehog the next (6.44), The is used less than elsewhere.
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
    ReleaseStores();
  }

  TInsightsForm& Open(std::u16string account, bool hide = false) {
    TInsightsCallbacks callbacks{[this](std::u16string_view id) { return FTranslations.Translate(id); },
                                 [](QWidget*) {}, [this](bool on) { FHideAnswers.push_back(on); },
                                 [this](const std::u16string& p, const std::u16string& a, const std::u16string& w) {
                                   FOpened.push_back({p, a, w});
                                 }};
    FForm = std::make_unique<TInsightsForm>(std::move(callbacks), FDialogs);
    QSignalSpy shown(FForm.get(), &TInsightsForm::InsightsShown);
    FForm->Setup({account == TotalAccount ? u"None" : u"ICQ", account, hide, FCommonWordsPath, u"OK"});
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
  ASSERT_EQ(Find<QTableWidget>("tblKeyWords")->rowCount(), 2);
  EXPECT_EQ(Cell("tblKeyWords", 0, 0), "Cat *");
  EXPECT_EQ(Cell("tblKeyWords", 0, 3), "16.64");
  EXPECT_EQ(Cell("tblKeyWords", 1, 0), "Hedgehog");
  EXPECT_EQ(Cell("tblKeyWords", 1, 4), "4.00");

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

  // Choosing Bob: his bars, and Dog (10 of 80 against 0 of 20 elsewhere) is his key word.
  QSignalSpy shown(FForm.get(), &TInsightsForm::InsightsShown);
  auto* account = Find<QComboBox>("cmbAccount");
  account->setCurrentIndex(account->findText("2 - Bob"));
  emit account->activated(account->currentIndex());
  ASSERT_TRUE(shown.wait(10000));
  EXPECT_EQ(TopBars(), (std::vector<qreal>{68, 10, 2}));
  EXPECT_EQ(Cell("tblKeyWords", 0, 0).left(3), "Dog");
}

TEST_F(InsightsWindow, TheTotalHasNoKeyWords) {
  Open(std::u16string(TotalAccount));
  EXPECT_EQ(Cell("tblRichness", 0, 1), "100");
  EXPECT_EQ(Find<QTableWidget>("tblKeyWords")->rowCount(), 0);
}

TEST_F(InsightsWindow, HidingCommonWordsChangesFiguresAndChartsNotTheStore) {
  Open(u"1 - Ann");
  QSignalSpy shown(FForm.get(), &TInsightsForm::InsightsShown);
  Find<QCheckBox>("chkHideCommon")->click();
  ASSERT_TRUE(shown.wait(10000));
  EXPECT_EQ(FHideAnswers, std::vector<bool>{true});
  EXPECT_EQ(TopBars(), (std::vector<qreal>{8, 2}));
  EXPECT_EQ(Cell("tblRichness", 0, 1), "10");
  EXPECT_EQ(Cell("tblRichness", 0, 2), "22") << "the total is filtered too";
  EXPECT_EQ(*FindAccount(2, u"1 - Ann")->Find(u"The"), 10);

  // Opened with hiding on, the box is ticked and the figures filtered from the start.
  Open(u"1 - Ann", true);
  EXPECT_TRUE(Find<QCheckBox>("chkHideCommon")->isChecked());
  EXPECT_EQ(Cell("tblRichness", 0, 1), "10");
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

}  // namespace
}  // namespace lexovar
