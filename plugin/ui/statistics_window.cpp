// The statistics window.
#include "plugin/ui/statistics_window.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "platform/unicode_case.h"
#include "plugin/common/texts.h"
#include "plugin/insights/common_words.h"
#include "plugin/export/csv_file.h"
#include "plugin/l10n/text_ids.h"
#include "plugin/timeline/pending_timeline.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"
#include "plugin/ui/drop_down_combo.h"
#include "plugin/ui/link_label.h"
#include "plugin/ui/period_chooser.h"
#include "plugin/ui/spin_edit.h"
#include "plugin/ui/stat_model.h"

namespace lexovar {

namespace {

// Both lists start with room for this many entries.
constexpr size_t ReservedEntries = 10000;
// Put into a spin edit that holds no integer when Enter is pressed, and the ceiling when a total
// is lowered.
constexpr int32_t LargestValue = std::numeric_limits<int32_t>::max();

bool IsEnter(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Views the QString's UTF-16 units without copying; valid only while that QString lives unchanged.
std::u16string_view TextOf(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

QStringView ViewOf(std::u16string_view text) {
  return {text.data(), static_cast<qsizetype>(text.size())};
}

// A search upper-cases every unit of every entry; a table of the one-to-one mapping, made once,
// costs a fraction of asking for each unit anew.
const char16_t* UpperTable() {
  // Built on the first call, as a function-local static, with one entry per UTF-16 unit: 65536 in
  // all.
  static const std::vector<char16_t> table = [] {
    std::vector<char16_t> upper(0x10000);
    for (size_t unit = 0; unit < upper.size(); ++unit) upper[unit] = UpperUnit(static_cast<char16_t>(unit));
    return upper;
  }();
  return table.data();
}

// Whether the text, upper-cased through the table, holds the (upper-case) wanted text; no copy
// is made.
bool ContainsInUpperCase(std::u16string_view text, std::u16string_view wanted, const char16_t* upper) {
  // An empty wanted text matches at the first start.
  if (wanted.size() > text.size()) return false;
  for (size_t start = 0; start + wanted.size() <= text.size(); ++start) {
    // Only the text's units pass through the table; wanted must already be upper-case, as
    // UpperUnits makes it in Search.
    size_t matched = 0;
    while (matched < wanted.size() && upper[text[start + matched]] == wanted[matched]) ++matched;
    if (matched == wanted.size()) return true;
  }
  return false;
}

int FindExactly(QComboBox* box, const std::u16string& text) {
  // Exact and case-sensitive; -1 when absent, which leaves the combo with nothing chosen.
  return box->findText(QString::fromStdU16String(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

}  // namespace

TStatisticsForm::TStatisticsForm(std::function<std::u16string(std::u16string_view)> onTranslate,
                                 std::function<void(TStatisticsForm*)> onClosed, IDialogs& dialogs, QWidget* parent)
    : TPluginWindow([this](QWidget*) { FormClose(); }),
      FOnTranslate(std::move(onTranslate)),
      FOnClosed(std::move(onClosed)),
      FDialogs(dialogs) {
  // Passing the current flags keeps the window top-level while Qt's parent deletes it with itself.
  if (parent != nullptr) setParent(parent, windowFlags());
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  // Case-sensitive collation lets a word sort tell apart forms that differ only in case.
  FCollator.setCaseSensitivity(Qt::CaseSensitive);
  FShownEntries.reserve(ReservedEntries);
  // The controls are made first, because connecting their signals and ordering their tabs both act
  // on them.
  CreateControls();
  ConnectEvents();
  SetTabOrder();
  setMinimumSize(657, 200);
  resize(657, 426);
}

TStatisticsForm::~TStatisticsForm() = default;

void TStatisticsForm::Setup(const TStatisticsSetup& setup) {
  cmbProto->clear();
  for (int protocol = 0; protocol < ProtocolCount; ++protocol) {
    // Only protocols that have a store are listed.
    if (ProtocolStores()[static_cast<size_t>(protocol)] == nullptr) continue;
    cmbProto->addItem(QString::fromStdU16String(ProtocolName(static_cast<uint8_t>(protocol))));
  }
  // No protocol is chosen, so FillProtoAccounts lists no accounts unless AutoOpen picks a protocol
  // first.
  cmbProto->setCurrentIndex(-1);
  (setup.ShowMore ? rbShowMore : rbShowFirst)->setChecked(true);
  seShowFirst->SetValue(setup.ShowFirst);
  seShowMore->SetValue(setup.ShowMoreThan);
  FCommonWordsPath = setup.CommonWordsPath;
  FHideCommonWordsChanged = setup.HideCommonWordsChanged;
  FLatinWordsLanguage = setup.LatinWordsLanguage;
  FGroupingChanged = setup.GroupingChanged;
  FUseDatesChanged = setup.ShowUseDatesChanged;
  for (auto [box, on] : {std::pair{chkHideCommon, setup.HideCommonWords}, std::pair{chkGroupForms, setup.Grouping.Forms},
                        std::pair{chkGroupCase, setup.Grouping.Case}, std::pair{chkUseDates, setup.ShowUseDates}}) {
    // Signals are blocked, so putting the saved states in neither reports them back as changes nor
    // reloads rows.
    const QSignalBlocker quiet(box);
    box->setChecked(on);
  }
  // The protocol is chosen before FillProtoAccounts lists its accounts; a name not found gives -1
  // and no account list.
  if (setup.AutoOpen) cmbProto->setCurrentIndex(FindExactly(cmbProto, setup.AutoOpenProtocol));
  FillProtoAccounts();
  if (setup.AutoOpen) {
    cmbAccount->setCurrentIndex(FindExactly(cmbAccount, setup.AutoOpenAccount));
    // Does nothing when the account name was not found.
    Load1Account();
  }
  FExportFolder = setup.ExportFolder;
  SetCaptions(setup.OkCaption);
  lvStat->setFocus();
}

void TStatisticsForm::ShowAccountWord(const std::u16string& protocol, const std::u16string& account,
                                      const std::u16string& word) {
  // The same steps as an automatic open, then the word is put in the search box and searched as if
  // Enter were pressed.
  cmbProto->setCurrentIndex(FindExactly(cmbProto, protocol));
  FillProtoAccounts();
  cmbAccount->setCurrentIndex(FindExactly(cmbAccount, account));
  Load1Account();
  edSearch->setText(QString::fromStdU16String(word));
  // Gives the text its normal colour, so edSearchEnter does not take it for a hint and clear it.
  edSearchChange();
  Search(Qt::Key_Return);
}

int32_t TStatisticsForm::ShowFirstValue() const {
  // A text that is no integer reads as 0.
  return seShowFirst->Value(0);
}

int32_t TStatisticsForm::ShowMoreValue() const {
  return seShowMore->Value(0);
}

bool TStatisticsForm::ShowMoreChecked() const {
  return rbShowMore->isChecked();
}

void TStatisticsForm::EmptyRows() {
  // Ticks go with the rows, since they are keyed by row texts.
  FShownEntries.clear();
  FChecked.clear();
  FModel->RowsRebuilt();
}

void TStatisticsForm::ShowCounter() {
  const size_t all = FAllEntries ? FAllEntries->size() : 0;
  // Example: 50 rows shown of 1200 entries gives the translated word followed by ": 50/1200".
  lblCount->setText(Translate(u"Showed") + QStringLiteral(": %1/%2").arg(FShownEntries.size()).arg(all));
  lblCount->adjustSize();
}

void TStatisticsForm::ScrollToRow(size_t row) {
  // The view grows its scroll range only at its next layout, which is queued; scrolling before it
  // would stop at the old end.
  lvStat->doItemsLayout();
  lvStat->scrollTo(FModel->index(static_cast<int>(row), TStatisticsModel::WordColumn));
}

void TStatisticsForm::ShowSortIndicator(int column, Qt::SortOrder order) {
  FSortColumn = column;
  FSortOrder = order;
  // The kept column and order are what a click on the number column puts back.
  lvStat->horizontalHeader()->setSortIndicator(column, order);
}

void TStatisticsForm::FillProtoAccounts() {
  // Rows, full list and account are dropped before the new protocol's accounts are listed, so
  // nothing of the old protocol stays shown.
  EmptyRows();
  FAllEntries.reset();
  FAccountWords = nullptr;
  ShowCounter();
  cmbAccount->clear();
  if (cmbProto->currentIndex() < 0) return;
  const AccountTable* accounts = ProtocolStores()[ProtocolNumber(TextOf(cmbProto->currentText()))].get();
  if (accounts == nullptr) return;
  for (const auto& [key, words] : *accounts) cmbAccount->addItem(QString::fromStdU16String(key));
  cmbAccount->setCurrentIndex(-1);
  // The total account lives under protocol 0; delete and clear look it up again before using it.
  FTotalWords = FindAccount(0, TotalAccount);
}

// Reloads with the same protocol, account, period and choices, so counts changed outside the
// window show.
void TStatisticsForm::ShowCountsAgain() { Load1Account(); }

void TStatisticsForm::Load1Account() {
  // Nothing is loaded while no protocol or no account is chosen.
  if (cmbProto->currentIndex() < 0 || cmbAccount->currentIndex() < 0) return;
  const uint8_t protocol = ProtocolNumber(TextOf(cmbProto->currentText()));
  if (ProtocolStores()[protocol] == nullptr) return;
  WordTable* words = FindAccount(protocol, TextOf(cmbAccount->currentText()));
  if (words == nullptr) return;
  // The full list is made on the first load and only cleared afterwards, so its reserved room is
  // kept.
  if (!FAllEntries) FAllEntries.emplace().reserve(ReservedEntries);
  FAccountWords = words;
  FAccountProtocol = protocol;
  FAccountKey = TextOf(cmbAccount->currentText());
  // Sorting the counts before the texts are made moves no text; a stable sort keeps equal counts
  // in the table's word order.
  // A period's rows are the counts the timeline dates in it; the account's own stay as they are.
  WordTable inPeriod;
  const std::optional<std::pair<int32_t, int32_t>> period = pcPeriod->Days();
  if (period) inPeriod = PeriodWords(OpenedTimeline(), protocol, FAccountKey, period->first, period->second);
  // Word and count pairs in the table's word order, from the period's counts or the account's.
  auto inOrder = (period ? inPeriod : *words).InOrder();
  // The common-word list is read from its file at most once.
  const TCommonWords* common = chkHideCommon->isChecked() ? CommonWords() : nullptr;
  FAllEntries->clear();
  FFamilyForms.clear();
  // With any grouping, word families replace words as rows; otherwise each word is a row.
  if (const TWordGrouping grouping = GroupingChosen(); grouping.Any()) {
    LoadFamilies(inOrder, {grouping, common, FLatinWordsLanguage});
  } else {
    if (common != nullptr) inOrder = common->Without(inOrder);
    std::vector<uint32_t> byCount(inOrder.size());
    std::iota(byCount.begin(), byCount.end(), 0);
    // Example: a=3, b=5, c=3 in table order give the rows b, a, c.
    std::stable_sort(byCount.begin(), byCount.end(),
                     [&inOrder](uint32_t a, uint32_t b) { return inOrder[a].second > inOrder[b].second; });
    for (uint32_t i : byCount) FAllEntries->push_back(MakeEntry(inOrder[i].first, inOrder[i].second));
  }
  // Read only when shown: the timeline is opened when its file exists, never made.
  FWordUses = chkUseDates->isChecked() ? WordUses(OpenedTimeline(), words, protocol, FAccountKey) : TWordUseDaysTable();
  // Empties rows, ticks and the view, so DrawList grows the rows from nothing by the current
  // filter.
  EmptyRows();
  DrawList();
  // A fresh load starts at the top of the list.
  if (!FShownEntries.empty()) ScrollToRow(0);
}

const TCommonWords* TStatisticsForm::CommonWords() {
  // The flag is set even when the read yields nothing, so a missing or unreadable file is not read
  // again.
  if (!FCommonWordsRead) FCommonWords = ReadCommonWordsOrLog(FCommonWordsPath);
  FCommonWordsRead = true;
  return FCommonWords.get();
}

TWordGrouping TStatisticsForm::GroupingChosen() const { return {chkGroupForms->isChecked(), chkGroupCase->isChecked()}; }

// Grouped first, then a family hidden when its shown form is common, as in the insights window.
void TStatisticsForm::LoadFamilies(const TWordCounts& inOrder, const TInsightsChoice& choice) {
  const TShownWords shown = ShownWordsOf(inOrder, choice);
  const TWordFamilies& families = *shown.Families;
  const std::vector<bool>* hidden = shown.HiddenFlags();
  for (size_t family = 0; family < families.Words.size(); ++family) {
    // Only families of two or more forms are remembered; a one-form family acts as a plain word
    // for dates and deletion.
    if (families.FormCount(family) < 2 || (hidden != nullptr && (*hidden)[family])) continue;
    // Keyed by the shown form, which is the word of the family's row.
    auto& forms = FFamilyForms[std::u16string(families.Shown[family])];
    for (uint32_t form = families.FormStart[family]; form < families.FormStart[family + 1]; ++form)
      forms.emplace_back(families.Forms[form].first, families.Forms[form].second);
  }
  // Families come out in order of use, the same order as ungrouped rows.
  for (const auto& [word, count] : FamiliesByUse(families, hidden)) FAllEntries->push_back(MakeEntry(word, count));
}

// Grouping changes only the rows, never the stored counts; the rows are loaded again.
void TStatisticsForm::GroupingClick() {
  // The new grouping is reported before the rows are loaded again.
  if (FGroupingChanged) FGroupingChanged(GroupingChosen());
  Load1Account();
}

// Deleting and clearing act on the account's words of all time: not offered for a period's rows.
void TStatisticsForm::PeriodChosen() {
  const bool allTime = !pcPeriod->Days();
  lblDelete->setEnabled(allTime);
  lblClear->setEnabled(allTime);
  // The chooser is wider while it shows two dates; the window grows to fit and is never made
  // narrower here.
  setMinimumWidth(MinimumClientWidth());
  resize(std::max(width(), minimumWidth()), height());
  PlaceControls();
  Load1Account();
}

void TStatisticsForm::UseDatesClick() {
  if (FUseDatesChanged) FUseDatesChanged(chkUseDates->isChecked());
  // The date columns are shown or removed before the rows are loaded, so the reload fills them.
  ShowUseColumns();
  Load1Account();
}

TWordUseDays TStatisticsForm::EntryUse(const std::u16string& entry) const {
  // A word with no recorded use gives empty days.
  auto useOf = [this](std::u16string_view word) {
    const auto found = FWordUses.find(word);
    return found != FWordUses.end() ? found->second : TWordUseDays{};
  };
  const std::u16string_view word = EntryWord(entry);
  const auto family = FFamilyForms.find(word);
  // A plain word or a one-form family: its own days.
  if (family == FFamilyForms.end()) return useOf(word);
  // Starts from the first form's days; the loop then merges every form, the first included.
  TWordUseDays use = useOf(family->second.front().first);
  for (const auto& [form, count] : family->second) {
    const TWordUseDays formUse = useOf(form);
    use.First = use.First && formUse.First ? std::min(use.First, formUse.First) : std::nullopt;
    // No day is less than any day.
    use.Last = std::max(use.Last, formUse.Last);
  }
  return use;
}

// Hiding changes only the rows, never the stored counts; the rows are loaded again.
void TStatisticsForm::HideCommonClick() {
  if (FHideCommonWordsChanged) FHideCommonWordsChanged(chkHideCommon->isChecked());
  Load1Account();
}

// Widens the drop-down list to the widest account name plus 10 pixels, never narrower than the
// combo.
void TStatisticsForm::AutosizeCombo() {
  const QFontMetrics metrics(cmbAccount->font());
  int widest = 0;
  for (int i = 0; i < cmbAccount->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(cmbAccount->itemText(i)));
  cmbAccount->view()->setMinimumWidth(std::max(widest + 10, cmbAccount->width()));
}

// Fits the rows to the filter by changing them only at their end: appending from the full list
// while entries belong, or dropping from the end while they do not. The rows must therefore be the
// start of the full list, which search and column sorts break; they set FRebuildRows so
// ReapplyFilter empties the rows first.
void TStatisticsForm::DrawList() {
  const size_t shown = FShownEntries.size();
  int64_t first = seShowFirst->Value(0);
  const int32_t more = seShowMore->Value(0);
  const bool showMore = rbShowMore->isChecked();
  // Example: "first" at 100 with 40 rows grows to 100; with 150 rows it shrinks to 100. In "more
  // than" mode rows grow when there are none or the last row's count still exceeds the limit.
  const bool grow = showMore ? shown == 0 || EntryCount(FShownEntries.back()) > more : static_cast<int64_t>(shown) <= first;
  if (!FAllEntries) {
    ShowCounter();
    return;
  }
  const std::vector<std::u16string>& all = *FAllEntries;
  const int64_t total = static_cast<int64_t>(all.size());
  // A limit beyond the list is lowered to the list's size and written back into the edit: 5000
  // asked of 1200 entries shows 1200.
  if (total < first) {
    seShowFirst->SetValue(static_cast<int32_t>(total));
    first = total;
  }
  // The rows now follow the filter, so the next change can grow or shrink them in place.
  FRebuildRows = false;
  // Whether entry i of the full list belongs to the rows in the current mode.
  auto belongs = [&](int64_t i) { return showMore ? EntryCount(all[static_cast<size_t>(i)]) > more : i < first; };
  if (grow) {
    for (int64_t i = static_cast<int64_t>(shown); i < total && belongs(i); ++i)
      FShownEntries.push_back(all[static_cast<size_t>(i)]);
  } else {
    while (!FShownEntries.empty() && !belongs(static_cast<int64_t>(FShownEntries.size()) - 1)) FShownEntries.pop_back();
  }
  // Only "first" mode hides entries past a cut; export then writes the whole list.
  FRowsCutToFirst = !showMore;
  // The rows are back in count order, so no column sort applies to them.
  FRowOrder = nullptr;
  // The view learns only the rows added or removed at the end; then every row is repainted, since
  // ticks and contents may differ.
  FModel->RowsChangedAtEnd();
  FModel->RowsRepainted(0, static_cast<int>(FShownEntries.size()) - 1);
  // Scrolls to the last row, where rows were added or removed.
  if (!FShownEntries.empty()) ScrollToRow(FShownEntries.size() - 1);
  ShowSortIndicator(TStatisticsModel::CountColumn, Qt::DescendingOrder);
  ShowCounter();
}

void TStatisticsForm::ReapplyFilter() {
  // After a search or a sort the rows are no longer the start of the full list, so they are
  // emptied and refilled.
  if (FRebuildRows) {
    FShownEntries.clear();
    FModel->RowsRebuilt();
  }
  FChecked.clear();
  DrawList();
}

void TStatisticsForm::RadioClick(QRadioButton* sender) {
  // The set-up at opening checks a radio button; that is no user's choice.
  if (!isVisible() || !sender->isChecked()) return;
  ReapplyFilter();
}

void TStatisticsForm::SpinEditEnter(TSpinEdit* edit, QRadioButton* mode, int key) {
  // Only Enter in the edit of the chosen mode applies the filter.
  if (!IsEnter(key) || !mode->isChecked()) return;
  // No integer: "first" then shows every entry and "more than" none; a negative number becomes 0.
  if (!edit->HasIntegerText())
    edit->SetValue(LargestValue);
  else if (edit->Value(0) < 0)
    edit->SetValue(0);
  ReapplyFilter();
}

void TStatisticsForm::seShowFirstKeyDown(int key) {
  SpinEditEnter(seShowFirst, rbShowFirst, key);
}

void TStatisticsForm::seShowMoreKeyDown(int key) {
  SpinEditEnter(seShowMore, rbShowMore, key);
}

void TStatisticsForm::Search(int key) {
  if (!IsEnter(key)) return;
  // Search results are not the start of the full list, so the next filter change rebuilds the
  // rows.
  FRebuildRows = true;
  const std::u16string wanted = UpperUnits(TextOf(edSearch->text()));
  // An empty search reloads the account, which brings back the filtered rows.
  if (wanted.empty()) {
    Load1Account();
    return;
  }
  if (!FAllEntries) return;
  FShownEntries.clear();
  FChecked.clear();
  FRowsCutToFirst = false;
  FRowOrder = nullptr;
  const char16_t* upper = UpperTable();
  // Searches the whole full list, not only the rows the filter shows, and keeps the list's order.
  for (const std::u16string& entry : *FAllEntries)
    if (ContainsInUpperCase(entry, wanted, upper)) FShownEntries.push_back(entry);
  FModel->RowsRebuilt();
  if (!FShownEntries.empty()) ScrollToRow(FShownEntries.size() - 1);
  ShowSortIndicator(TStatisticsModel::CountColumn, Qt::DescendingOrder);
  ShowCounter();
}

void TStatisticsForm::edSearchEnter() {
  // Text in the placeholder colour is a hint rather than a search, so entering the edit clears it.
  if (edSearch->palette().color(QPalette::Text) == edSearch->palette().color(QPalette::PlaceholderText))
    edSearch->clear();
}

void TStatisticsForm::edSearchChange() {
  QPalette normal = edSearch->palette();
  // Gives the edit the window's text colour, so edSearchEnter no longer treats the text as a hint.
  normal.setColor(QPalette::Text, palette().color(QPalette::Text));
  edSearch->setPalette(normal);
}

// Builds the style option the view would use for the cell and asks the style where the image goes,
// so clicks are tested against the image as drawn.
QRect TStatisticsForm::CheckBoxRect(const QModelIndex& index) const {
  QStyleOptionViewItem option;
  option.initFrom(lvStat->viewport());
  option.rect = lvStat->visualRect(index);
  option.features = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
  option.decorationSize = lvStat->iconSize();
  option.decorationPosition = QStyleOptionViewItem::Left;
  option.decorationAlignment = Qt::AlignCenter;
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  option.icon = QIcon(FModel->data(index, Qt::DecorationRole).value<QPixmap>());
  option.text = FModel->data(index, Qt::DisplayRole).toString();
  option.font = lvStat->font();
  option.index = index;
  option.widget = lvStat;
  return lvStat->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, lvStat);
}

void TStatisticsForm::lvStatClick(const QPoint& position) {
  const QModelIndex index = lvStat->indexAt(position);
  if (!index.isValid() || index.column() != TStatisticsModel::WordColumn) return;
  // Clicks on the word's text or elsewhere in the cell leave the tick as it is.
  if (!CheckBoxRect(index).contains(position)) return;
  const std::u16string& entry = FShownEntries[static_cast<size_t>(index.row())];
  // erase gives 0 when the entry was not ticked, which then ticks it.
  if (FChecked.erase(entry) == 0) FChecked.insert(entry);
  FModel->RowsRepainted(index.row(), index.row());
}

int TStatisticsForm::CompareByWord(const std::u16string& a, const std::u16string& b) const {
  const int c = FCollator.compare(ViewOf(EntryWord(a)), ViewOf(EntryWord(b)));
  // State 1 flips the collation, putting words in descending order.
  return FSortState == 1 ? -c : c;
}

int TStatisticsForm::CompareByCount(const std::u16string& a, const std::u16string& b) const {
  const int32_t countA = EntryCount(a);
  const int32_t countB = EntryCount(b);
  // c is negative when a's count is greater, so state 2 puts the greatest first and state 1 the
  // least.
  const int c = countA < countB ? 1 : countA > countB ? -1 : 0;
  return FSortState == 1 ? -c : c;
}

int TStatisticsForm::CompareByFirstUse(const std::u16string& a, const std::u16string& b) const {
  const auto dayA = EntryUse(a).First, dayB = EntryUse(b).First;
  // Optional days compare with no day before any day; each comparison looks the days up afresh,
  // merging a family's forms.
  const int c = dayA < dayB ? -1 : dayB < dayA ? 1 : 0;
  return FSortState == 1 ? -c : c;
}

int TStatisticsForm::CompareByLastUse(const std::u16string& a, const std::u16string& b) const {
  const auto dayA = EntryUse(a).Last, dayB = EntryUse(b).Last;
  const int c = dayA < dayB ? -1 : dayB < dayA ? 1 : 0;
  return FSortState == 1 ? -c : c;
}

void TStatisticsForm::lvStatColumnClick(int column) {
  // The header moves its arrow on every click; only a sort may change it.
  if (column == TStatisticsModel::NumberColumn) return ShowSortIndicator(FSortColumn, FSortOrder);
  // Each click on a sortable column toggles between states 1 and 2, whichever column was sorted
  // before.
  FSortState = FSortState == 1 ? 2 : 1;
  // State 1 is least used first, or descending collation and newest first; state 2 the reverse.
  const bool state1 = FSortState == 1;
  const bool byCount = column == TStatisticsModel::CountColumn;
  // Count's state 1 is ascending while the others' is descending, so the arrow is chosen the other
  // way round for count: state 1 shows ascending on count and descending on word.
  ShowSortIndicator(column, state1 != byCount ? Qt::DescendingOrder : Qt::AscendingOrder);
  constexpr RowOrder orders[] = {&TStatisticsForm::CompareByWord, &TStatisticsForm::CompareByCount, nullptr,
                                 &TStatisticsForm::CompareByFirstUse, &TStatisticsForm::CompareByLastUse};
  // The number column never gets here; its null slot keeps the table indexed by column.
  FRowOrder = orders[column];
  // A stable sort keeps rows that compare equal in their present order.
  std::stable_sort(FShownEntries.begin(), FShownEntries.end(),
                   [this](const std::u16string& a, const std::u16string& b) { return (this->*FRowOrder)(a, b) < 0; });
  FModel->RowsRepainted(0, static_cast<int>(FShownEntries.size()) - 1);
  // Sorted rows no longer form the start of the full list, so the next filter change rebuilds
  // them.
  FRebuildRows = true;
}

void TStatisticsForm::btnOkClick() {
  close();
}

void TStatisticsForm::FormClose() {
  // The rows are freed and the view reset before the caller's callback, which may release the
  // window.
  FAllEntries.reset();
  // Assigning an empty vector frees the reserved room, which clear would keep.
  FShownEntries = {};
  FChecked.clear();
  FModel->RowsRebuilt();
  if (FOnClosed) FOnClosed(this);
}

// A "no" stops a delete or a clear before anything changes.
bool TStatisticsForm::AskToGoOn(std::u16string_view questionId) {
  return FDialogs.AskYesNo(this, QString::fromStdU16String(std::u16string(Title)), Translate(questionId), true);
}

void TStatisticsForm::TakeOffTotal(std::u16string_view word, int32_t count) {
  if (FTotalWords == nullptr) return;
  const int32_t* total = FTotalWords->Find(word);
  if (total == nullptr) return;
  // A total not above the count is removed: total 4 with count 5 removes the word.
  if (*total <= count) {
    FTotalWords->Remove(word);
    return;
  }
  // A damaged store may hold negative counts; the difference then must not overflow.
  FTotalWords->Set(word, static_cast<int32_t>(std::min<int64_t>(int64_t{*total} - count, LargestValue)));
}

void TStatisticsForm::DelChecked() {
  if (FChecked.empty() || !AskToGoOn(u"DlgDelete")) return;
  // The total is looked up afresh: counting may have created it while the window was open.
  FTotalWords = FindAccount(0, TotalAccount);
  for (const std::u16string& entry : FChecked) {
    const std::u16string_view word = EntryWord(entry);
    // A family's row stands for every one of its forms.
    const auto family = FFamilyForms.find(word);
    if (family == FFamilyForms.end()) {
      // A plain word takes off its loaded count, or what the account holds now.
      DeleteWord(word, EntryCount(entry));
      continue;
    }
    for (const auto& [form, count] : family->second) DeleteWord(form, count);
  }
  Load1Account();
}

void TStatisticsForm::DeleteWord(std::u16string_view word, int32_t loadedCount) {
  // What the account holds now, with the words counted since the load; a word already gone from
  // the account takes off what was loaded.
  const int32_t* now = FAccountWords != nullptr ? FAccountWords->Find(word) : nullptr;
  // Example: loaded with 7 and counted twice since, the account holds 9, and 9 is taken off the
  // total.
  const int32_t count = now != nullptr ? *now : loadedCount;
  if (now != nullptr) FAccountWords->Remove(word);
  // The timeline is told of the removal even when the word was already gone from the account.
  PendingTimeline().WordRemoved(FAccountProtocol, FAccountKey, word);
  TakeOffTotal(word, count);
}

void TStatisticsForm::ClearAll() {
  if (!AskToGoOn(u"DlgClear")) return;
  FTotalWords = FindAccount(0, TotalAccount);
  // No account was loaded, so there is nothing to clear.
  if (FAccountWords == nullptr) return;
  // Clearing the total itself leaves nothing to take off; every other account keeps its words.
  if (FAccountWords != FTotalWords)
    for (const auto& [word, count] : FAccountWords->InOrder()) TakeOffTotal(word, count);
  // The total is lowered before the words are cleared, since the loop reads them.
  FAccountWords->Clear();
  PendingTimeline().AccountCleared(FAccountProtocol, FAccountKey);
  Load1Account();
}

void TStatisticsForm::ExportShown() {
  const QString path =
      ChooseFileToWrite(FDialogs, this, Translate(LangId::CsvFileFilter), FExportFolder, QStringLiteral("csv"));
  // An empty path means no file was chosen.
  if (path.isEmpty()) return;
  // Past the "show first" cut: the whole list, put in the order of the rows (a stable sort keeps
  // the rows shown in the order they have on the screen).
  const bool cut = FRowsCutToFirst && FAllEntries;
  std::vector<const std::u16string*> entries;
  // Pointers let the entries be put in order without copying their texts.
  for (const std::u16string& entry : cut ? *FAllEntries : FShownEntries) entries.push_back(&entry);
  // Without a column sort the full list is already in count order, like the rows shown.
  if (cut && FRowOrder != nullptr)
    std::stable_sort(entries.begin(), entries.end(),
                     [this](const std::u16string* a, const std::u16string* b) { return (this->*FRowOrder)(*a, *b) < 0; });
  std::vector<RankedWord> rows;
  rows.reserve(entries.size());
  // Each CSV row is a word and its count; the date columns are not written.
  for (const std::u16string* entry : entries) rows.emplace_back(EntryWord(*entry), EntryCount(*entry));
  // The rows are captured by reference and live until the call returns.
  WriteOrShowError(FDialogs, this, Translate(LangId::WriteFailed), path,
                   [&rows](const std::string& file) { WriteCsvFile(file, rows); });
}

}  // namespace lexovar
