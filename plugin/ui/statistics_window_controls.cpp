// The statistics window's controls: creation, events, keyboard order, captions and places.
#include <algorithm>
#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "plugin/common/texts.h"
#include "plugin/ui/drop_down_combo.h"
#include "plugin/ui/family_forms_text.h"
#include "plugin/ui/link_label.h"
#include "plugin/ui/period_chooser.h"
#include "plugin/ui/sort_arrow_header.h"
#include "plugin/ui/spin_edit.h"
#include "plugin/ui/stat_model.h"
#include "plugin/ui/statistics_window.h"

namespace lexovar {

namespace {

// The client size that the places below were laid out for; controls anchored at the right or the
// bottom keep their distance to that edge.
constexpr int DesignWidth = 657;
// PlaceControls subtracts this from the window height to get how far bottom-anchored controls
// shift down. For example, a window 500 high gives a shift of 74, so lblCount, laid out at 351,
// lands at 425.
constexpr int DesignHeight = 426;
// The count column starts at this width and SetCaptions widens it only when its caption needs
// more.
constexpr int CountColumnWidth = 90;
// Held back for the number column in FitWordColumn, and also the least width the word column is
// clamped to.
constexpr int NumberColumnWidth = 50;
constexpr int UseColumnWidth = 90;
// The most FitWordColumn gives the word column, however much room the list has.
constexpr int WordColumnMaxWidth = 450;
// The OK button as laid out, at least as wide as its text needs; the link labels end this far
// left of it. And the gap between a mode label and its spin edit.
constexpr int OkDesignWidth = 59;
constexpr int OkRightMargin = 8;
constexpr int LinkGap = 6;
constexpr int SpinGap = 2;
// The hide-common toggle and both radio buttons stand at this x; the mode labels start 20 pixels
// further right.
constexpr int ModeButtonLeft = 229;
constexpr int ModeLabelLeft = 249;
constexpr int SpinWidth = 73;
// The second vertical line never stands left of this. DesignWidth minus this (187) is the least
// width MinimumClientWidth keeps right of the line.
constexpr int SecondLineDesignLeft = 470;
// The least room kept beside the second line when long texts push things about.
constexpr int LineMargin = 8;

// Each control is created with the window as its Qt parent, so it is deleted with the window.
template <typename Control>
Control* MakeControl(QWidget* parent, const char* name) {
  auto* control = new Control(parent);
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

// Only the shape and shadow are set here; PlaceControls gives the line its width of 1 and its
// height.
QFrame* MakeVerticalLine(QWidget* parent, const char* name) {
  auto* line = MakeControl<QFrame>(parent, name);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

// Every control pointer is set here. ConnectEvents, SetTabOrder, SetCaptions and PlaceControls all
// dereference them, so this must run first.
void TStatisticsForm::CreateControls() {
  lvStat = MakeControl<QTableView>(this, "lvStat");
  FModel = new TStatisticsModel(FShownEntries, FChecked, this);
  // A family's row names its forms with their counts.
  FModel->SetWordToolTip([this](const std::u16string& entry) {
    // Only rows that stand for a family have an entry in FFamilyForms; any other row gets an empty
    // tooltip.
    const auto family = FFamilyForms.find(EntryWord(entry));
    if (family == FFamilyForms.end()) return QString();
    return FamilyFormsText(Translate(u"InsFamilyForms"), family->second);
  });
  lvStat->setModel(FModel);
  lvStat->setShowGrid(true);
  lvStat->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvStat->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvStat->setSelectionMode(QAbstractItemView::SingleSelection);
  lvStat->setIconSize(QSize(TStatisticsModel::CheckBoxSize, TStatisticsModel::CheckBoxSize));
  lvStat->setWordWrap(false);
  // The custom header is installed before the header settings below, which apply to whichever
  // header the view holds at that moment.
  lvStat->setHorizontalHeader(new TSortArrowHeader(Qt::Horizontal, lvStat));
  lvStat->verticalHeader()->hide();
  // Rows are as tall as a line of the window's font plus 6 pixels.
  lvStat->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  lvStat->horizontalHeader()->setSectionsClickable(true);
  lvStat->horizontalHeader()->setHighlightSections(false);
  // The number column takes what the word column leaves, so no empty band follows it.
  lvStat->horizontalHeader()->setStretchLastSection(true);
  lvStat->setColumnWidth(TStatisticsModel::CountColumn, CountColumnWidth);
  lvStat->setColumnWidth(TStatisticsModel::NumberColumn, NumberColumnWidth);

  lblCount = MakeControl<QLabel>(this, "lblCount");
  QFont bold;
  bold.setBold(true);
  lblCount->setFont(bold);
  cmbProto = MakeControl<QComboBox>(this, "cmbProto");
  cmbAccount = MakeControl<TDropDownCombo>(this, "cmbAccount");
  bvlVerLine1 = MakeVerticalLine(this, "bvlVerLine1");
  rbShowFirst = MakeControl<QRadioButton>(this, "rbShowFirst");
  lblShowFirst = MakeControl<QLabel>(this, "lblShowFirst");
  seShowFirst = MakeControl<TSpinEdit>(this, "seShowFirst");
  rbShowMore = MakeControl<QRadioButton>(this, "rbShowMore");
  lblShowMore = MakeControl<QLabel>(this, "lblShowMore");
  seShowMore = MakeControl<TSpinEdit>(this, "seShowMore");
  bvlVerLine2 = MakeVerticalLine(this, "bvlVerLine2");
  edSearch = MakeControl<QLineEdit>(this, "edSearch");
  lblDelete = MakeControl<TLinkLabel>(this, "lblDelete");
  lblClear = MakeControl<TLinkLabel>(this, "lblClear");
  lblExport = MakeControl<TLinkLabel>(this, "lblExport");
  btnOk = MakeControl<QPushButton>(this, "btnOk");
  chkHideCommon = MakeControl<QCheckBox>(this, "chkHideCommon");
  chkGroupForms = MakeControl<QCheckBox>(this, "chkGroupForms");
  chkGroupCase = MakeControl<QCheckBox>(this, "chkGroupCase");
  chkUseDates = MakeControl<QCheckBox>(this, "chkUseDates");
  pcPeriod = MakeControl<TPeriodChooser>(this, "pcPeriod");
  // The casts give the initializer list one element type. Right alignment makes the three links
  // share a right edge when PlaceControls sets them at LinkRightDistance from the window's edge.
  for (QLabel* link : {static_cast<QLabel*>(lblDelete), static_cast<QLabel*>(lblClear), static_cast<QLabel*>(lblExport)})
    link->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The spin edits accept any non-negative int32; SpinEditEnter maps text out of this range onto
  // its ends.
  for (TSpinEdit* edit : {seShowFirst, seShowMore}) edit->SetRange(0, std::numeric_limits<int32_t>::max());
  // The labels beside the radio buttons name the modes; clicking them picks the mode too
  // (eventFilter).
  lblShowFirst->setBuddy(rbShowFirst);
  lblShowMore->setBuddy(rbShowMore);
  lvStat->horizontalHeader()->setSortIndicatorShown(true);
  // The arrow starts at count, descending, which matches the full list's most-used-first order
  // before any header click.
  ShowSortIndicator(TStatisticsModel::CountColumn, Qt::DescendingOrder);
}

void TStatisticsForm::ConnectEvents() {
  // activated is emitted only on a choice by the user, so filling the combos in code does not
  // reload an account.
  connect(cmbProto, &QComboBox::activated, this, [this] { FillProtoAccounts(); });
  connect(cmbAccount, &QComboBox::activated, this, [this] { Load1Account(); });
  connect(cmbAccount, &TDropDownCombo::dropDown, this, [this] { AutosizeCombo(); });
  // Radio buttons under one parent are auto-exclusive, so switching modes emits toggled from both
  // buttons, and RadioClick runs once for each.
  for (QRadioButton* radio : {rbShowFirst, rbShowMore})
    connect(radio, &QRadioButton::toggled, this, [this, radio] { RadioClick(radio); });
  connect(seShowFirst, &TSpinEdit::KeyDown, this, [this](int key) { seShowFirstKeyDown(key); });
  connect(seShowMore, &TSpinEdit::KeyDown, this, [this](int key) { seShowMoreKeyDown(key); });
  connect(edSearch, &QLineEdit::textChanged, this, [this] { edSearchChange(); });
  // edSearch is watched for focus and key presses, the mode labels for clicks, and the list's
  // viewport for resizes and clicks on the tick boxes; eventFilter dispatches all of them.
  edSearch->installEventFilter(this);
  lblShowFirst->installEventFilter(this);
  lblShowMore->installEventFilter(this);
  lvStat->viewport()->installEventFilter(this);
  connect(lvStat->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { lvStatColumnClick(column); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(chkHideCommon, &QCheckBox::toggled, this, [this] { HideCommonClick(); });
  // Both grouping toggles lead to one handler, which reads both through GroupingChosen.
  for (QCheckBox* grouping : {chkGroupForms, chkGroupCase})
    connect(grouping, &QCheckBox::toggled, this, [this] { GroupingClick(); });
  connect(chkUseDates, &QCheckBox::toggled, this, [this] { UseDatesClick(); });
  connect(pcPeriod, &TPeriodChooser::PeriodChanged, this, [this] { PeriodChosen(); });
  connect(lblDelete, &TLinkLabel::clicked, this, [this] { DelChecked(); });
  connect(lblClear, &TLinkLabel::clicked, this, [this] { ClearAll(); });
  connect(lblExport, &TLinkLabel::clicked, this, [this] { ExportShown(); });
}

void TStatisticsForm::SetTabOrder() {
  const std::initializer_list<QWidget*> order = {chkGroupForms, chkGroupCase, chkUseDates, pcPeriod, lvStat,      cmbProto,    cmbAccount, chkHideCommon,
                                                 rbShowFirst, seShowFirst, rbShowMore, seShowMore,
                                                 edSearch,    btnOk};
  // Each control is chained to the one after it, so Tab walks the list in order; the loop stops at
  // the last pair.
  for (auto it = order.begin(); it + 1 != order.end(); ++it) setTabOrder(*it, *(it + 1));
  // Tab skips the link labels; they react only to clicks.
  for (QWidget* passive : {static_cast<QWidget*>(lblDelete), static_cast<QWidget*>(lblClear), static_cast<QWidget*>(lblExport)})
    passive->setFocusPolicy(Qt::NoFocus);
}

QString TStatisticsForm::Translate(std::u16string_view id) const {
  return QString::fromStdU16String(FOnTranslate(id));
}

// The order matters. Header texts are set before the count column's size hint is read, and every
// caption is set before MinimumClientWidth measures the size hints. The window is then widened if
// needed and every control is placed.
void TStatisticsForm::SetCaptions(const QString& okCaption) {
  lblDelete->setText(Translate(u"DelChecked"));
  lblClear->setText(Translate(u"ClearAll"));
  lblExport->setText(Translate(u"ExportCsv"));
  btnOk->setText(okCaption);
  chkHideCommon->setText(Translate(u"HideCommon"));
  chkGroupForms->setText(Translate(u"GroupForms"));
  chkGroupCase->setText(Translate(u"GroupCase"));
  chkUseDates->setText(Translate(u"UseDates"));
  pcPeriod->SetCaptions([this](std::u16string_view id) { return Translate(id); });
  ShowUseColumns();
  lblShowFirst->setText(Translate(u"ShowFirstLbl"));
  lblShowMore->setText(Translate(u"ShowMoreLbl"));
  FModel->SetHeaders(Translate(u"Word"), Translate(u"Used"));
  // A long caption of the count column widens it, so that the caption and the sort arrow show.
  const int countWidth = lvStat->horizontalHeader()->sectionSizeHint(TStatisticsModel::CountColumn);
  lvStat->setColumnWidth(TStatisticsModel::CountColumn, std::max(CountColumnWidth, countWidth));
  FitWordColumn();
  // The hint is grey; setting the text first, as any change of it turns the text black.
  edSearch->setText(Translate(u"Search"));
  // The hint is real text shown in the placeholder colour, not a Qt placeholder, so its colour
  // comes from the palette.
  QPalette hint = edSearch->palette();
  hint.setColor(QPalette::Text, hint.color(QPalette::PlaceholderText));
  edSearch->setPalette(hint);
  setMinimumWidth(MinimumClientWidth());
  resize(std::max(width(), minimumWidth()), height());
  PlaceControls();
}

// Example: labels 120 wide and the hide-common toggle 150 wide give max(249+120+2+73, 229+150) =
// 444, plus the margin 452, so the line stays at 470. Labels 160 wide would put it at 492.
int TStatisticsForm::SecondLineLeft() const {
  const int label = std::max(lblShowFirst->sizeHint().width(), lblShowMore->sizeHint().width());
  const int modes =
      std::max(ModeLabelLeft + label + SpinGap + SpinWidth, ModeButtonLeft + chkHideCommon->sizeHint().width());
  return std::max(SecondLineDesignLeft, modes + LineMargin);
}

int TStatisticsForm::OkWidth() const { return std::max(OkDesignWidth, btnOk->sizeHint().width()); }

// Measured from the right edge of the client area.
int TStatisticsForm::LinkRightDistance() const { return OkRightMargin + OkWidth() + LinkGap; }

// This mirrors the top row in PlaceControls: an 8-pixel margin, each toggle plus a 17-pixel gap,
// then the period chooser and 8 more pixels.
int TStatisticsForm::TopRowWidth() const {
  int row = 8;
  for (QWidget* control : std::initializer_list<QWidget*>{chkGroupForms, chkGroupCase, chkUseDates}) row += control->sizeHint().width() + 17;
  return row + pcPeriod->sizeHint().width() + 8;
}

// Example: OK at 59 gives a link distance of 8+59+6 = 73. Links 120 wide then need 73+120+8 = 201,
// more than 187, so with the line at 470 the minimum is 671, unless the top row is wider.
int TStatisticsForm::MinimumClientWidth() const {
  const int links = std::max({lblDelete->sizeHint().width(), lblClear->sizeHint().width(), lblExport->sizeHint().width()});
  const int rightPart = std::max(DesignWidth - SecondLineDesignLeft, LinkRightDistance() + links + LineMargin);
  return std::max(SecondLineLeft() + rightPart, TopRowWidth());
}

void TStatisticsForm::resizeEvent(QResizeEvent* event) {
  TPluginWindow::resizeEvent(event);
  PlaceControls();
}

// Only the place lambda adds the downward shift. The search box alone adds `right`; the links and
// OK are measured from width() directly. For example, at 700×500 `right` is 43, so edSearch sits
// at 520, 425.
void TStatisticsForm::PlaceControls() {
  const int right = width() - DesignWidth;
  const int bottom = height() - DesignHeight;
  // Left and top as laid out, shifted by how far the window grew at the anchored edges.
  auto place = [bottom](QWidget* control, int left, int top, int controlWidth, int controlHeight) {
    control->setGeometry(left, top + bottom, controlWidth, controlHeight);
  };
  auto placeLabel = [&](QLabel* label, int left, int top) {
    const QSize size = label->sizeHint();
    place(label, left, top, size.width(), size.height());
  };
  // The grouping toggles above the list, which starts below them.
  const int toggles = chkGroupForms->sizeHint().height();
  // The top row uses setGeometry directly, so it stays at the top whatever the height.
  chkGroupForms->setGeometry(8, 6, chkGroupForms->sizeHint().width(), toggles);
  chkGroupCase->setGeometry(chkGroupForms->geometry().right() + 17, 6, chkGroupCase->sizeHint().width(), toggles);
  chkUseDates->setGeometry(chkGroupCase->geometry().right() + 17, 6, chkUseDates->sizeHint().width(), toggles);
  // The period at the top right.
  const int periodWidth = pcPeriod->sizeHint().width();
  pcPeriod->setGeometry(width() - 8 - periodWidth, 4, periodWidth, toggles + 4);
  // At the design height with toggles 20 high, the list runs from 30 to 345, just above the bottom
  // group at 350, and it grows with the window.
  lvStat->setGeometry(8, 10 + toggles, width() - 16, height() - 91 - toggles);
  placeLabel(lblCount, 8, 351);
  place(cmbProto, 8, 370, 207, 21);
  place(cmbAccount, 8, 397, 207, 21);
  place(bvlVerLine1, 221, 350, 1, 69);
  // Above the two modes, whose list it narrows.
  place(chkHideCommon, ModeButtonLeft, 351, chkHideCommon->sizeHint().width(), chkHideCommon->sizeHint().height());
  place(rbShowFirst, ModeButtonLeft, 374, 14, 17);
  placeLabel(lblShowFirst, ModeLabelLeft, 373);
  // geometry().right() is left+width−1, hence the +1. For example, a label at 249 that is 100 wide
  // puts the spin edit at 351.
  place(seShowFirst, lblShowFirst->geometry().right() + 1 + SpinGap, 370, SpinWidth, 22);
  place(rbShowMore, ModeButtonLeft, 397, 14, 17);
  placeLabel(lblShowMore, ModeLabelLeft, 398);
  place(seShowMore, lblShowMore->geometry().right() + 1 + SpinGap, 395, SpinWidth, 22);
  // Long mode texts push the second line right; the window is then wider by as much.
  place(bvlVerLine2, SecondLineLeft(), 350, 1, 69);
  // As laid out, 477+172 leaves 8 pixels to the right edge; adding `right` keeps that distance as
  // the window widens.
  place(edSearch, 477 + right, 351, 172, 21);
  // The links are stacked bottom to top as clear, delete and export, each ending LinkRightDistance
  // from the right edge.
  for (auto [link, top] : {std::pair<QLabel*, int>{lblExport, 373}, std::pair<QLabel*, int>{lblDelete, 388},
                           std::pair<QLabel*, int>{lblClear, 403}}) {
    const QSize size = link->sizeHint();
    place(link, width() - LinkRightDistance() - size.width(), top, size.width(), size.height());
  }
  // OK ends 8 pixels from the right edge, and at the design height 8 pixels above the bottom
  // (386+32 = 418).
  place(btnOk, width() - OkRightMargin - OkWidth(), 386, OkWidth(), 32);
}

void TStatisticsForm::ShowUseColumns() {
  if (!chkUseDates->isChecked()) {
    // Empty headers and no date provider take the date columns away; FitWordColumn then counts
    // none.
    FModel->SetUseColumns({}, {}, {});
    FitWordColumn();
    return;
  }
  FModel->SetUseColumns(Translate(u"FirstUsed"), Translate(u"LastUsed"), [this](const std::u16string& entry, bool last) {
    const TWordUseDays use = EntryUse(entry);
    const std::optional<int32_t>& day = last ? use.Last : use.First;
    // Days are shown as day-period text; a side without a day shows the translated "Undated".
    return day ? QString::fromStdU16String(PeriodText(*day, TPeriodKind::Day)) : Translate(u"Undated");
  });
  QHeaderView& header = *lvStat->horizontalHeader();
  for (const int column : {TStatisticsModel::FirstUsedColumn, TStatisticsModel::LastUsedColumn})
    lvStat->setColumnWidth(column, std::max(UseColumnWidth, header.sectionSizeHint(column)));
  // The dates stand beside the count; the number column stays last and takes what is left.
  header.moveSection(header.visualIndex(TStatisticsModel::NumberColumn), header.count() - 1);
  FitWordColumn();
}

void TStatisticsForm::FitWordColumn() {
  int dates = 0;
  if (FModel->columnCount() > TStatisticsModel::FirstUsedColumn)
    dates = lvStat->columnWidth(TStatisticsModel::FirstUsedColumn) + lvStat->columnWidth(TStatisticsModel::LastUsedColumn);
  // The number column is reserved at its set width, not its current width, since as the stretching
  // last section its width follows what the other columns leave. Example: viewport 641, count 90,
  // no dates gives 501, clamped to 450; with dates 180 wide it gives 321.
  const int free = lvStat->viewport()->width() - lvStat->columnWidth(TStatisticsModel::CountColumn) - NumberColumnWidth - dates;
  lvStat->setColumnWidth(TStatisticsModel::WordColumn, std::clamp(free, NumberColumnWidth, WordColumnMaxWidth));
}

// No event is consumed; each one passes on to the base filter. A key press therefore reaches
// Search before the line edit has applied it.
bool TStatisticsForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edSearch && event->type() == QEvent::FocusIn) edSearchEnter();
  if (watched == edSearch && event->type() == QEvent::KeyPress) Search(static_cast<QKeyEvent*>(event)->key());
  if (watched == lvStat->viewport() && event->type() == QEvent::Resize) FitWordColumn();
  // Clicks act on release of the left button, not on press.
  const bool leftClick = event->type() == QEvent::MouseButtonRelease &&
                         static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  if (watched == lvStat->viewport() && leftClick) lvStatClick(static_cast<QMouseEvent*>(event)->position().toPoint());
  // click() checks the radio button and emits its signals, as a click on the button itself would.
  if (watched == lblShowFirst && leftClick) rbShowFirst->click();
  if (watched == lblShowMore && leftClick) rbShowMore->click();
  return TPluginWindow::eventFilter(watched, event);
}

}  // namespace lexovar
