// The insights window.
#include "plugin/insights_ui/insights_window.h"

#include <QBoxLayout>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableWidget>

#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/export/key_words_csv.h"
#include "plugin/insights/richness_measures.h"
#include "plugin/insights/word_lookup.h"
#include "plugin/insights_ui/background_task.h"
#include "plugin/insights_ui/compare_page.h"
#include "plugin/insights_ui/insights_charts.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"

namespace lexovar {

// What a worker hands back: the copies the figures point into, and the figures.
struct TInsightsForm::TResult {
  TWordSnapshot Account, Total;
  std::unique_ptr<TShownInsights> Shown;
};

namespace {

QString ToQString(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

std::u16string_view TextOf(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

template <typename Control>
Control* MakeControl(QWidget* parent, const char* name) {
  auto* control = new Control(parent);
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

QTableWidget* MakeTable(QWidget* parent, const char* name, int columns) {
  auto* table = MakeControl<QTableWidget>(parent, name);
  table->setColumnCount(columns);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

void SetCell(QTableWidget* table, int row, int column, const QString& text, bool grey = false) {
  auto* item = new QTableWidgetItem(text);
  if (column > 0 && text.size() < 24) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (grey) item->setForeground(Qt::gray);
  table->setItem(row, column, item);
}

QString Real(const std::optional<double>& value) {
  return value ? QString::number(*value, 'g', 6) : QStringLiteral("\u2013");
}

QString Share(const TRichness& r) {
  return r.OnceShare ? QStringLiteral("%1 (%2 %)").arg(r.Once).arg(*r.OnceShare * 100, 0, 'f', 1) : QString::number(r.Once);
}

// The richness rows: the name's and the explanation's string ids, the figure's text, and for a
// figure that moves with the length of a text, its text at a given length (the total's column
// shows it at the account's length, so that the two compare fairly).
struct TRichnessRow {
  std::u16string_view Name, Meaning;
  QString (*Value)(const TRichness&);
  QString (*AtLength)(const TRichnessAtLength&) = nullptr;
};
const TRichnessRow RichnessRows[] = {
    {u"InsWords", u"InsWordsNote", [](const TRichness& r) { return QString::number(r.Words); }},
    {u"InsDistinct", u"InsDistinctNote", [](const TRichness& r) { return QString::number(r.Distinct); }},
    {u"InsOnce", u"InsOnceNote", Share},
    {u"InsTtr", u"InsTtrNote", [](const TRichness& r) { return Real(r.TypeTokenRatio); },
     [](const TRichnessAtLength& r) { return Real(r.TypeTokenRatio); }},
    {u"InsGuiraud", u"InsGuiraudNote", [](const TRichness& r) { return Real(r.Guiraud); },
     [](const TRichnessAtLength& r) { return Real(r.Guiraud); }},
    {u"InsHerdan", u"InsHerdanNote", [](const TRichness& r) { return Real(r.Herdan); },
     [](const TRichnessAtLength& r) { return Real(r.Herdan); }},
    {u"InsYule", u"InsYuleNote", [](const TRichness& r) { return Real(r.Yule); }},
    {u"InsHonore", u"InsHonoreNote", [](const TRichness& r) { return Real(r.Honore); }},
    {u"InsHdd", u"InsHddNote", [](const TRichness& r) { return Real(r.Hdd); }},
    {u"InsMaas", u"InsMaasNote", [](const TRichness& r) { return Real(r.Maas); }},
};

}  // namespace

TInsightsForm::TInsightsForm(TInsightsCallbacks callbacks, IDialogs& dialogs)
    : TPluginWindow([this](QWidget* window) {
        ++FComputation;
        if (FCallbacks.Closed) FCallbacks.Closed(window);
      }),
      FCallbacks(std::move(callbacks)),
      FDialogs(dialogs) {
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  CreateControls();
  resize(820, 560);
}

TInsightsForm::~TInsightsForm() = default;

QString TInsightsForm::Translate(std::u16string_view id) const { return ToQString(FCallbacks.Translate(id)); }

void TInsightsForm::CreateControls() {
  cmbProto = MakeControl<QComboBox>(this, "cmbProto");
  cmbAccount = MakeControl<QComboBox>(this, "cmbAccount");
  cmbAccount->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  chkHideCommon = MakeControl<QCheckBox>(this, "chkHideCommon");
  chkGroupForms = MakeControl<QCheckBox>(this, "chkGroupForms");
  chkGroupCase = MakeControl<QCheckBox>(this, "chkGroupCase");
  lblState = MakeControl<QLabel>(this, "lblState");
  pgInsights = MakeControl<QTabWidget>(this, "pgInsights");
  QWidget* richness = CreateTablePage("tblRichness", 4, "lblFewWords", tblRichness, lblFewWords);
  lblLengthNote = MakeControl<QLabel>(richness, "lblLengthNote");
  lblLengthNote->setWordWrap(true);
  richness->layout()->addWidget(lblLengthNote);
  pgInsights->addTab(richness, QString());
  tblRichness->setRowCount(static_cast<int>(std::size(RichnessRows)));
  pgInsights->addTab(CreateKeyWordsPage(), QString());
  pgInsights->addTab(CreateChartsPage(), QString());
  pgInsights->addTab(CreateLookupPage(), QString());
  pgCompare = new TComparePage([this](std::u16string_view id) { return Translate(id); });
  pgCompare->setObjectName(QStringLiteral("pgCompare"));
  pgInsights->addTab(pgCompare, QString());
  btnOk = MakeControl<QPushButton>(this, "btnOk");

  auto* choice = new QHBoxLayout;
  choice->addWidget(cmbProto);
  choice->addWidget(cmbAccount, 1);
  choice->addWidget(chkHideCommon);
  choice->addWidget(chkGroupForms);
  choice->addWidget(chkGroupCase);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblState, 1);
  bottom->addWidget(btnOk);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choice);
  layout->addWidget(pgInsights, 1);
  layout->addLayout(bottom);
  // No default button: Enter in the word field looks the word up and must not close the window.

  connect(cmbProto, &QComboBox::activated, this, [this] { FillProtoAccounts(); });
  connect(cmbAccount, &QComboBox::activated, this, [this] { Recompute(); });
  connect(chkHideCommon, &QCheckBox::toggled, this, [this](bool on) {
    if (FCallbacks.HideCommonWordsChanged) FCallbacks.HideCommonWordsChanged(on);
    Recompute();
  });
  for (QCheckBox* grouping : {chkGroupForms, chkGroupCase})
    connect(grouping, &QCheckBox::toggled, this, [this] {
      if (FCallbacks.GroupingChanged) FCallbacks.GroupingChanged(Grouping());
      Recompute();
    });
  connect(btnOk, &QPushButton::clicked, this, [this] { close(); });
}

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

QWidget* TInsightsForm::CreateLookupPage() {
  auto* page = new QWidget;
  edWord = MakeControl<QLineEdit>(page, "edWord");
  tblWordUse = MakeTable(page, "tblWordUse", 4);
  tblWordUse->setColumnWidth(1, 260);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(edWord);
  layout->addWidget(tblWordUse, 1);
  connect(edWord, &QLineEdit::returnPressed, this, [this] { LookUpWord(); });
  connect(tblWordUse, &QTableWidget::cellClicked, this, [this](int row, int) { WordUseClicked(row); });
  return page;
}

QWidget* TInsightsForm::CreateChartsPage() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  auto addChart = [&](const char* name, const char* saveName) {
    auto* view = MakeControl<QChartView>(page, name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(300, 250);
    auto* save = MakeControl<QPushButton>(page, saveName);
    connect(save, &QPushButton::clicked, this, [this, view] { SaveChart(view); });
    auto* column = new QVBoxLayout;
    column->addWidget(view, 1);
    column->addWidget(save, 0, Qt::AlignRight);
    layout->addLayout(column, 1);
    return std::pair{view, save};
  };
  std::tie(chartRank, btnSaveRank) = addChart("chartRank", "btnSaveRank");
  std::tie(chartTop, btnSaveTop) = addChart("chartTop", "btnSaveTop");
  lblZipfNote = MakeControl<QLabel>(page, "lblZipfNote");
  lblZipfNote->setWordWrap(true);
  auto* withNote = new QWidget;
  auto* column = new QVBoxLayout(withNote);
  column->addWidget(page, 1);
  column->addWidget(lblZipfNote);
  return withNote;
}

void TInsightsForm::SetCaptions() {
  setWindowTitle(Translate(u"Insights"));
  chkHideCommon->setText(Translate(u"HideCommon"));
  chkGroupForms->setText(Translate(u"GroupForms"));
  chkGroupCase->setText(Translate(u"GroupCase"));
  const std::u16string_view pages[] = {u"InsRichness", u"InsKeyWords", u"InsCharts", u"InsWho", u"InsCompare"};
  for (int page = 0; page < pgInsights->count(); ++page) pgInsights->setTabText(page, Translate(pages[page]));
  tblRichness->setHorizontalHeaderLabels(
      {Translate(u"InsFigure"), Translate(u"InsThisAccount"), ToQString(TotalAccount), Translate(u"InsMeaning")});
  for (int row = 0; row < tblRichness->rowCount(); ++row) {
    const bool lengthBound = RichnessRows[row].AtLength != nullptr;
    SetCell(tblRichness, row, 0, Translate(RichnessRows[row].Name) + (lengthBound ? QStringLiteral(" \u2020") : QString()));
    SetCell(tblRichness, row, 3, Translate(RichnessRows[row].Meaning));
  }
  lblFewWords->setText(Translate(u"InsFewWords"));
  lblFewWords->hide();
  lblLengthNote->hide();
  SetKeyWordHeaders(tblKeyWords, KeyWordTexts());
  lblKeyNote->setText(Translate(u"InsKeyNote"));
  btnSaveKeyWords->setText(Translate(u"InsSaveCsv"));
  lblZipfNote->setText(Translate(u"InsZipfNote"));
  pgCompare->SetCaptions(KeyWordTexts());
  edWord->setPlaceholderText(Translate(u"InsTypeWord"));
  tblWordUse->setHorizontalHeaderLabels(
      {Translate(u"InsProtocol"), Translate(u"InsAccount"), Translate(u"Used"), Translate(u"InsRate")});
  btnSaveRank->setText(Translate(u"InsSavePng"));
  btnSaveTop->setText(Translate(u"InsSavePng"));
}

TKeyWordTexts TInsightsForm::KeyWordTexts() const {
  // Two lines, so that the rates' columns stay narrow.
  const QString rate = QStringLiteral(",\n") + Translate(u"InsRate").toLower();
  return {Translate(u"Word"),          Translate(u"InsHereCount"),       Translate(u"InsElsewhereCount"),
          Translate(u"InsHere") + rate, Translate(u"InsElsewhere") + rate, Translate(u"InsLogRatio"),
          Translate(u"InsOnlyHere")};
}

TWordGrouping TInsightsForm::Grouping() const { return {chkGroupForms->isChecked(), chkGroupCase->isChecked()}; }

void TInsightsForm::Setup(const TInsightsSetup& setup) {
  FCommonWordsPath = setup.CommonWordsPath;
  FLatinWordsLanguage = setup.LatinWordsLanguage;
  btnOk->setText(ToQString(setup.OkCaption));
  SetCaptions();
  cmbProto->clear();
  for (int protocol = 0; protocol < ProtocolCount; ++protocol)
    if (ProtocolStores()[static_cast<size_t>(protocol)] != nullptr)
      cmbProto->addItem(ToQString(ProtocolName(static_cast<uint8_t>(protocol))));
  cmbProto->setCurrentIndex(cmbProto->findText(ToQString(setup.Protocol), Qt::MatchExactly | Qt::MatchCaseSensitive));
  FillProtoAccounts();
  cmbAccount->setCurrentIndex(cmbAccount->findText(ToQString(setup.Account), Qt::MatchExactly | Qt::MatchCaseSensitive));
  for (auto [box, on] : {std::pair{chkHideCommon, setup.HideCommonWords}, std::pair{chkGroupForms, setup.Grouping.Forms},
                        std::pair{chkGroupCase, setup.Grouping.Case}}) {
    const QSignalBlocker quiet(box);
    box->setChecked(on);
  }
  pgCompare->FillProtocols();
  Recompute();
}

void TInsightsForm::FillProtoAccounts() {
  cmbAccount->clear();
  if (cmbProto->currentIndex() < 0) return;
  const AccountTable* accounts = ProtocolStores()[ProtocolNumber(TextOf(cmbProto->currentText()))].get();
  if (accounts == nullptr) return;
  for (const auto& [key, words] : *accounts) cmbAccount->addItem(ToQString(key));
  cmbAccount->setCurrentIndex(-1);
}

const TCommonWords* TInsightsForm::CommonWords() {
  if (!FCommonWordsRead) FCommonWords = ReadCommonWordsOrLog(FCommonWordsPath);
  FCommonWordsRead = true;
  return FCommonWords.get();
}

void TInsightsForm::Recompute() {
  const uint64_t number = ++FComputation;
  if (cmbProto->currentIndex() < 0 || cmbAccount->currentIndex() < 0) return;
  const uint8_t protocol = ProtocolNumber(TextOf(cmbProto->currentText()));
  const WordTable* account = FindAccount(protocol, TextOf(cmbAccount->currentText()));
  if (account == nullptr) return;
  const WordTable* total = FindAccount(0, TotalAccount);
  const bool isTotal = account == total;
  auto result = std::make_shared<TResult>();
  result->Account = SnapshotOf(account->InOrder());
  if (!isTotal && total != nullptr) result->Total = SnapshotOf(total->InOrder());
  std::shared_ptr<const TCommonWords> common = chkHideCommon->isChecked() && CommonWords() != nullptr ? FCommonWords : nullptr;
  const TInsightsChoice choice{Grouping(), nullptr, FLatinWordsLanguage};
  pgCompare->SetFirst(protocol, std::u16string(TextOf(cmbAccount->currentText())), choice, common);
  lblState->setText(Translate(u"InsComputing"));
  RunInBackground<TResult>(
      this, "Insights",
      [result, common, choice, isTotal] {
        TInsightsChoice shown = choice;
        shown.Hidden = common.get();
        result->Shown = ShownInsightsOf(result->Account.Words, isTotal ? nullptr : &result->Total.Words, shown);
        return std::shared_ptr<const TResult>(result);
      },
      [this, number](std::shared_ptr<const TResult> done) {
        if (number != FComputation) return;
        lblState->clear();
        // A failed computation was written to the error log; the figures shown stay.
        if (done) ShowResult(done);
      });
}

void TInsightsForm::ShowResult(const std::shared_ptr<const TResult>& result) {
  FShown = result;
  const TInsights& insights = result->Shown->Insights;
  ShowRichness(insights);
  ShowKeyWords(insights);
  ShowCharts(insights);
  emit InsightsShown();
}

void TInsightsForm::ShowRichness(const TInsights& insights) {
  const TRichnessAtLength* atLength = insights.TotalAtAccountLength.get();
  for (int row = 0; row < tblRichness->rowCount(); ++row) {
    const TRichnessRow& figure = RichnessRows[row];
    SetCell(tblRichness, row, 1, figure.Value(insights.Account), insights.Account.TooFewWords());
    const bool fair = figure.AtLength != nullptr && atLength != nullptr;
    SetCell(tblRichness, row, 2, fair ? figure.AtLength(*atLength) : figure.Value(insights.Total),
            fair ? insights.Account.TooFewWords() : insights.Total.TooFewWords());
  }
  lblFewWords->setVisible(insights.Account.TooFewWords() || insights.Total.TooFewWords());
  if (atLength != nullptr)
    lblLengthNote->setText(Translate(u"InsLengthNote").replace(QStringLiteral("%s"), QString::number(atLength->Words)));
  lblLengthNote->setVisible(atLength != nullptr);
  tblRichness->resizeColumnsToContents();
}

void TInsightsForm::ShowKeyWords(const TInsights& insights) {
  const TShownInsights& shown = *FShown->Shown;
  FillKeyWordTable(tblKeyWords, insights.KeyWords, KeyWordTexts(),
                   FamilyFormsTip(shown.Account, shown.KeyWordKeys, Translate(u"InsFamilyForms")));
  lblKeyCutoff->setText(Translate(u"InsKeyCutoff").replace(QStringLiteral("%s"), QString::number(insights.KeyWordCutoff, 'f', 2)));
}

void TInsightsForm::SaveKeyWords() {
  if (!FShown) return;
  const QString path = FDialogs.ChooseSaveFile(this, Translate(u"CsvFileFilter"));
  if (path.isEmpty()) return;
  const std::vector<TKeyWord>& keyWords = FShown->Shown->Insights.KeyWords;
  WriteOrShowError(FDialogs, this, Translate(u"WriteFailed"), path,
                   [&keyWords](const std::string& file) { WriteKeyWordsCsvFile(file, keyWords); });
}

void TInsightsForm::ShowCharts(const TInsights& insights) {
  const QString exponent = insights.Zipf ? QString::number(insights.Zipf->Exponent, 'f', 3) : QStringLiteral("\u2013");
  FillRankChart(*chartRank->chart(), insights, Translate(u"InsRankChart").replace(QStringLiteral("%s"), exponent));
  FillTopWordsChart(*chartTop->chart(), insights, Translate(u"InsTopChart"));
}

void TInsightsForm::LookUpWord() {
  const std::vector<TWordUse> uses = AccountsUsingWord(TextOf(edWord->text().trimmed()));
  tblWordUse->setRowCount(static_cast<int>(uses.size()));
  for (int row = 0; row < tblWordUse->rowCount(); ++row) {
    const TWordUse& use = uses[static_cast<size_t>(row)];
    SetCell(tblWordUse, row, 0, ToQString(ProtocolName(use.Protocol)));
    SetCell(tblWordUse, row, 1, ToQString(use.Account));
    SetCell(tblWordUse, row, 2, QString::number(use.Count));
    SetCell(tblWordUse, row, 3, QString::number(use.PerTenThousand, 'f', 2));
  }
}

void TInsightsForm::WordUseClicked(int row) {
  if (!FCallbacks.OpenStatistics || row < 0) return;
  FCallbacks.OpenStatistics(std::u16string(TextOf(tblWordUse->item(row, 0)->text())),
                            std::u16string(TextOf(tblWordUse->item(row, 1)->text())),
                            StoredWordForm(TextOf(edWord->text().trimmed())));
}

// The picture is written beside its place and renamed over it, so a failed save leaves no half file.
void TInsightsForm::SaveChart(QChartView* view) {
  const QString path = FDialogs.ChooseSaveFile(this, Translate(u"InsPngFilter"));
  if (path.isEmpty()) return;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !view->grab().save(&file, "PNG") || !file.commit())
    FDialogs.ShowError(this, windowTitle(), Translate(u"InsSaveFailed").replace(QStringLiteral("%s"), path));
}

}  // namespace lexovar
