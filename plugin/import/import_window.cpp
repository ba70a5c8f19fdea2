// The import window.
#include "plugin/import/import_window.h"

#include "plugin/import/last_import_undo.h"
#include "plugin/store/store_files.h"

#include <exception>
#include <utility>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "plugin/common/texts.h"
#include "plugin/import/log_text_file.h"
#include "plugin/ui/dialogs.h"

namespace lexovar {

namespace {

QString ToQString(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

QWidget* Panel(QWidget* parent, const char* name, int height) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  panel->setFixedHeight(height);
  return panel;
}

QPushButton* Button(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setFixedSize(86, 25);
  return button;
}

}  // namespace

// FRun is built from FCallbacks, not from `callbacks`, which has already been moved from. This
// works only because FCallbacks is declared before FRun in the class, so it is filled first.
// Swapping those two fields would hand the run empty functions. `*this` is passed as the
// IImportView the run reports to.
TImportForm::TImportForm(TImportCallbacks callbacks, IDialogs& dialogs, uint8_t source, std::string pluginFolder,
                         QWidget* parent)
    : QWidget(parent),
      FCallbacks(std::move(callbacks)),
      FDialogs(dialogs),
      FRun(FCallbacks.OnTranslate, TCountingCallbacks{FCallbacks.OnCleanText, FCallbacks.OnFilterWord}, *this, source,
           std::move(pluginFolder)) {
  CreateControls();
}

TImportForm::~TImportForm() = default;

void TImportForm::CreateControls() {
  setObjectName("TImportForm");
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(11);
  setFont(tahoma);
  resize(652, 402);

  QWidget* pnlTop = Panel(this, "pnlTop", 24);
  prbProcess = new QProgressBar(pnlTop);
  prbProcess->setObjectName("prbProcess");
  // The bar's range matches the ProgressMax that ShowProgress also reports to a headless caller,
  // so one position means the same on both.
  prbProcess->setRange(0, ProgressMax);
  prbProcess->setValue(0);
  prbProcess->setTextVisible(false);
  auto* topLayout = new QHBoxLayout(pnlTop);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->addWidget(prbProcess);

  meLog = new QPlainTextEdit(this);
  meLog->setObjectName("meLog");
  meLog->setReadOnly(true);
  meLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  meLog->setTabChangesFocus(true);

  QWidget* pnlBottom = Panel(this, "pnlBottom", 30);
  auto* pnlPathBorder = new QFrame(pnlBottom);
  pnlPathBorder->setObjectName("pnlPathBorder");
  pnlPathBorder->setFrameShape(QFrame::Box);
  pnlPathBorder->setFixedWidth(460);
  edPath = new QLineEdit(pnlPathBorder);
  edPath->setObjectName("edPath");
  edPath->setReadOnly(true);
  edPath->setFrame(false);
  QFont bold = tahoma;
  bold.setBold(true);
  edPath->setFont(bold);
  // Giving the read-only path line the button colour as its background makes it read as a label on
  // the bottom panel.
  QPalette buttonFace = edPath->palette();
  buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
  edPath->setPalette(buttonFace);
  auto* pathLayout = new QHBoxLayout(pnlPathBorder);
  pathLayout->setContentsMargins(1, 1, 1, 1);
  pathLayout->addWidget(edPath);

  cbSkipCounted = new QCheckBox(pnlBottom);
  cbSkipCounted->setObjectName("cbSkipCounted");
  // Checked means skip. btnOkClick passes its negation to SetCountAgain, so by default the run
  // does not count again what the ledger already holds.
  cbSkipCounted->setChecked(true);
  btnOk = Button(pnlBottom, "btnOk");
  btnOk->setDefault(true);
  btnCancel = Button(pnlBottom, "btnCancel");
  btnUndo = new QPushButton(pnlBottom);
  btnUndo->setObjectName("btnUndo");
  btnUndo->setFixedHeight(25);
  // The undo button stays hidden until btnOkClick finds that a finished run added something.
  btnUndo->hide();
  auto* bottomLayout = new QHBoxLayout(pnlBottom);
  bottomLayout->setContentsMargins(0, 3, 7, 2);
  bottomLayout->setSpacing(6);
  bottomLayout->addWidget(pnlPathBorder);
  bottomLayout->addWidget(cbSkipCounted);
  bottomLayout->addStretch();
  bottomLayout->addWidget(btnUndo, 0, Qt::AlignTop);
  bottomLayout->addWidget(btnOk, 0, Qt::AlignTop);
  bottomLayout->addWidget(btnCancel, 0, Qt::AlignTop);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnlTop);
  layout->addWidget(meLog, 1);
  layout->addWidget(pnlBottom);

  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(btnUndo, &QPushButton::clicked, this, [this] { btnUndoClick(); });
}

void TImportForm::SetButtonCaptions(const QString& ok, const QString& cancel) {
  btnOk->setText(ok);
  btnCancel->setText(cancel);
  cbSkipCounted->setText(Translate(u"SkipCounted"));
  btnUndo->setText(Translate(u"UndoImp"));
}

// After DetachFromPlugin this yields empty strings, because OnTranslate is then replaced.
QString TImportForm::Translate(std::u16string_view stringId) const { return ToQString(FCallbacks.OnTranslate(stringId)); }

QString TImportForm::AskForPath() {
  const QString start = QString::fromStdString(FRun.Directory());
  // A person holds an export as a file (result.json, a chat's .txt or .zip) more often than as a
  // folder; the histories of the old messenger are always a folder.
  // By chat export source, from Telegram on: the dialog's caption and its filter.
  static constexpr std::pair<std::u16string_view, std::u16string_view> ExportDialogs[] = {
      {u"TelegramPathCapt", u"TelegramFileFilter"}, {u"WhatsAppPathCapt", u"WhatsAppFileFilter"},
      {u"DiscordPathCapt", u"DiscordFileFilter"},   {u"MessengerPathCapt", u"ThreadFileFilter"},
      {u"InstagramPathCapt", u"ThreadFileFilter"},  {u"SignalPathCapt", u"SignalFileFilter"},
      {u"SlackPathCapt", u"SlackFileFilter"}};
  // The table has one row per export source from TelegramSource to LastImportSource, so a new
  // source without a row stops the build. For example, TelegramSource indexes row 0, while sources
  // below it only get a folder dialog.
  static_assert(std::size(ExportDialogs) == LastImportSource - TelegramSource + 1);
  if (FRun.Source() < TelegramSource) return FDialogs.ChooseFolder(this, Translate(u"InPathCapt"), start);
  const auto& [caption, filter] = ExportDialogs[FRun.Source() - TelegramSource];
  return FDialogs.ChooseFileOrFolder(this, Translate(caption), Translate(filter), start);
}

// An empty answer means the dialog was cancelled. close() then reaches closeEvent, which, with no
// run going, tells the plug-in through FormClose.
void TImportForm::StartImport() {
  meLog->clear();
  const QString folder = AskForPath();
  if (folder.isEmpty()) {
    close();
    return;
  }
  ShowReadyFor(folder);
}

void TImportForm::StartImportOf(const QString& path) {
  meLog->clear();
  ShowReadyFor(path);
  // The click is deferred until the event loop runs, so the caller returns first. It is skipped
  // when OK or Cancel is disabled, that is, when a run is already going or a run has finished.
  QTimer::singleShot(0, this, [this] {
    if (btnOk->isEnabled() && btnCancel->isEnabled()) btnOk->click();
  });
}

void TImportForm::ShowReadyFor(const QString& folder) {
  FRun.SetDirectory(folder.toStdString());
  // Export sources and single files show the path as given. A history folder shows whatever
  // SetDirectory made of it.
  edPath->setText(FRun.Source() >= TelegramSource || QFileInfo(folder).isFile() ? folder
                                                                               : QString::fromStdString(FRun.Directory()));
  edPath->setCursorPosition(0);
  edPath->deselect();
  btnOk->setEnabled(true);
  btnCancel->setEnabled(true);
  // screen() may be null; the window is then shown where it stands. Otherwise it is centred by
  // moving its own centre onto the available area's centre.
  if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  show();
  btnOk->setFocus();
}

// FRunning tells closeEvent that the run is below it on the stack. Only std::exception is turned
// into a message for `failure`.
bool TImportForm::RunImport(std::u16string& failure) {
  FRunning = true;
  bool measured = true;
  try {
    FRun.Run();
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what()).toStdU16String();
    measured = false;
  }
  FRunning = false;
  return measured;
}

void TImportForm::btnOkClick() {
  // A disabled Cancel means a run has already finished, so OK now closes the window.
  if (!btnCancel->isEnabled()) {
    close();
    return;
  }
  btnOk->setEnabled(false);
  // Cancel stays usable while the run works, because LetMessagesRun lets its click through.
  btnCancel->setEnabled(true);
  std::u16string failure;
  FRun.SetCountAgain(!cbSkipCounted->isChecked());
  bool measured = RunImport(failure);
  while (measured && !FClosedDuringRun && FRun.NeedsChosenUser() && ChooseUser()) measured = RunImport(failure);
  if (FCallbacks.OnRunEnded) FCallbacks.OnRunEnded();
  // The plug-in is told of a close made during the run only here, once the run has returned.
  if (FClosedDuringRun) {
    FClosedDuringRun = false;
    FormClose();
    return;
  }
  // btnCancelClick has already closed the window.
  if (FRun.Cancelled()) return;
  // After a failure, OK stays disabled and Cancel stays enabled, so the window can only be
  // cancelled.
  if (!measured) {
    FDialogs.ShowError(this, ToQString(Title), ToQString(failure));
    return;
  }
  // With Cancel disabled, the next OK click closes the window, as checked at the top of this
  // method.
  btnCancel->setEnabled(false);
  btnOk->setEnabled(true);
  btnOk->setFocus();
  btnUndo->setVisible(FRun.AddedSomething());
  // A missing decoder was already reported through ShowDecoderMissing, so the log is not offered.
  if (!FRun.DecoderMissing()) OfferSaveLog();
}

void TImportForm::btnUndoClick() {
  // The button is never enabled again, even when the undo is refused. It is shown again only by
  // the next run that adds something.
  btnUndo->setEnabled(false);
  try {
    for (const std::u16string& line : TakeBackLastImport(FRun.PluginFolder(), FCallbacks.OnTranslate)) meLog->appendPlainText(ToQString(line));
    // The stores are saved right away because TakeBackLastImport leaves saving to its caller.
    SaveStores(FRun.PluginFolder());
  } catch (const std::exception& error) {
    FDialogs.ShowError(this, ToQString(Title), QString::fromUtf8(error.what()));
  }
}

bool TImportForm::ChooseUser() {
  QStringList senders;
  // Each entry reads "name (count)". The chosen indices are mapped back to SendersToChoose, not to
  // the shown text.
  for (const auto& [name, count] : FRun.SendersToChoose()) senders << ToQString(name) + QStringLiteral(" (%1)").arg(count);
  std::u16string names;
  for (const int chosen : FDialogs.ChooseItems(this, ToQString(Title), Translate(u"ChooseUser"), senders)) {
    if (chosen < 0 || chosen >= senders.size()) continue;
    if (!names.empty()) names += u'\n';
    // Several chosen senders are joined with newlines in the order ChooseItems returns them. For
    // example, picks {1, 0} over Ann and Bob give "Bob\nAnn". Indices outside the list are skipped
    // above.
    names += FRun.SendersToChoose()[static_cast<size_t>(chosen)].first;
  }
  // An empty choice ends the loop in btnOkClick.
  if (names.empty()) return false;
  FRun.SetChosenUser(names);
  return true;
}

void TImportForm::btnCancelClick() {
  // Cancel comes before close(). During a run, closeEvent only marks the close, so the run must
  // already be told to stop.
  FRun.Cancel();
  close();
}

void TImportForm::closeEvent(QCloseEvent* event) {
  event->accept();
  // With no run going, the plug-in hears of the close at once.
  if (!FRunning) return FormClose();
  // The run is below us on the stack: it stops at its next check, and the plug-in, which
  // discards the window, hears of the close only when the run has returned.
  FRun.Cancel();
  FClosedDuringRun = true;
}

void TImportForm::DetachFromPlugin() {
  // From here on, translations are empty, cleaning does nothing, every word passes, and OnRunEnded
  // is null, which btnOkClick checks. The window then deletes itself through deleteLater after
  // btnOkClick calls FormClose.
  FCallbacks.OnTranslate = [](std::u16string_view) { return std::u16string(); };
  FCallbacks.OnCleanText = [](std::u16string&) {};
  FCallbacks.OnFilterWord = [](std::u16string_view) { return true; };
  FCallbacks.OnClosed = [](TImportForm* form) { form->deleteLater(); };
  FCallbacks.OnRunEnded = nullptr;
  FRun.Cancel();
  FClosedDuringRun = true;
}

void TImportForm::FormClose() {
  // OnClosed may be empty.
  if (FCallbacks.OnClosed) FCallbacks.OnClosed(this);
}

void TImportForm::keyPressEvent(QKeyEvent* event) {
  const bool escape = event->key() == Qt::Key_Escape;
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Escape and Enter act only while their button is enabled. Otherwise the key goes to the default
  // handling.
  if (escape && btnCancel->isEnabled()) return btnCancel->click();
  if (enter && btnOk->isEnabled()) return btnOk->click();
  QWidget::keyPressEvent(event);
}

void TImportForm::OfferSaveLog() {
  const QString filter = Translate(u"LogFileFilter");
  // The translated question takes CR LF as its single fill-in.
  const QString question = ToQString(FormatText(FCallbacks.OnTranslate(u"OkImpQuest"), {u"\r\n"}));
  // The default answer is No.
  if (!FDialogs.AskYesNo(this, ToQString(Title), question, false)) return;
  const QString file = FDialogs.ChooseSaveFile(this, filter);
  if (file.isEmpty()) return;
  QString text = meLog->toPlainText();
  // The log holds LF breaks, but SaveUtf16LeText expects lines already separated by CR LF.
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  try {
    SaveUtf16LeText(file.toStdString(), text.toStdU16String());
  } catch (const std::exception& error) {
    FDialogs.ShowError(this, ToQString(Title), QString::fromUtf8(error.what()));
  }
}

bool TImportForm::RunHeadless(const std::string& folder, const TImportProgress* progress) {
  // A second run cannot start while a run is using the window.
  if (FRunning) return false;
  FHeadless = true;
  FHeadlessProgress = progress;
  FRun.SetDirectory(folder);
  edPath->setText(QString::fromStdString(FRun.Directory()));
  std::u16string failure;
  const bool measured = RunImport(failure);
  // With an empty ending, nothing is added to the log itself. The failure message reaches only the
  // caller's LogLine.
  if (!measured) FinishLogLine(u"", failure);
  FHeadless = false;
  FHeadlessProgress = nullptr;
  // Any of these flags means the run has not finished, even though no exception was thrown.
  return measured && !FRun.Cancelled() && !FRun.DecoderMissing() && !FRun.NothingRead() && !FRun.Refused() &&
         !FRun.PathUnusable();
}

void TImportForm::ShowPath(std::u16string_view text) { edPath->setText(ToQString(text)); }

void TImportForm::AddLogLine(std::u16string_view text) { meLog->appendPlainText(ToQString(text)); }

void TImportForm::FinishLogLine(std::u16string_view ending, std::u16string_view wholeLine) {
  if (!ending.empty()) {
    // The ending is inserted at the very end of the document, which is the last line that
    // AddLogLine appended.
    QTextCursor end(meLog->document());
    end.movePosition(QTextCursor::End);
    end.insertText(ToQString(ending));
  }
  if (!FHeadlessProgress || !FHeadlessProgress->LogLine) return;
  // The line is copied because a string view need not end in a terminator, while LogLine takes a C
  // string.
  const std::u16string line(wholeLine);
  FHeadlessProgress->LogLine(FHeadlessProgress->Context, line.c_str());
}

void TImportForm::ShowProgress(int position) {
  prbProcess->setValue(position);
  if (FHeadlessProgress && FHeadlessProgress->Progress) {
    FHeadlessProgress->Progress(FHeadlessProgress->Context, position, ProgressMax);
  }
}

void TImportForm::ShowDecoderMissing(std::u16string_view text) {
  // A headless run asks no question, so the message goes to the caller's log line instead of a
  // dialog.
  if (FHeadless) return FinishLogLine(u"", text);
  FDialogs.ShowError(this, ToQString(Title), ToQString(text));
}

// This is where clicks on Cancel, closes and DetachFromPlugin can arrive while FRunning is still
// true.
void TImportForm::LetMessagesRun() { QCoreApplication::processEvents(); }

}  // namespace lexovar
