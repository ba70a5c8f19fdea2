// The front door's window.
#include "frontdoor/front_door_window.h"

#include <array>
#include <exception>
#include <utility>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "host/window_texts.h"

namespace lexovar::frontdoor {

namespace {

// The plug-in's account name for the row that sums all accounts; DisplayName shows it as "All
// accounts" and AccountFilter keeps that row first and unfiltered.
constexpr char16_t TotalName[] = u"_total";
constexpr int NameRole = Qt::UserRole;       // the account as the plug-in names it
constexpr int SortRole = Qt::UserRole + 1;   // what the column sorts by
// The order of the table's columns, of the header labels and of the four tab-separated fields of
// each accounts line; ColumnCount is also the field count a line must have.
enum Column { AccountColumn, WordsColumn, DistinctColumn, ChangedColumn, ColumnCount };

// The figures of the insights answer that the window shows, in its order.
struct Figure {
  // The key in an insights answer line and the suffix of the value label's object name, "figure_"
  // plus this name, by which ClearFigures and ShowFigures find the label.
  const char16_t* name;
  FrontText caption;
};
// CreateControls adds one row per entry in this order; an insights figure whose name is not listed
// here is never shown.
constexpr std::array<Figure, 8> Figures{{{u"words", FrontText::WordsWritten},
                                         {u"distinct", FrontText::DistinctWords},
                                         {u"once", FrontText::FigureOnce},
                                         {u"ttr", FrontText::FigureTtr},
                                         {u"guiraud", FrontText::FigureGuiraud},
                                         {u"herdan", FrontText::FigureHerdan},
                                         {u"yule", FrontText::FigureYule},
                                         {u"honore", FrontText::FigureHonore}}};

class StandardDialogs final : public IFrontDoorDialogs {
 public:
  // The filter applies only to files; both Qt dialogs return an empty string on cancel, which
  // AskForImport treats as nothing to import.
  QString ChooseImportPath(QWidget* owner, bool folder, const QString& title, const QString& filter) override {
    return folder ? QFileDialog::getExistingDirectory(owner, title) : QFileDialog::getOpenFileName(owner, title, {}, filter);
  }
  void ShowMessage(QWidget* owner, const QString& title, const QString& text) override {
    QMessageBox::information(owner, title, text);
  }
};

// "KEY (PROTOCOL)" for "PROTOCOL/KEY": the key is what a person recognizes.
QString DisplayName(const QString& name, const QString& allAccounts) {
  if (name == QString::fromUtf16(TotalName)) return allAccounts;
  // Example: "telegram/alice" has its slash at 8 and becomes "alice (telegram)".
  const qsizetype slash = name.indexOf(u'/');
  return name.mid(slash + 1) + QStringLiteral(" (") + name.left(slash) + u')';
}

// The sort key goes under SortRole, the role the proxy sorts by, so a count sorts as a number
// while the cell shows its text: "900" before "1200" in ascending order.
QStandardItem* Item(const QString& text, const QVariant& sortKey) {
  auto* item = new QStandardItem(text);
  item->setData(sortKey, SortRole);
  item->setEditable(false);
  return item;
}

// Whole numbers lose their fraction and other numbers get three decimals: "1523" and "1523.0" give
// "1523", "0.41237" gives "0.412"; text that is not a number is shown unchanged.
QString FigureText(const QString& value) {
  bool isNumber = false;
  const double number = value.toDouble(&isNumber);
  if (!isNumber) return value;
  return number == static_cast<double>(static_cast<qlonglong>(number)) ? QString::number(static_cast<qlonglong>(number))
                                                                      : QString::number(number, 'f', 3);
}

// Only file URLs count; other URLs in a drop are skipped, and no mime data or no local files gives
// an empty list, which makes the window refuse the drag.
QStringList LocalPaths(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

}  // namespace

// Sorts and searches the accounts while "All accounts" stays first and always shown.
class AccountFilter final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  // The total row is less than any other only in ascending order and greater only in descending
  // order, so it lands first either way. Example, descending: left is an account, right the total;
  // false == false and the two differ, so true puts the total above. Two ordinary rows compare by
  // their SortRole data.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const bool leftTotal = IsTotal(left), rightTotal = IsTotal(right);
    if (leftTotal || rightTotal) return (sortOrder() == Qt::AscendingOrder) == leftTotal && leftTotal != rightTotal;
    return QSortFilterProxyModel::lessThan(left, right);
  }
  // The total row passes whatever is typed in the search; other rows are matched by the base class
  // on the account column's display text, case-insensitively as CreateControls sets it.
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    return IsTotal(sourceModel()->index(row, AccountColumn, parent)) ||
           QSortFilterProxyModel::filterAcceptsRow(row, parent);
  }

 private:
  // NameRole is set only on the account column's item, so the index is moved to that column of the
  // same row before reading it.
  bool IsTotal(const QModelIndex& index) const {
    return sourceModel()->index(index.row(), AccountColumn, index.parent()).data(NameRole).toString() ==
           QString::fromUtf16(TotalName);
  }
};

IFrontDoorDialogs& StandardFrontDoorDialogs() {
  // Built on first call and kept until the process ends.
  static StandardDialogs dialogs;
  return dialogs;
}

FrontDoorWindow::FrontDoorWindow(host::PluginHost& host, IFrontDoorDialogs& dialogs, FrontDoorSetup setup, QWidget* parent)
    : QWidget(parent), FHost(host), FDialogs(dialogs), FSetup(std::move(setup)) {
  setObjectName(QStringLiteral("frontDoor"));
  setWindowTitle(Text(FrontText::Title));
  setAcceptDrops(true);
  CreateControls();
  // The plug-in says so from inside its import run: the list is asked for once the run returned.
  FHost.SetCountsChangedListener([this] {
    // Cleared at once so the queued StartNextImport can start the next waiting path; the queued
    // call has this window as its context, and Qt drops it if the window is destroyed first.
    FImportRunning = false;
    QMetaObject::invokeMethod(this, [this] { Refresh(); StartNextImport(); }, Qt::QueuedConnection);
  });
  Refresh();
}

// The host outlives the window, so the listener that captures this is removed before the window
// goes.
FrontDoorWindow::~FrontDoorWindow() { FHost.SetCountsChangedListener(nullptr); }

QString FrontDoorWindow::Text(FrontText id) const { return frontdoor::Text(FSetup.language, id); }

void FrontDoorWindow::CreateControls() {
  auto* importButton = new QToolButton(this);
  importButton->setObjectName(QStringLiteral("importButton"));
  importButton->setText(Text(FrontText::Import));
  importButton->setPopupMode(QToolButton::InstantPopup);
  importButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* importMenu = new QMenu(importButton);
  QAction* importFile = importMenu->addAction(Text(FrontText::ImportFile), this, [this] { AskForImport(false); });
  importFile->setObjectName(QStringLiteral("importFileAction"));
  QAction* importFolder = importMenu->addAction(Text(FrontText::ImportFolder), this, [this] { AskForImport(true); });
  importFolder->setObjectName(QStringLiteral("importFolderAction"));
  importButton->setMenu(importMenu);

  auto* messenger = new QPushButton(Text(FrontText::OpenMessenger), this);
  messenger->setObjectName(QStringLiteral("openMessengerButton"));
  connect(messenger, &QPushButton::clicked, this, [this] { OpenMessenger(); });

  FSearch = new QLineEdit(this);
  FSearch->setObjectName(QStringLiteral("accountSearch"));
  FSearch->setPlaceholderText(Text(FrontText::Search));
  FSearch->setClearButtonEnabled(true);

  // The plug-in's icon (the program's), as the messenger's tool bar shows it.
  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("logo"));
  const int iconSize = style()->pixelMetric(QStyle::PM_ToolBarIconSize);
  if (!windowIcon().isNull()) logo->setPixmap(windowIcon().pixmap(iconSize, iconSize));

  auto* top = new QHBoxLayout;
  top->addWidget(logo);
  top->addWidget(importButton);
  top->addWidget(messenger);
  top->addStretch();
  top->addWidget(FSearch);

  FModel = new QStandardItemModel(0, ColumnCount, this);
  FModel->setHorizontalHeaderLabels({Text(FrontText::Account), Text(FrontText::WordsWritten),
                                     Text(FrontText::DistinctWords), Text(FrontText::LastChange)});
  FFilter = new AccountFilter(this);
  FFilter->setSourceModel(FModel);
  // Sorting uses the keys Item stored under SortRole, not the shown text; searching matches the
  // account column's shown name, such as "alice (telegram)", as a plain substring.
  FFilter->setSortRole(SortRole);
  FFilter->setFilterKeyColumn(AccountColumn);
  FFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
  connect(FSearch, &QLineEdit::textChanged, FFilter, &QSortFilterProxyModel::setFilterFixedString);

  FAccounts = new QTableView(this);
  FAccounts->setObjectName(QStringLiteral("accountList"));
  FAccounts->setModel(FFilter);
  FAccounts->setSortingEnabled(true);
  // The first sort puts the account with most words at the top, under the total row.
  FAccounts->sortByColumn(WordsColumn, Qt::DescendingOrder);
  FAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
  FAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
  FAccounts->verticalHeader()->hide();
  FAccounts->setWordWrap(false);
  FAccounts->verticalHeader()->setDefaultSectionSize(FAccounts->fontMetrics().height() + 6);
  FAccounts->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  FAccounts->horizontalHeader()->setSectionResizeMode(AccountColumn, QHeaderView::Stretch);
  // Any change of the current row, by the person or by Refresh, shows the new account's figures
  // and enables or disables the account buttons.
  connect(FAccounts->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowFigures(); });
  // A double click on any cell opens the statistics window on the current row's account.
  connect(FAccounts, &QTableView::doubleClicked, this,
          [this] { FHost.OpenPluginWindow(PluginWindowKind::Statistics, host::FromQString(ChosenAccount())); });

  FFiguresBox = new QGroupBox(this);
  FFiguresBox->setObjectName(QStringLiteral("richnessFigures"));
  FFigures = new QFormLayout(FFiguresBox);
  for (const Figure& figure : Figures) {
    auto* value = new QLabel(FFiguresBox);
    value->setObjectName(QStringLiteral("figure_") + QString::fromUtf16(figure.name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FFigures->addRow(Text(figure.caption), value);
  }
  auto* buttons = new QGridLayout;
  // The three account buttons act on the chosen account and are kept in FAccountButtons to be
  // enabled with a choice; Report, below, opens with no account and is always enabled.
  buttons->addWidget(AddAccountButton(FrontText::Statistics, "statisticsButton", PluginWindowKind::Statistics), 0, 0);
  buttons->addWidget(AddAccountButton(FrontText::Insights, "insightsButton", PluginWindowKind::Insights), 0, 1);
  buttons->addWidget(AddAccountButton(FrontText::Export, "exportButton", PluginWindowKind::ExportCsv), 1, 0);
  auto* report = new QPushButton(Text(FrontText::Report), this);
  report->setObjectName(QStringLiteral("reportButton"));
  connect(report, &QPushButton::clicked, this, [this] { FHost.OpenPluginWindow(PluginWindowKind::Report, {}); });
  buttons->addWidget(report, 1, 1);

  auto* side = new QVBoxLayout;
  side->addWidget(FFiguresBox);
  side->addLayout(buttons);
  side->addStretch();
  auto* hint = new QLabel(Text(FrontText::DropHint), this);
  hint->setObjectName(QStringLiteral("dropHint"));
  side->addWidget(hint);
  hint->setWordWrap(true);

  auto* accountsPage = new QWidget(this);
  auto* accountsLayout = new QHBoxLayout(accountsPage);
  accountsLayout->setContentsMargins(0, 0, 0, 0);
  accountsLayout->addWidget(FAccounts, 5);
  accountsLayout->addLayout(side, 2);

  FGuide = new QLabel(Text(FrontText::FirstRunGuide), this);
  FGuide->setObjectName(QStringLiteral("firstRunGuide"));
  FGuide->setWordWrap(true);
  FGuide->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  FGuide->setTextFormat(Qt::RichText);
  FGuide->setMargin(12);

  // Page 0 is the first-run guide and page 1 the account list; Refresh picks between them by these
  // indices.
  FPages = new QStackedWidget(this);
  FPages->addWidget(FGuide);
  FPages->addWidget(accountsPage);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(FPages, 1);
  resize(1000, 560);
}

// windowKind is a PluginWindowKind value; the click reads the chosen account again, so the window
// opens on whatever row is current then, and nothing opens when none is.
QPushButton* FrontDoorWindow::AddAccountButton(FrontText caption, const char* name, intptr_t windowKind) {
  auto* button = new QPushButton(Text(caption), this);
  button->setObjectName(QString::fromLatin1(name));
  connect(button, &QPushButton::clicked, this, [this, windowKind] {
    if (!ChosenAccount().isEmpty()) FHost.OpenPluginWindow(windowKind, host::FromQString(ChosenAccount()));
  });
  FAccountButtons << button;
  return button;
}

void FrontDoorWindow::Refresh() {
  // The chosen name is read before the rows go, since removing them leaves no current index to
  // read it from.
  const QString chosen = ChosenAccount();
  FModel->removeRows(0, FModel->rowCount());
  const QString allAccounts = Text(FrontText::AllAccounts), notSaved = Text(FrontText::NotSavedYet);
  FHost.Query(
      HeadlessQueryKind::Accounts, {},
      [&](std::u16string_view line) {
        // An accounts line is name, words, distinct words and last change, separated by tabs; a
        // line with any other field count is skipped.
        const QStringList fields = host::ToQString(line).split(u'\t');
        if (fields.size() != ColumnCount) return;
        // The name sorts by its shown text in lower case, so accounts sort without regard to case.
        QStandardItem* name = Item(DisplayName(fields[0], allAccounts), DisplayName(fields[0], allAccounts).toLower());
        name->setData(fields[0], NameRole);
        // Counts sort as 64-bit integers; the last change sorts by its raw text, and an empty one
        // shows as "not saved yet" but sorts as empty, before every dated row in ascending order.
        FModel->appendRow({name, Item(fields[1], fields[1].toLongLong()), Item(fields[2], fields[2].toLongLong()),
                           Item(fields[3].isEmpty() ? notSaved : fields[3], fields[3])});
      },
      [](std::u16string_view) {});
  FPages->setCurrentIndex(FModel->rowCount() == 0 ? 0 : 1);
  // The rows were all replaced, so choosing one changes the current row and shows its figures.
  bool rowChosen = false;
  // Rows are walked in the proxy's sorted, filtered order: the previously chosen name is chosen
  // again, and with nothing chosen before, the first row is, which is the total row when the
  // plug-in sends one.
  for (int row = 0; row < FFilter->rowCount() && !rowChosen; ++row) {
    const QModelIndex index = FFilter->index(row, AccountColumn);
    rowChosen = index.data(NameRole).toString() == chosen || (chosen.isEmpty() && row == 0);
    if (rowChosen) FAccounts->setCurrentIndex(index);
  }
  // When the old choice is gone or hidden by the search, no row is current, so ShowFigures is
  // called here to clear the figures and disable the account buttons.
  if (!rowChosen) ShowFigures();
  emit AccountsShown();
}

QString FrontDoorWindow::ChosenAccount() const {
  const QModelIndex current = FAccounts->currentIndex();
  if (!current.isValid()) return {};
  // The current index may sit in any column; the name is read from the account column of its row.
  return FFilter->index(current.row(), AccountColumn).data(NameRole).toString();
}

void FrontDoorWindow::ClearFigures() {
  for (const Figure& figure : Figures)
    FFiguresBox->findChild<QLabel*>(QStringLiteral("figure_") + QString::fromUtf16(figure.name))->clear();
}

void FrontDoorWindow::ShowFigures() {
  // Figures are cleared first, so one that the new answer lacks stays blank instead of keeping the
  // previous account's value.
  ClearFigures();
  const QString chosen = ChosenAccount();
  for (QPushButton* button : FAccountButtons) button->setEnabled(!chosen.isEmpty());
  if (chosen.isEmpty()) return FFiguresBox->setTitle({});
  const QModelIndex current = FAccounts->currentIndex();
  FFiguresBox->setTitle(Text(FrontText::Figures).arg(FFilter->index(current.row(), AccountColumn).data().toString()));
  FHost.Query(
      HeadlessQueryKind::Insights, {host::FromQString(chosen)},
      [this](std::u16string_view line) {
        // An insights line is a figure name and its value, separated by a tab; lines of another
        // shape and names without a label are ignored.
        const QStringList fields = host::ToQString(line).split(u'\t');
        if (fields.size() != 2) return;
        if (auto* value = FFiguresBox->findChild<QLabel*>(QStringLiteral("figure_") + fields[0]))
          value->setText(FigureText(fields[1]));
      },
      [](std::u16string_view) {});
}

void FrontDoorWindow::Import(const QStringList& paths) {
  // New paths go to the end of the queue, so paths dropped during a running import wait behind the
  // earlier ones.
  FPendingImports << paths;
  StartNextImport();
}

void FrontDoorWindow::StartNextImport() {
  // OpenPluginWindow answers 1 when the import run started, which stops the loop until the
  // counts-changed listener clears the flag; 2 when the path is not importable, which is reported
  // and skipped; 3 when another import is running, so the path goes back to the front and waits.
  // Any other answer drops the path and the loop goes on.
  while (!FImportRunning && !FPendingImports.isEmpty()) {
    const QString path = FPendingImports.takeFirst();
    const intptr_t answer = FHost.OpenPluginWindow(PluginWindowKind::Import, host::FromQString(path));
    const QString name = QFileInfo(path).fileName();
    if (answer == 1) FImportRunning = true;
    else if (answer == 2) FDialogs.ShowMessage(this, Text(FrontText::Title), Text(FrontText::NotImportable).arg(name));
    else if (answer == 3) {
      FDialogs.ShowMessage(this, Text(FrontText::Title), Text(FrontText::ImportRunning).arg(name));
      FPendingImports.prepend(path);
      FImportRunning = true;
    }
  }
}

void FrontDoorWindow::AskForImport(bool folder) {
  const QString path = FDialogs.ChooseImportPath(this, folder, Text(folder ? FrontText::ChooseImportFolder : FrontText::ChooseImportFile),
                                                 Text(FrontText::ImportFileFilter));
  if (!path.isEmpty()) Import({path});
}

void FrontDoorWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Without at least one local file the drag is not accepted, and no drop event follows.
  if (!LocalPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void FrontDoorWindow::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalPaths(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  // The plug-in's import window opens from the event loop, not inside the drop.
  QMetaObject::invokeMethod(this, [this, paths] { Import(paths); }, Qt::QueuedConnection);
}

void FrontDoorWindow::OpenMessenger() {
  // The messenger is started detached with --profile and the profile folder, so it opens the same
  // profile; an empty program or a failed start gives the MessengerMissing message.
  if (FSetup.messengerProgram.isEmpty() ||
      !QProcess::startDetached(FSetup.messengerProgram, {QStringLiteral("--profile"), FSetup.profile})) {
    FDialogs.ShowMessage(this, Text(FrontText::Title), Text(FrontText::MessengerMissing));
  }
}

int RunFrontDoor(host::PluginHost& host, IFrontDoorDialogs& dialogs, FrontDoorSetup setup,
                 const std::function<int(FrontDoorWindow&)>& use) {
  int result = 0;
  std::exception_ptr failure;
  try {
    // The window lives only inside this try, so it is destroyed before the plug-in shuts down.
    FrontDoorWindow window(host, dialogs, std::move(setup));
    window.show();
    result = use(window);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    host.Shutdown();
  } catch (...) {
    // A shutdown failure is kept only when use did not already fail, so the first failure is the
    // one thrown again.
    if (!failure) failure = std::current_exception();
  }
  // The plug-in's windows go before its code does.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Unload runs even after a failure, so the plug-in's code is released before any exception
  // leaves.
  host.Unload();
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace lexovar::frontdoor
