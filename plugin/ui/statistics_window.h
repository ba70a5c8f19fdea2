// The statistics window: one account's words with their counts, the N most used or those used
// more than M times, sortable by word or count (or first and last use, when shown), searchable, with ticked words and whole accounts
// deletable. The rows are a snapshot taken at each load; the deletions change the live store.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QCollator>
#include <QString>

#include "plugin/insights/grouped_insights.h"
#include "plugin/timeline/timeline_periods.h"
#include "plugin/ui/dialogs.h"
#include "plugin/ui/plugin_window.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace lexovar {

class TDropDownCombo;
class TLinkLabel;
class TPeriodChooser;
class TSpinEdit;
class TCommonWords;
class TStatisticsModel;
class WordTable;

// What the plug-in hands the window when it opens it.
struct TStatisticsSetup {
  bool ShowMore = false;
  int32_t ShowFirst = 100;
  int32_t ShowMoreThan = 0;
  bool AutoOpen = false;
  std::u16string AutoOpenProtocol, AutoOpenAccount;
  QString OkCaption;
  // "Hide common words": ticked at opening, the list's file, and the plug-in told of each change.
  bool HideCommonWords = false;
  std::string CommonWordsPath;
  std::function<void(bool)> HideCommonWordsChanged;
  // Where the export's file dialog opens.
  QString ExportFolder;
  // Word families shown as one row: ticked at opening, the Snowball language of words in Latin
  // letters, and the plug-in told of each change.
  TWordGrouping Grouping;
  std::string LatinWordsLanguage;
  std::function<void(TWordGrouping)> GroupingChanged;
  // The columns of each word's first and last use (from the timeline): shown at opening, and the
  // plug-in told of each change.
  bool ShowUseDates = false;
  std::function<void(bool)> ShowUseDatesChanged;
};

class TStatisticsForm : public TPluginWindow {
  Q_OBJECT

 public:
  // The caption and the icon are the plug-in's to set. onClosed runs once the window has closed;
  // the plug-in releases the window from there (with deleteLater, never directly).
  TStatisticsForm(std::function<std::u16string(std::u16string_view)> onTranslate,
                  std::function<void(TStatisticsForm*)> onClosed, IDialogs& dialogs, QWidget* parent = nullptr);
  ~TStatisticsForm() override;

  // Protocols, mode, spin values, the auto-open account (or no account), captions, the grey
  // search hint and the placement of the spin edits; the window is then ready to be shown.
  void Setup(const TStatisticsSetup& setup);

  // Shows the account's words with the search set to the word, as if the user had chosen the
  // account and searched for it (the insights window's word lookup leads here).
  // The counts changed under the window (another program's save was read): the chosen account
  // is shown again.
  void ShowCountsAgain();
  void ShowAccountWord(const std::u16string& protocol, const std::u16string& account, const std::u16string& word);

  // What the plug-in keeps as settings when the window closes.
  int32_t ShowFirstValue() const;
  int32_t ShowMoreValue() const;
  bool ShowMoreChecked() const;
  // The folder of the last export, for the next window.
  const QString& ExportFolder() const { return FExportFolder; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Controls and their places (statistics_window_controls.cpp).
  void CreateControls();
  void ConnectEvents();
  void SetTabOrder();
  void SetCaptions(const QString& okCaption);
  // Every control at its place for the current client size, the anchors kept.
  void PlaceControls();
  // Where the second vertical line stands: as laid out, or further right when the mode texts
  // are long; and the narrowest client width at which no control covers another.
  int SecondLineLeft() const;
  int MinimumClientWidth() const;
  // What the toggles and the period above the list need.
  int TopRowWidth() const;
  int OkWidth() const;
  int LinkRightDistance() const;
  void FitWordColumn();
  QString Translate(std::u16string_view id) const;

  // Handlers.
  void FillProtoAccounts();
  void Load1Account();
  void AutosizeCombo();
  void DrawList();
  void RadioClick(QRadioButton* sender);
  void seShowFirstKeyDown(int key);
  void seShowMoreKeyDown(int key);
  void Search(int key);
  void edSearchEnter();
  void edSearchChange();
  void lvStatClick(const QPoint& position);
  void lvStatColumnClick(int column);
  void btnOkClick();
  void FormClose();
  void DelChecked();
  void ClearAll();
  void HideCommonClick();
  void GroupingClick();
  void UseDatesClick();
  // The date columns as the toggle says, and their widths.
  void ShowUseColumns();
  // A row's first and last use; a family's first is its earliest form's, undated when any
  // form's is, its last the latest form's.
  TWordUseDays EntryUse(const std::u16string& entry) const;
  // Another period: its rows, and deleting offered for all time only.
  void PeriodChosen();
  TWordGrouping GroupingChosen() const;
  // The rows of the words in order, each family as one row, most used first.
  void LoadFamilies(const TWordCounts& inOrder, const TInsightsChoice& choice);
  // Deletes one word from the account and takes it off the total.
  void DeleteWord(std::u16string_view word, int32_t loadedCount);
  const TCommonWords* CommonWords();
  // Writes every word the search or the filter lets through, in the order of the rows shown
  // (the limit of "show first" only shortens the list on the screen), as a CSV file the user
  // chooses.
  void ExportShown();

  // The common end of RadioClick and the spin edits' Enter: the filter again, from no rows when
  // the rows are not a prefix of the full list.
  void ReapplyFilter();
  // On Enter in a spin edit of the active mode: a text that is not an integer becomes the
  // largest value, a negative one 0; then the filter again.
  void SpinEditEnter(TSpinEdit* edit, QRadioButton* mode, int key);
  void ShowCounter();
  void EmptyRows();
  bool AskToGoOn(std::u16string_view questionId);
  // Takes a word's count off the total, removing the word when nothing would stay.
  void TakeOffTotal(std::u16string_view word, int32_t count);
  QRect CheckBoxRect(const QModelIndex& index) const;
  void ScrollToRow(size_t row);
  // The header's arrow: the order the rows are in now.
  void ShowSortIndicator(int column, Qt::SortOrder order);

  int CompareByWord(const std::u16string& a, const std::u16string& b) const;
  int CompareByCount(const std::u16string& a, const std::u16string& b) const;
  int CompareByFirstUse(const std::u16string& a, const std::u16string& b) const;
  int CompareByLastUse(const std::u16string& a, const std::u16string& b) const;
  using RowOrder = int (TStatisticsForm::*)(const std::u16string&, const std::u16string&) const;

  QTableView* lvStat;
  QLabel* lblCount;
  QComboBox* cmbProto;
  TDropDownCombo* cmbAccount;
  QFrame* bvlVerLine1;
  QRadioButton* rbShowFirst;
  QLabel* lblShowFirst;
  TSpinEdit* seShowFirst;
  QRadioButton* rbShowMore;
  QLabel* lblShowMore;
  TSpinEdit* seShowMore;
  QFrame* bvlVerLine2;
  QLineEdit* edSearch;
  TLinkLabel* lblDelete;
  TLinkLabel* lblClear;
  TLinkLabel* lblExport;
  QPushButton* btnOk;
  QCheckBox* chkHideCommon;
  QCheckBox* chkGroupForms;
  QCheckBox* chkGroupCase;
  QCheckBox* chkUseDates;
  // The rows of a period only.
  TPeriodChooser* pcPeriod;
  TStatisticsModel* FModel;

  WordTable* FAccountWords = nullptr;
  // The shown account, for the timeline of what is deleted from it.
  uint8_t FAccountProtocol = 0;
  std::u16string FAccountKey;
  WordTable* FTotalWords = nullptr;
  std::optional<std::vector<std::u16string>> FAllEntries;
  std::vector<std::u16string> FShownEntries;
  std::set<std::u16string> FChecked;
  bool FRebuildRows = false;
  // The rows are the first entries of the full list, cut at the "show first" number.
  bool FRowsCutToFirst = false;
  // The order a header click put the rows in; null for the full list's own order.
  RowOrder FRowOrder = nullptr;
  int FSortState = 0;
  int FSortColumn = 0;
  Qt::SortOrder FSortOrder = Qt::DescendingOrder;
  std::function<std::u16string(std::u16string_view)> FOnTranslate;
  std::function<void(TStatisticsForm*)> FOnClosed;
  IDialogs& FDialogs;
  QCollator FCollator;
  std::string FCommonWordsPath;
  std::function<void(bool)> FHideCommonWordsChanged;
  // Read the first time hiding is asked for; null when the list cannot be read.
  std::shared_ptr<const TCommonWords> FCommonWords;
  bool FCommonWordsRead = false;
  QString FExportFolder;
  std::string FLatinWordsLanguage;
  std::function<void(TWordGrouping)> FGroupingChanged;
  std::function<void(bool)> FUseDatesChanged;
  // Of the loaded account, while the date columns are shown.
  TWordUseDaysTable FWordUses;
  // Of each row that stands for a family of several forms: its forms and their counts as loaded.
  std::map<std::u16string, std::vector<std::pair<std::u16string, int32_t>>, std::less<>> FFamilyForms;
};

}  // namespace lexovar
