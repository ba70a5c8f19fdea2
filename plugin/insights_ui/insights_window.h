// The insights window: for one account (or `_total`), how rich its vocabulary is beside the
// whole store's, the words used with it more than anywhere else, the rank-frequency and top-word
// charts, who else a typed word is said to, and the account's words over time. The figures are computed on a worker thread from
// a copy of the words, and shown when ready; the store itself is only read here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QLocale>

#include "plugin/insights/common_words.h"
#include "plugin/insights/grouped_insights.h"
#include "plugin/insights/insights.h"
#include "plugin/insights_ui/key_word_table.h"
#include "plugin/ui/dialogs.h"
#include "plugin/ui/plugin_window.h"

class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace lexovar {

class TPeriodChooser;

struct TInsightsCallbacks {
  std::function<std::u16string(std::u16string_view)> Translate;
  // Runs once the window has closed; the plug-in releases it from there (with deleteLater).
  std::function<void(QWidget*)> Closed;
  // The user ticked or cleared "Hide common words".
  std::function<void(bool)> HideCommonWordsChanged;
  // A row of the word lookup was clicked: open the statistics on that account with the word found.
  std::function<void(const std::u16string& protocol, const std::u16string& account, const std::u16string& word)> OpenStatistics;
  // The user ticked or cleared "Group word forms" or "Group case forms".
  std::function<void(TWordGrouping)> GroupingChanged;
};

struct TInsightsSetup {
  // The account to show at once, when the window was opened from its chat (else none chosen).
  std::u16string Protocol, Account;
  bool HideCommonWords = false;
  // The common-word list beside the plug-in; read the first time hiding is asked for.
  std::string CommonWordsPath;
  std::u16string OkCaption;
  // Word families: ticked at opening, and the Snowball language of words in Latin letters.
  TWordGrouping Grouping;
  std::string LatinWordsLanguage;
};

class TComparePage;
class TOverTimePage;

class TInsightsForm : public TPluginWindow {
  Q_OBJECT

 public:
  TInsightsForm(TInsightsCallbacks callbacks, IDialogs& dialogs);
  ~TInsightsForm() override;

  void Setup(const TInsightsSetup& setup);
  // The language changed: every text and figure again in the new one.
  void Retranslate();
  // Another program saved counts: the figures again from the counts as they are now.
  void ShowCountsAgain();

 signals:
  // The figures of the chosen account have reached the window.
  void InsightsShown();

 private:
  struct TResult;

  void CreateControls();
  // A page of a table with a note below it.
  QWidget* CreateTablePage(const char* tableName, int columns, const char* noteName, QTableWidget*& table, QLabel*& note);
  QWidget* CreateLookupPage();
  QWidget* CreateChartsPage();
  QWidget* CreateKeyWordsPage();
  TWordGrouping Grouping() const;
  TKeyWordTexts KeyWordTexts() const;
  void SaveKeyWords();
  void SetCaptions();
  QString Translate(std::u16string_view id) const;

  void FillProtoAccounts();
  // Copies the chosen account's words and the total's, and computes from the copies elsewhere.
  void Recompute();
  const TCommonWords* CommonWords();
  void ShowResult(const std::shared_ptr<const TResult>& result);
  void ShowRichness(const TInsights& insights);
  void ShowKeyWords(const TInsights& insights);
  void ShowCharts(const TInsights& insights);
  void LookUpWord();
  void WordUseClicked(int row);
  // A picture of the chart (or any widget) as PNG where the user chooses.
  void SaveChart(QWidget* view);
  // The charts' titles and the bar chart's words shrink to the size the view has, so that the
  // exponent stays in sight and every bar keeps its word.
  void FitChartTitles();
  void FitBarLabels();

  TInsightsCallbacks FCallbacks;
  IDialogs& FDialogs;
  QComboBox* cmbProto;
  QComboBox* cmbAccount;
  QCheckBox* chkHideCommon;
  QCheckBox* chkGroupForms;
  QCheckBox* chkGroupCase;
  // The figures of a period only (from the timeline); the comparison and the word lookup are of
  // all time.
  TPeriodChooser* pcPeriod;
  QLabel* lblState;
  QTabWidget* pgInsights;
  QTableWidget* tblRichness;
  QLabel* lblFewWords;
  QLabel* lblLengthNote;
  QTableWidget* tblKeyWords;
  QLabel* lblKeyNote;
  QLabel* lblKeyCutoff;
  QPushButton* btnSaveKeyWords;
  QLabel* lblZipfNote;
  TComparePage* pgCompare;
  TOverTimePage* pgOverTime;
  QLineEdit* edWord;
  QTableWidget* tblWordUse;
  QChartView* chartRank;
  QChartView* chartTop;
  QPushButton* btnSaveRank;
  QPushButton* btnSaveTop;
  QPushButton* btnOk;

  // The language's number forms (decimal comma in Russian), without thousands separators.
  QLocale FLocale;
  std::string FCommonWordsPath;
  std::string FLatinWordsLanguage;
  std::shared_ptr<const TCommonWords> FCommonWords;
  bool FCommonWordsRead = false;
  // Each computation has a number; a result that a later choice has overtaken is dropped.
  uint64_t FComputation = 0;
  // Kept while shown: the key words and top words point into its copies.
  std::shared_ptr<const TResult> FShown;
};

}  // namespace lexovar
