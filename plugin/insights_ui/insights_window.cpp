// The insights window.
#include "plugin/insights_ui/insights_window.h"

#include <algorithm>
#include <functional>

#include <QBarCategoryAxis>
#include <QBoxLayout>
#include <QBuffer>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "platform/user_file.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/export/key_words_csv.h"
#include "plugin/insights/richness_measures.h"
#include "plugin/insights/word_lookup.h"
#include "plugin/insights_ui/background_task.h"
#include "plugin/insights_ui/compare_page.h"
#include "plugin/insights_ui/insights_charts.h"
#include "plugin/insights_ui/insights_controls.h"
#include "plugin/insights_ui/over_time_page.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/timeline_file.h"
#include "plugin/timeline/timeline_periods.h"
#include "plugin/ui/period_chooser.h"

namespace lexovar {

// What a worker hands back: the copies the figures point into, and the figures.
struct TInsightsForm::TResult {
  // Copies of the store's words are shared by the results of the same tables' stamps (0: a
  // period's words), so that showing the same words again copies and groups nothing.
  std::shared_ptr<const TWordSnapshot> Account = std::make_shared<const TWordSnapshot>();
  // Stays the empty default snapshot when no total is copied or read: the total itself is chosen,
  // or the store has no total.
  std::shared_ptr<const TWordSnapshot> Total = std::make_shared<const TWordSnapshot>();
  uint64_t AccountStamp = 0, TotalStamp = 0;
  // Filled on the worker by ShownInsightsOf from Account's and Total's words, so those snapshots
  // must live as long as it does.
  std::unique_ptr<TShownInsights> Shown;
};

namespace {

// Creates a child owned by `parent` through Qt's parent-child ownership, named so it can be found
// with findChild.
template <typename Control>
Control* MakeControl(QWidget* parent, const char* name) {
  auto* control = new Control(parent);
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

// Figures stand right-aligned, so that their digits line up; words and names left-aligned,
// whatever their length.
enum class TCell { Text, Figure };

// A new item replaces whatever the cell held, and the table takes ownership of it; `grey` marks
// figures drawn from too few words.
void SetCell(QTableWidget* table, int row, int column, const QString& text, TCell kind = TCell::Text, bool grey = false) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment((kind == TCell::Figure ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  if (grey) item->setForeground(Qt::gray);
  table->setItem(row, column, item);
}

// An empty optional, a figure that cannot be computed, shows as an en dash; otherwise six
// significant digits, e.g. 0.4567891 becomes "0.456789".
QString Real(const QLocale& locale, const std::optional<double>& value) {
  return value ? locale.toString(*value, 'g', 6) : QStringLiteral("\u2013");
}

// With a share, the count and its percentage: Once 120 and OnceShare 0.4 give "120 (40.0 %)" in
// the locale's digits; without one, only the count.
QString Share(const TRichness& r, const QLocale& locale) {
  return r.OnceShare ? QStringLiteral("%1 (%2 %)").arg(locale.toString(r.Once), locale.toString(*r.OnceShare * 100, 'f', 1))
                     : locale.toString(r.Once);
}

// The richness rows: the name's and the explanation's string ids, the figure's text, and for a
// figure that moves with the length of a text, its text at a given length (the total's column
// shows it at the account's length, so that the two compare fairly).
struct TRichnessRow {
  std::u16string_view Name, Meaning;
  // The figure of the whole text.
  QString (*Value)(const TRichness&, const QLocale&);
  // Null for figures that do not move with text length; a non-null one gets a dagger in
  // SetCaptions and feeds the total's column in ShowRichness.
  QString (*AtLength)(const TRichnessAtLength&, const QLocale&) = nullptr;
};
// A row's index in this array is its row in tblRichness, in SetCaptions as in ShowRichness, so the
// table's row count is taken from its size.
const TRichnessRow RichnessRows[] = {
    {u"InsWords", u"InsWordsNote", [](const TRichness& r, const QLocale& l) { return l.toString(r.Words); }},
    {u"InsDistinct", u"InsDistinctNote", [](const TRichness& r, const QLocale& l) { return l.toString(r.Distinct); }},
    {u"InsOnce", u"InsOnceNote", Share},
    {u"InsTtr", u"InsTtrNote", [](const TRichness& r, const QLocale& l) { return Real(l, r.TypeTokenRatio); },
     [](const TRichnessAtLength& r, const QLocale& l) { return Real(l, r.TypeTokenRatio); }},
    {u"InsGuiraud", u"InsGuiraudNote", [](const TRichness& r, const QLocale& l) { return Real(l, r.Guiraud); },
     [](const TRichnessAtLength& r, const QLocale& l) { return Real(l, r.Guiraud); }},
    {u"InsHerdan", u"InsHerdanNote", [](const TRichness& r, const QLocale& l) { return Real(l, r.Herdan); },
     [](const TRichnessAtLength& r, const QLocale& l) { return Real(l, r.Herdan); }},
    {u"InsYule", u"InsYuleNote", [](const TRichness& r, const QLocale& l) { return Real(l, r.Yule); }},
    {u"InsHonore", u"InsHonoreNote", [](const TRichness& r, const QLocale& l) { return Real(l, r.Honore); }},
    {u"InsHdd", u"InsHddNote", [](const TRichness& r, const QLocale& l) { return Real(l, r.Hdd); }},
    {u"InsMaas", u"InsMaasNote", [](const TRichness& r, const QLocale& l) { return Real(l, r.Maas); }},
};

// Room the chart's layout keeps on either side of its title, besides the chart's own margins.
constexpr qreal ChartTitlePadding = 15;
// The floor of ShrunkUntil: below it the text is left too wide or too tall rather than shrunk
// further.
constexpr int SmallestChartFontPixels = 7;

// `font` made smaller, a pixel at a time, until `fits` holds or it reaches the smallest size.
QFont ShrunkUntil(QFont font, const std::function<bool(const QFontMetricsF&)>& fits) {
  // Starts from the font's real pixel size, which QFontInfo gives even for a font set in points.
  // Example: from 13 px, if 10 px is the first size that fits, it tries 13, 12, 11 and 10. A font
  // that never fits ends at exactly 7 px.
  for (int pixels = QFontInfo(font).pixelSize(); !fits(QFontMetricsF(font)) && pixels > SmallestChartFontPixels;)
    font.setPixelSize(--pixels);
  // Returned even if it still does not fit at the smallest size.
  return font;
}

}  // namespace

// Raising FComputation when the window closes makes any worker still running find its number
// stale, so its result is dropped rather than shown in a closed window.
TInsightsForm::TInsightsForm(TInsightsCallbacks callbacks, IDialogs& dialogs)
    : TPluginWindow([this](QWidget* window) {
        ++FComputation;
        if (FCallbacks.Closed) FCallbacks.Closed(window);
      }),
      FCallbacks(std::move(callbacks)),
      FDialogs(dialogs) {
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  // Controls get their texts later, in Setup through SetCaptions.
  CreateControls();
  // Tall enough that the charts keep room for twenty bar labels above the Zipf note.
  resize(860, 660);
}

TInsightsForm::~TInsightsForm() = default;

// FCallbacks.Translate is called without a check, so it must be set.
QString TInsightsForm::Translate(std::u16string_view id) const { return ToQString(FCallbacks.Translate(id)); }

void TInsightsForm::CreateControls() {
  cmbProto = MakeControl<QComboBox>(this, "cmbProto");
  cmbAccount = MakeControl<QComboBox>(this, "cmbAccount");
  // The account chooser widens to its longest name.
  cmbAccount->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  chkHideCommon = MakeControl<QCheckBox>(this, "chkHideCommon");
  chkGroupForms = MakeControl<QCheckBox>(this, "chkGroupForms");
  chkGroupCase = MakeControl<QCheckBox>(this, "chkGroupCase");
  pcPeriod = MakeControl<TPeriodChooser>(this, "pcPeriod");
  lblState = MakeControl<QLabel>(this, "lblState");
  pgInsights = MakeControl<QTabWidget>(this, "pgInsights");
  // CreateTablePage sets tblRichness and lblFewWords through its reference parameters.
  QWidget* richness = CreateTablePage("tblRichness", 4, "lblFewWords", tblRichness, lblFewWords);
  lblLengthNote = MakeControl<QLabel>(richness, "lblLengthNote");
  lblLengthNote->setWordWrap(true);
  richness->layout()->addWidget(lblLengthNote);
  // Tabs are added in the order of the `pages` array in SetCaptions, which names them by index.
  pgInsights->addTab(richness, QString());
  // Rows exist before SetCaptions writes the figure names and notes into columns 0 and 3.
  tblRichness->setRowCount(static_cast<int>(std::size(RichnessRows)));
  pgInsights->addTab(CreateKeyWordsPage(), QString());
  pgInsights->addTab(CreateChartsPage(), QString());
  pgInsights->addTab(CreateLookupPage(), QString());
  // Made without a parent; addTab reparents it to the tab widget.
  pgCompare = new TComparePage([this](std::u16string_view id) { return Translate(id); });
  pgCompare->setObjectName(QStringLiteral("pgCompare"));
  pgInsights->addTab(pgCompare, QString());
  // Its charts are saved through the same SaveChart as the charts page.
  pgOverTime = new TOverTimePage([this](std::u16string_view id) { return Translate(id); }, [this](QWidget* view) { SaveChart(view); });
  pgOverTime->setObjectName(QStringLiteral("pgOverTime"));
  pgInsights->addTab(pgOverTime, QString());
  btnOk = MakeControl<QPushButton>(this, "btnOk");

  auto* choice = new QHBoxLayout;
  choice->addWidget(cmbProto);
  choice->addWidget(cmbAccount, 1);
  choice->addWidget(chkHideCommon);
  choice->addWidget(chkGroupForms);
  choice->addWidget(chkGroupCase);
  choice->addWidget(pcPeriod);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblState, 1);
  bottom->addWidget(btnOk);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choice);
  layout->addWidget(pgInsights, 1);
  layout->addLayout(bottom);
  // No default button: Enter in the word field looks the word up and must not close the window.

  connect(cmbProto, &QComboBox::activated, this, [this] { FillProtoAccounts(); });
  // `activated` fires only on a user's choice, not on setCurrentIndex, so Setup calls Recompute
  // itself.
  connect(cmbAccount, &QComboBox::activated, this, [this] { Recompute(); });
  // The plug-in is told first, then the figures are computed again with or without the common
  // words.
  connect(chkHideCommon, &QCheckBox::toggled, this, [this](bool on) {
    if (FCallbacks.HideCommonWordsChanged) FCallbacks.HideCommonWordsChanged(on);
    Recompute();
  });
  // Both boxes share one handler that reports both states together through Grouping().
  for (QCheckBox* grouping : {chkGroupForms, chkGroupCase})
    connect(grouping, &QCheckBox::toggled, this, [this] {
      if (FCallbacks.GroupingChanged) FCallbacks.GroupingChanged(Grouping());
      Recompute();
    });
  connect(pcPeriod, &TPeriodChooser::PeriodChanged, this, [this] { Recompute(); });
  // OK only closes the window; every choice has already taken effect.
  connect(btnOk, &QPushButton::clicked, this, [this] { close(); });
}

// Column 0, the names, starts 200 pixels wide.
QWidget* TInsightsForm::CreateTablePage(const char* tableName, int columns, const char* noteName, QTableWidget*& table,
                                        QLabel*& note) {
  auto* page = new QWidget;
  table = MakeTable(page, tableName, columns);
  table->setColumnWidth(0, 200);
  note = MakeControl<QLabel>(page, noteName);
  note->setWordWrap(true);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(table, 1);
  layout->addWidget(note);
  return page;
}

// The key words' table with its note beneath, then the cutoff label beside the CSV save button.
QWidget* TInsightsForm::CreateKeyWordsPage() {
  auto* page = new QWidget;
  tblKeyWords = MakeKeyWordTable(page, "tblKeyWords");
  lblKeyNote = MakeControl<QLabel>(page, "lblKeyNote");
  lblKeyNote->setWordWrap(true);
  lblKeyCutoff = MakeControl<QLabel>(page, "lblKeyCutoff");
  btnSaveKeyWords = MakeControl<QPushButton>(page, "btnSaveKeyWords");
  connect(btnSaveKeyWords, &QPushButton::clicked, this, [this] { SaveKeyWords(); });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblKeyCutoff, 1);
  bottom->addWidget(btnSaveKeyWords);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(tblKeyWords, 1);
  layout->addWidget(lblKeyNote);
  layout->addLayout(bottom);
  return page;
}

// Enter in the field looks the word up; a click on a result row opens the statistics for that
// account.
QWidget* TInsightsForm::CreateLookupPage() {
  auto* page = new QWidget;
  edWord = MakeControl<QLineEdit>(page, "edWord");
  tblWordUse = MakeTable(page, "tblWordUse", 4);
  // The account column gets more room than the rest.
  tblWordUse->setColumnWidth(1, 260);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(edWord);
  layout->addWidget(tblWordUse, 1);
  connect(edWord, &QLineEdit::returnPressed, this, [this] { LookUpWord(); });
  // The clicked column is ignored: any cell stands for its whole row.
  connect(tblWordUse, &QTableWidget::cellClicked, this, [this](int row, int) { WordUseClicked(row); });
  return page;
}

// Two charts side by side, each over its own save button; the Zipf note goes beneath both in an
// outer widget.
QWidget* TInsightsForm::CreateChartsPage() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  auto addChart = [&](const char* name, const char* saveName) {
    auto* view = MakeControl<QChartView>(page, name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(300, 250);
    // A size change of either chart refits both titles, since FitChartTitles walks both views.
    connect(view->chart(), &QChart::geometryChanged, this, [this] { FitChartTitles(); });
    auto* save = MakeControl<QPushButton>(page, saveName);
    connect(save, &QPushButton::clicked, this, [this, view] { SaveChart(view); });
    auto* column = new QVBoxLayout;
    column->addWidget(view, 1);
    column->addWidget(save, 0, Qt::AlignRight);
    layout->addLayout(column, 1);
    return std::pair{view, save};
  };
  // std::tie writes the returned view and button into the member fields.
  std::tie(chartRank, btnSaveRank) = addChart("chartRank", "btnSaveRank");
  std::tie(chartTop, btnSaveTop) = addChart("chartTop", "btnSaveTop");
  // Only the top-words chart has word labels to fit to its bars.
  connect(chartTop->chart(), &QChart::plotAreaChanged, this, [this] { FitBarLabels(); });
  lblZipfNote = MakeControl<QLabel>(page, "lblZipfNote");
  lblZipfNote->setWordWrap(true);
  auto* withNote = new QWidget;
  auto* column = new QVBoxLayout(withNote);
  column->addWidget(page, 1);
  column->addWidget(lblZipfNote);
  return withNote;
}

void TInsightsForm::SetCaptions() {
  // Every figure is formatted with FLocale, so SetCaptions must run before any result is shown;
  // Setup and Retranslate both call it first.
  FLocale = QLocale(Translate(u"ReportLanguage"));
  FLocale.setNumberOptions(QLocale::OmitGroupSeparator);
  setWindowTitle(Translate(u"Insights"));
  chkHideCommon->setText(Translate(u"HideCommon"));
  chkGroupForms->setText(Translate(u"GroupForms"));
  pcPeriod->SetCaptions([this](std::u16string_view id) { return Translate(id); });
  chkGroupCase->setText(Translate(u"GroupCase"));
  const std::u16string_view pages[] = {u"InsRichness", u"InsKeyWords", u"InsCharts", u"InsWho", u"InsCompare", u"InsOverTime"};
  // Indexes `pages` by tab; a tab added in CreateControls needs its id added here.
  for (int page = 0; page < pgInsights->count(); ++page) pgInsights->setTabText(page, Translate(pages[page]));
  tblRichness->setHorizontalHeaderLabels(
      {Translate(u"InsFigure"), Translate(u"InsThisAccount"), Translate(u"InsAllAccounts"), Translate(u"InsMeaning")});
  for (int row = 0; row < tblRichness->rowCount(); ++row) {
    const bool lengthBound = RichnessRows[row].AtLength != nullptr;
    // The dagger marks figures that depend on text length; lblLengthNote explains the total's
    // column for them.
    SetCell(tblRichness, row, 0, Translate(RichnessRows[row].Name) + (lengthBound ? QStringLiteral(" \u2020") : QString()));
    SetCell(tblRichness, row, 3, Translate(RichnessRows[row].Meaning));
  }
  lblFewWords->setText(Translate(u"InsFewWords"));
  // Both notes stay hidden until ShowRichness decides from a result.
  lblFewWords->hide();
  lblLengthNote->hide();
  SetKeyWordHeaders(tblKeyWords, KeyWordTexts());
  lblKeyNote->setText(Translate(u"InsKeyNote"));
  btnSaveKeyWords->setText(Translate(u"InsSaveCsv"));
  lblZipfNote->setText(Translate(u"InsZipfNote"));
  // The comparison page's key-word table gets the same headers and locale as this one.
  pgCompare->SetCaptions(KeyWordTexts());
  pgOverTime->SetCaptions(FLocale);
  edWord->setPlaceholderText(Translate(u"InsTypeWord"));
  tblWordUse->setHorizontalHeaderLabels(
      {Translate(u"InsProtocol"), Translate(u"InsAccount"), Translate(u"Used"), Translate(u"InsRate")});
  btnSaveRank->setText(Translate(u"InsSavePng"));
  btnSaveTop->setText(Translate(u"InsSavePng"));
}

TKeyWordTexts TInsightsForm::KeyWordTexts() const {
  // Two lines, so that the rates' columns stay narrow.
  const QString rate = QStringLiteral(",\n") + Translate(u"InsRate").toLower();
  // Example: "Here" and "Rate" become "Here,\nrate" as a two-line header.
  return {Translate(u"Word"),          Translate(u"InsHereCount"),       Translate(u"InsElsewhereCount"),
          Translate(u"InsHere") + rate, Translate(u"InsElsewhere") + rate, Translate(u"InsLogRatio"),
          Translate(u"InsOnlyHere"),   FLocale};
}

TWordGrouping TInsightsForm::Grouping() const { return {chkGroupForms->isChecked(), chkGroupCase->isChecked()}; }

// Shows the last result again in the new language and number format without computing; the lookup
// is run again only if it has rows.
void TInsightsForm::Retranslate() {
  SetCaptions();
  if (FShown) ShowResult(FShown);
  if (tblWordUse->rowCount() > 0) LookUpWord();
}

void TInsightsForm::ShowCountsAgain() { Recompute(); }

// The order is needed: captions before the choosers, protocols filled before one is chosen,
// accounts filled from the chosen protocol. A name not found gives index -1, leaving nothing
// chosen, and Recompute then returns early.
void TInsightsForm::Setup(const TInsightsSetup& setup) {
  FCommonWordsPath = setup.CommonWordsPath;
  FLatinWordsLanguage = setup.LatinWordsLanguage;
  btnOk->setText(ToQString(setup.OkCaption));
  SetCaptions();
  FillProtocols(cmbProto);
  cmbProto->setCurrentIndex(cmbProto->findText(ToQString(setup.Protocol), Qt::MatchExactly | Qt::MatchCaseSensitive));
  FillProtoAccounts();
  cmbAccount->setCurrentIndex(cmbAccount->findText(ToQString(setup.Account), Qt::MatchExactly | Qt::MatchCaseSensitive));
  for (auto [box, on] : {std::pair{chkHideCommon, setup.HideCommonWords}, std::pair{chkGroupForms, setup.Grouping.Forms},
                        std::pair{chkGroupCase, setup.Grouping.Case}}) {
    // Blocks `toggled`, so restoring the ticks neither reports them back to the plug-in nor
    // computes three times; one Recompute follows at the end.
    const QSignalBlocker quiet(box);
    box->setChecked(on);
  }
  pgCompare->FillProtocols();
  Recompute();
}

void TInsightsForm::FillProtoAccounts() { FillAccounts(cmbProto, cmbAccount); }

// The list is read at most once: after a failed read the flag stays set and a null pointer is
// returned from then on.
const TCommonWords* TInsightsForm::CommonWords() {
  if (!FCommonWordsRead) FCommonWords = ReadCommonWordsOrLog(FCommonWordsPath);
  FCommonWordsRead = true;
  return FCommonWords.get();
}

void TInsightsForm::Recompute() {
  // Numbered before the early returns, so even a choice that computes nothing makes a pending
  // result stale.
  const uint64_t number = ++FComputation;
  if (cmbProto->currentIndex() < 0 || cmbAccount->currentIndex() < 0) return;
  const uint8_t protocol = ProtocolNumber(TextOf(cmbProto->currentText()));
  const WordTable* account = FindAccount(protocol, TextOf(cmbAccount->currentText()));
  if (account == nullptr) return;
  // The store's total lives under protocol 0; when it is the chosen account, `isTotal` holds and
  // no reference is used.
  const WordTable* total = FindAccount(0, TotalAccount);
  const bool isTotal = account == total;
  auto result = std::make_shared<TResult>();
  const std::optional<std::pair<int32_t, int32_t>> period = pcPeriod->Days();
  // A period's words are read from the timeline on the worker; the store's are copied here. The
  // stamp names the store's total: a period's total is another list.
  const TTimelineFile* timeline = period ? OpenedTimeline() : nullptr;
  // Non-zero only for all-time figures of an account other than the total, when a total exists.
  const uint64_t totalStamp = !period && !isTotal && total != nullptr ? total->Stamp() : 0;
  if (!period) {
    result->AccountStamp = account->Stamp();
    result->TotalStamp = totalStamp;
    // Same stamp means the same words: e.g. toggling a grouping reuses the copy already shown
    // instead of copying the store again.
    const bool sameAccount = FShown && FShown->AccountStamp == result->AccountStamp;
    result->Account = sameAccount ? FShown->Account : std::make_shared<const TWordSnapshot>(SnapshotOf(account->InOrder()));
    if (totalStamp != 0)
      result->Total = FShown && FShown->TotalStamp == totalStamp ? FShown->Total
                                                                  : std::make_shared<const TWordSnapshot>(SnapshotOf(total->InOrder()));
  }
  // An owned copy of the name, so the worker holds no view into the combo's QString.
  const std::u16string key(TextOf(cmbAccount->currentText()));
  // CommonWords() runs only when hiding is ticked, so the list is first read then; the shared_ptr
  // keeps the list alive for the worker.
  std::shared_ptr<const TCommonWords> common = chkHideCommon->isChecked() && CommonWords() != nullptr ? FCommonWords : nullptr;
  // Hidden is left null here and set on the worker from `common`.
  const TInsightsChoice choice{Grouping(), nullptr, FLatinWordsLanguage};
  // The other pages learn the account at once, even if this computation's result is later dropped.
  pgCompare->SetFirst(protocol, std::u16string(TextOf(cmbAccount->currentText())), choice, common);
  pgOverTime->SetAccount(protocol, std::u16string(TextOf(cmbAccount->currentText())));
  lblState->setText(Translate(u"InsComputing"));
  RunInBackground<TResult>(
      this, "Insights",
      [result, common, choice, isTotal, totalStamp, period, timeline, protocol, key] {
        // A period's words come from the timeline on the worker thread, not from the store.
        if (period) {
          result->Account = std::make_shared<const TWordSnapshot>(
              SnapshotOf(PeriodWords(timeline, protocol, key, period->first, period->second).InOrder()));
          if (!isTotal)
            result->Total = std::make_shared<const TWordSnapshot>(
                SnapshotOf(PeriodWords(timeline, 0, TotalAccount, period->first, period->second).InOrder()));
        }
        TInsightsChoice shown = choice;
        shown.Hidden = common.get();
        shown.TotalStamp = totalStamp;
        shown.AccountStamp = result->AccountStamp;
        // The total has no reference; any other account is compared with the total's words, or the
        // empty snapshot when none was copied.
        result->Shown = ShownInsightsOf(result->Account->Words, isTotal ? nullptr : &result->Total->Words, shown);
        return std::shared_ptr<const TResult>(result);
      },
      [this, number](std::shared_ptr<const TResult> done) {
        // A later Recompute or the window's closing has raised FComputation, so this result is
        // discarded.
        if (number != FComputation) return;
        lblState->clear();
        // A failed computation was written to the error log; the figures shown stay.
        if (done) ShowResult(done);
      });
}

void TInsightsForm::ShowResult(const std::shared_ptr<const TResult>& result) {
  // FShown is stored first because ShowKeyWords reads its keys and words through it.
  FShown = result;
  const TInsights& insights = result->Shown->Insights;
  ShowRichness(insights);
  ShowKeyWords(insights);
  ShowCharts(insights);
  emit InsightsShown();
}

// Column 1 is the account; column 2 is the total, shown at the account's length for length-bound
// figures when that is computed. Example: an account of 2,000 words beside a total of 500,000 gets
// the total's type-token ratio at 2,000 words.
void TInsightsForm::ShowRichness(const TInsights& insights) {
  const TRichnessAtLength* atLength = insights.TotalAtAccountLength.get();
  for (int row = 0; row < tblRichness->rowCount(); ++row) {
    const TRichnessRow& figure = RichnessRows[row];
    SetCell(tblRichness, row, 1, figure.Value(insights.Account, FLocale), TCell::Figure, insights.Account.TooFewWords());
    const bool fair = figure.AtLength != nullptr && atLength != nullptr;
    // At the account's length the total's figure is greyed by the account's word count, since that
    // length sets its reliability.
    SetCell(tblRichness, row, 2, fair ? figure.AtLength(*atLength, FLocale) : figure.Value(insights.Total, FLocale),
            TCell::Figure, fair ? insights.Account.TooFewWords() : insights.Total.TooFewWords());
  }
  lblFewWords->setVisible(insights.Account.TooFewWords() || insights.Total.TooFewWords());
  if (atLength != nullptr)
    lblLengthNote->setText(Translate(u"InsLengthNote").replace(QStringLiteral("%s"), FLocale.toString(atLength->Words)));
  lblLengthNote->setVisible(atLength != nullptr);
  tblRichness->resizeColumnsToContents();
}

void TInsightsForm::ShowKeyWords(const TInsights& insights) {
  // The tooltips need the shown words and keys, which only the stored result holds.
  const TShownInsights& shown = *FShown->Shown;
  FillKeyWordTable(tblKeyWords, insights.KeyWords, KeyWordTexts(),
                   FamilyFormsTip(shown.Account, shown.KeyWordKeys, Translate(u"InsFamilyForms")));
  // The cutoff with two decimals in the report language's number format.
  lblKeyCutoff->setText(Translate(u"InsKeyCutoff").replace(QStringLiteral("%s"), FLocale.toString(insights.KeyWordCutoff, 'f', 2)));
}

void TInsightsForm::SaveKeyWords() {
  // Nothing to save before the first result; an empty path means the dialog was cancelled.
  if (!FShown) return;
  const QString path = FDialogs.ChooseSaveFile(this, Translate(u"CsvFileFilter"));
  if (path.isEmpty()) return;
  const std::vector<TKeyWord>& keyWords = FShown->Shown->Insights.KeyWords;
  WriteOrShowError(FDialogs, this, Translate(u"WriteFailed"), path,
                   [&keyWords](const std::string& file) { WriteKeyWordsCsvFile(file, keyWords); });
}

void TInsightsForm::ShowCharts(const TInsights& insights) {
  // The exponent with three decimals, e.g. 1.0234 gives "1.023", or a dash when there is no Zipf
  // fit.
  const QString exponent = insights.Zipf ? FLocale.toString(insights.Zipf->Exponent, 'f', 3) : QStringLiteral("\u2013");
  FillRankChart(*chartRank->chart(), insights, Translate(u"InsRankChart").replace(QStringLiteral("%s"), exponent));
  FillTopWordsChart(*chartTop->chart(), insights, Translate(u"InsTopChart"));
  // Refitted after filling, because titles and word labels have just changed.
  FitChartTitles();
  FitBarLabels();
}

void TInsightsForm::FitChartTitles() {
  // Each fit starts again from the window's bold font, so titles grow back when the chart widens.
  QFont title = font();
  title.setBold(true);
  for (QChartView* view : {chartRank, chartTop}) {
    QChart& chart = *view->chart();
    // Example: 400 wide with margins of 10 on each side leaves 400 - 20 - 30 = 350 pixels for the
    // title.
    const qreal room = chart.size().width() - chart.margins().left() - chart.margins().right() - 2 * ChartTitlePadding;
    chart.setTitleFont(ShrunkUntil(title, [&](const QFontMetricsF& metrics) { return metrics.horizontalAdvance(chart.title()) <= room; }));
  }
}

void TInsightsForm::FitBarLabels() {
  const QList<QAbstractAxis*> words = chartTop->chart()->axes(Qt::Vertical);
  auto* axis = words.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(words.front());
  // No category axis or no words yet: nothing to fit.
  if (axis == nullptr || axis->count() == 0) return;
  // Each word has the height of its bar; a label taller than that would be left out.
  const qreal rowHeight = chartTop->chart()->plotArea().height() / axis->count();
  const QFont fitting = ShrunkUntil(font(), [&](const QFontMetricsF& metrics) { return metrics.height() <= rowHeight; });
  // Set only when it differs, so a refit that changes nothing leaves the axis untouched.
  if (fitting != axis->labelsFont()) axis->setLabelsFont(fitting);
}


void TInsightsForm::LookUpWord() {
  // The trimmed word is looked up across every account, and the table's rows are replaced by the
  // uses found.
  const std::vector<TWordUse> uses = AccountsUsingWord(TextOf(edWord->text().trimmed()));
  tblWordUse->setRowCount(static_cast<int>(uses.size()));
  for (int row = 0; row < tblWordUse->rowCount(); ++row) {
    const TWordUse& use = uses[static_cast<size_t>(row)];
    SetCell(tblWordUse, row, 0, ToQString(ProtocolName(use.Protocol)));
    SetCell(tblWordUse, row, 1, ToQString(use.Account));
    SetCell(tblWordUse, row, 2, FLocale.toString(use.Count), TCell::Figure);
    // Uses per ten thousand words, two decimals.
    SetCell(tblWordUse, row, 3, FLocale.toString(use.PerTenThousand, 'f', 2), TCell::Figure);
  }
}

void TInsightsForm::WordUseClicked(int row) {
  if (!FCallbacks.OpenStatistics || row < 0) return;
  // Protocol and account are read from the clicked row as shown; the word is taken from the field
  // as it is now, in its stored form from StoredWordForm.
  FCallbacks.OpenStatistics(std::u16string(TextOf(tblWordUse->item(row, 0)->text())),
                            std::u16string(TextOf(tblWordUse->item(row, 1)->text())),
                            StoredWordForm(TextOf(edWord->text().trimmed())));
}

// The picture goes where the user named as every file the plug-in writes does: a half-written
// file is never left, a link is followed, a private file stays private.
void TInsightsForm::SaveChart(QWidget* view) {
  const QString path = FDialogs.ChooseSaveFile(this, Translate(u"InsPngFilter"));
  if (path.isEmpty()) return;
  QByteArray png;
  QBuffer buffer(&png);
  // The widget is rendered and encoded to PNG in memory first, so the file is written in one call
  // only once the picture exists.
  bool saved = buffer.open(QIODevice::WriteOnly) && view->grab().save(&buffer, "PNG");
  try {
    if (saved) WriteUserFile(path.toStdString(), std::string_view(png.constData(), static_cast<size_t>(png.size())));
  } catch (const std::exception& error) {
    // A failed write is logged quietly and then reported to the user like a failed render.
    ReportErrorQuietly(std::string_view(error.what()));
    saved = false;
  }
  if (!saved) FDialogs.ShowError(this, windowTitle(), Translate(u"InsSaveFailed").replace(QStringLiteral("%s"), path));
}

}  // namespace lexovar
