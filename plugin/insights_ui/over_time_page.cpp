// "Over time".
#include "plugin/insights_ui/over_time_page.h"

#include <algorithm>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QValueAxis>

#include "plugin/common/texts.h"
#include "plugin/insights/word_lookup.h"
#include "plugin/insights_ui/background_task.h"
#include "plugin/insights_ui/insights_charts.h"
#include "plugin/insights_ui/insights_controls.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/timeline_file.h"
#include "plugin/timeline/timeline_periods.h"

namespace lexovar {

// The figures of one computation. The worker fills every member but Table; the window's thread
// then builds Table from Reading and drops Reading before keeping the result in FShown.
struct TOverTimePage::TResult {
  // The word typed, when the figures are its alone.
  std::optional<std::u16string> Word;
  // Left empty by the worker; filled on the window's thread from Reading and the store.
  TTimelineTable Table;
  // What the worker read, before it is compared with the store.
  std::shared_ptr<TTimelineReading> Reading;
  // The account's vocabulary growth, whatever word is typed.
  std::vector<TGrowthPoint> Growth;
  std::optional<THeapsFit> Heaps;
  // One count per hour of the week: Show puts index i in row i / 24 and column i % 24. It stays
  // all zero when there is no timeline.
  std::array<int64_t, HoursInWeek> Hours{};
};

namespace {

// PeriodKinds and PeriodNames run in parallel with the items of cmbPeriod, so the combo's index
// picks both.
constexpr TPeriodKind PeriodKinds[] = {TPeriodKind::Day, TPeriodKind::Week, TPeriodKind::Month, TPeriodKind::Year};
constexpr std::u16string_view PeriodNames[] = {u"InsByDay", u"InsByWeek", u"InsByMonth", u"InsByYear"};

}  // namespace

TOverTimePage::TOverTimePage(std::function<QString(std::u16string_view)> translate, std::function<void(QWidget*)> save, QWidget* parent)
    : QWidget(parent), FTranslate(std::move(translate)) {
  // Creates each control as a child of the page and gives it an object name.
  auto make = [this]<typename Control>(Control*& control, const char* name) {
    control = new Control(this);
    control->setObjectName(QString::fromLatin1(name));
  };
  make(cmbPeriod, "cmbPeriod");
  make(edTimelineWord, "edTimelineWord");
  make(lblUndated, "lblUndated");
  lblUndated->setWordWrap(true);
  make(chartPeriods, "chartPeriods");
  chartPeriods->setRenderHint(QPainter::Antialiasing);
  chartPeriods->setMinimumSize(300, 200);
  make(chartGrowth, "chartGrowth");
  chartGrowth->setRenderHint(QPainter::Antialiasing);
  chartGrowth->setMinimumSize(300, 200);
  make(lblHeaps, "lblHeaps");
  lblHeaps->setWordWrap(true);
  make(lblHours, "lblHours");
  make(tblHours, "tblHours");
  // Seven days by 24 hours, matching the HoursInWeek counts that Show lays out by row and column.
  tblHours->setRowCount(7);
  tblHours->setColumnCount(24);
  tblHours->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblHours->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  tblHours->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  for (int hour = 0; hour < 24; ++hour) tblHours->setHorizontalHeaderItem(hour, new QTableWidgetItem(QString::number(hour)));
  make(btnSavePeriods, "btnSavePeriods");
  make(btnSaveGrowth, "btnSaveGrowth");
  make(btnSaveHours, "btnSaveHours");
  // One empty item per period kind, so the combo's count equals the length of PeriodNames;
  // SetCaptions writes their texts.
  cmbPeriod->addItems(QStringList(std::size(PeriodKinds), QString()));
  // Index 2 is Month.
  cmbPeriod->setCurrentIndex(2);

  auto* top = new QHBoxLayout;
  top->addWidget(cmbPeriod);
  top->addWidget(edTimelineWord);
  top->addWidget(lblUndated, 1);
  auto* growth = new QVBoxLayout;
  growth->addWidget(chartGrowth, 1);
  growth->addWidget(lblHeaps);
  auto* charts = new QHBoxLayout;
  charts->addWidget(chartPeriods, 1);
  charts->addLayout(growth, 1);
  auto* saves = new QHBoxLayout;
  saves->addWidget(btnSavePeriods, 1, Qt::AlignRight);
  saves->addWidget(btnSaveGrowth, 1, Qt::AlignRight);
  auto* hourSaves = new QHBoxLayout;
  hourSaves->addWidget(btnSaveHours, 0, Qt::AlignRight);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(charts, 3);
  layout->addLayout(saves);
  layout->addWidget(lblHours);
  layout->addWidget(tblHours, 2);
  layout->addLayout(hourSaves);

  connect(cmbPeriod, &QComboBox::activated, this, [this] { Recompute(); });
  connect(edTimelineWord, &QLineEdit::returnPressed, this, [this] { Recompute(); });
  // `save` is captured by copy, since the constructor's parameter is gone when the button is
  // clicked.
  connect(btnSavePeriods, &QPushButton::clicked, this, [this, save] { save(chartPeriods); });
  connect(btnSaveGrowth, &QPushButton::clicked, this, [this, save] { save(chartGrowth); });
  connect(btnSaveHours, &QPushButton::clicked, this, [this, save] { save(tblHours); });
}

TOverTimePage::~TOverTimePage() = default;

void TOverTimePage::SetCaptions(const QLocale& locale) {
  FLocale = locale;
  // Relies on the combo holding exactly as many items as PeriodNames has names.
  for (int kind = 0; kind < cmbPeriod->count(); ++kind) cmbPeriod->setItemText(kind, FTranslate(PeriodNames[kind]));
  for (int day = 0; day < 7; ++day)
    tblHours->setVerticalHeaderItem(day, new QTableWidgetItem(FLocale.dayName(day + 1, QLocale::ShortFormat)));
  edTimelineWord->setPlaceholderText(FTranslate(u"InsTypeWord"));
  btnSavePeriods->setText(FTranslate(u"InsSavePng"));
  btnSaveGrowth->setText(FTranslate(u"InsSavePng"));
  btnSaveHours->setText(FTranslate(u"InsSavePng"));
  lblHours->setText(FTranslate(u"InsHoursChart"));
  // Redraws the last result with the new captions and number format, without reading the timeline
  // again.
  if (FShown) Show(*FShown);
}

void TOverTimePage::SetAccount(uint8_t protocol, const std::u16string& account) {
  FProtocol = protocol;
  FAccount = account;
  Recompute();
}

void TOverTimePage::Recompute() {
  // Each call takes a new number, even when the account is not found, so any result still being
  // computed is dropped when it arrives.
  const uint64_t number = ++FComputation;
  const WordTable* words = FindAccount(FProtocol, FAccount);
  if (words == nullptr) return;
  // The timeline is opened here, on the window's thread, and only when its file exists; one that
  // exists but cannot be opened is said, not shown as a timeline without dates.
  const TTimelineFile* timeline = nullptr;
  // Cleared before each attempt, so a failure from an earlier computation is not shown with this
  // one.
  FUnreadable.clear();
  try {
    timeline = ReadableTimeline();
  } catch (const ETimelineError& error) {
    FUnreadable = FTranslate(u"InsTimelineUnreadable").replace(QStringLiteral("%s"), QString::fromUtf8(error.what()));
  }
  // The max with 0 guards against an index of -1 when the combo has no current item.
  TTimelineQuery query{FProtocol, FAccount, std::nullopt, PeriodKinds[std::max(cmbPeriod->currentIndex(), 0)]};
  query.WithGrowth = true;
  // Blank or all-space text means the whole account; otherwise the figures are for the stored form
  // of the typed word.
  if (const QString typed = edTimelineWord->text().trimmed(); !typed.isEmpty()) query.Word = StoredWordForm(TextOf(typed));
  RunInBackground<TResult>(
      this, "Over time",
      [timeline, query] {
        auto result = std::make_shared<TResult>();
        result->Word = query.Word;
        result->Reading = ReadTimeline(timeline, query);
        result->Growth = GrowthOf(*result->Reading);
        // A typed word's rows say nothing of the vocabulary: the account's are read for it.
        if (query.Word) {
          TTimelineQuery whole = query;
          whole.Word.reset();
          // A second reading without the word, so the growth chart always shows the whole
          // vocabulary.
          result->Growth = GrowthOf(*ReadTimeline(timeline, whole));
        }
        result->Heaps = FitHeaps(result->Growth);
        // A null timeline, which means no file or one that could not be opened, leaves every hour
        // at zero.
        if (timeline != nullptr) result->Hours = timeline->MessagesByHour(query.Protocol, query.Key);
        return std::shared_ptr<const TResult>(result);
      },
      [this, number](std::shared_ptr<const TResult> done) {
        // Drops a result that a later Recompute has superseded, and also a null result.
        if (number != FComputation || !done) return;
        // The undated counts are what the store holds beyond the timeline: compared here, on the
        // window's thread, where the store may be read.
        auto shown = std::make_shared<TResult>(*done);
        shown->Table = TableOfReading(*shown->Reading, FindAccount(FProtocol, FAccount));
        // Reading is needed only to build the table, so FShown does not keep it.
        shown->Reading.reset();
        // Kept so that SetCaptions can redraw it.
        FShown = shown;
        Show(*shown);
        emit OverTimeShown();
      });
}

void TOverTimePage::Show(const TResult& result) {
  const TTimelineTable& table = result.Table;
  lblUndated->setVisible(table.Undated.has_value());
  if (table.Undated)
    lblUndated->setText(FTranslate(u"InsUndatedNote").replace(QStringLiteral("%s"), FLocale.toString(static_cast<qlonglong>(table.Undated->Words))));
  // The unreadable-timeline message takes the label over, even when there are undated counts.
  if (!FUnreadable.isEmpty()) {
    lblUndated->setVisible(true);
    lblUndated->setText(FUnreadable);
  }
  QChart& chart = *chartPeriods->chart();
  ClearChart(chart);
  chart.setTitle(FTranslate(u"InsPeriodsChart"));
  auto* series = new QBarSeries;
  QStringList periods;
  int64_t highest = 0;
  // A typed word has one bar per period: its count.
  const size_t shown = result.Word ? 1 : 3;
  const std::pair<const char*, QString> sets[] = {
      {"words", result.Word ? ToQString(*result.Word) : FTranslate(u"InsWords")}, {"distinct", FTranslate(u"InsDistinct")}, {"new", FTranslate(u"InsNewWords")}};
  for (size_t set = 0; set < shown; ++set) {
    auto* bars = new QBarSet(sets[set].second);
    bars->setObjectName(QString::fromLatin1(sets[set].first));
    series->append(bars);
  }
  for (const TPeriodRow& row : table.Periods) {
    periods << ToQString(row.Period);
    const int64_t values[] = {row.Words, row.Distinct, row.New};
    // barSets keeps the order of appending, so set i takes values[i]: words, distinct, new.
    for (size_t set = 0; set < shown; ++set) series->barSets().at(static_cast<qsizetype>(set))->append(static_cast<qreal>(values[set]));
    // The axis range comes from the Words column alone.
    highest = std::max(highest, row.Words);
  }
  chart.addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(periods);
  chart.addAxis(x, Qt::AlignBottom);
  auto* y = new QValueAxis;
  y->setLabelFormat(QStringLiteral("%d"));
  // The max with 1 keeps the range from being empty when every period is zero.
  y->setRange(0, static_cast<qreal>(std::max<int64_t>(highest, 1)));
  y->applyNiceNumbers();
  // Counts are whole: a small range gets a tick per count, not halves labelled twice.
  if (y->max() < 5) y->setTickCount(static_cast<int>(y->max()) + 1);
  chart.addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);

  FillGrowthChart(*chartGrowth->chart(), result.Growth, result.Heaps, FTranslate(u"InsGrowthChart"));
  lblHeaps->setVisible(result.Heaps.has_value());
  if (result.Heaps) {
    const QString exponent = FLocale.toString(result.Heaps->Exponent, 'f', 2), coefficient = FLocale.toString(result.Heaps->Coefficient, 'f', 2);
    lblHeaps->setText(ToQString(FormatText(TextOf(FTranslate(u"InsHeapsNote")), {TextOf(exponent), TextOf(coefficient)})));
  }

  // At least 1, so a week with no messages does not divide by zero.
  const int64_t busiest = std::max<int64_t>(*std::max_element(result.Hours.begin(), result.Hours.end()), 1);
  for (int hour = 0; hour < HoursInWeek; ++hour) {
    const int64_t messages = result.Hours[static_cast<size_t>(hour)];
    auto* cell = new QTableWidgetItem(messages > 0 ? FLocale.toString(static_cast<qlonglong>(messages)) : QString());
    cell->setTextAlignment(Qt::AlignCenter);
    // From white to a full blue at the busiest hour.
    const int shade = static_cast<int>(255 - 200 * messages / busiest);
    cell->setBackground(QColor(shade, shade, 255));
    // Dark cells, those with more than about 64% of the busiest hour's count, get white text.
    if (shade < 128) cell->setForeground(Qt::white);
    // For example, index 30 goes to row 1, column 6.
    tblHours->setItem(hour / 24, hour % 24, cell);
  }
}

}  // namespace lexovar
