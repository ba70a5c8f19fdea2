// The import window: the user picks a folder of history files or text histories, or a chat
// export's file or folder (Telegram, WhatsApp), and a run counts the user's own messages in
// them, with a progress bar and one log line per file or chat. One window serves one run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <QWidget>

#include "plugin/host_api.h"
#include "plugin/import/import_run.h"
#include "plugin/import/import_view.h"

class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace lexovar {

class IDialogs;
class TImportForm;

struct TImportCallbacks {
  std::function<std::u16string(std::u16string_view)> OnTranslate;
  std::function<void(TImportForm*)> OnClosed;
  std::function<void(std::u16string&)> OnCleanText;
  std::function<bool(std::u16string_view)> OnFilterWord;
  // After each run in the window, whatever its end (may be empty): the counts may have changed.
  std::function<void()> OnRunEnded;
};

class TImportForm : public QWidget, private IImportView {
  Q_OBJECT

 public:
  // Created hidden; the plug-in sets the caption and the icon.
  TImportForm(TImportCallbacks callbacks, IDialogs& dialogs, uint8_t source, std::string pluginFolder,
              QWidget* parent = nullptr);
  ~TImportForm() override;

  void SetButtonCaptions(const QString& ok, const QString& cancel);
  // Asks for the folder; shows the window when one is chosen, closes it otherwise.
  void StartImport();
  // Shows the window on `path` (a folder, or a file taken alone) and starts the run from the
  // event loop, as if OK had been clicked.
  void StartImportOf(const QString& path);
  // The same run over `folder`, unshown and without any question; reports the bar and every
  // finished log line through `progress` (may be null). True when the run finished. The window
  // stays open: the caller deletes it. A chat export run that could read no file has not finished,
  // nor has a run refused at once (a path that is missing, or a pipe or device).
  bool RunHeadless(const std::string& folder, const TImportProgress* progress);
  // For chat exports that do not say whose they are: the user's name as the exports write it.
  void SetChosenUser(std::u16string name) { FRun.SetChosenUser(std::move(name)); }
  void SetCountAgain(bool countAgain) { FRun.SetCountAgain(countAgain); }
  // After a run: it stopped because the user must be chosen among the senders it logged.
  bool NeedsChosenUser() const { return FRun.NeedsChosenUser(); }
  // After a run: some files were damaged and read only up to the damage.
  bool ReadFilesInPart() const { return FRun.DamagedFiles() > 0; }
  // While true the window must not be destroyed: a run is using it.
  bool IsRunning() const { return FRunning; }
  // The plug-in goes away while a run is in progress (the host quit from a message that the run
  // let through): the run is cancelled, calls nothing of the plug-in any more, and the window
  // deletes itself once the run has returned.
  void DetachFromPlugin();
  // How long a run works between two hand-overs to the message loop.
  void SetPumpInterval(std::chrono::milliseconds interval) { FRun.SetPumpInterval(interval); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  // The folder of histories, or the export file or folder, to import; empty when none is chosen.
  QString AskForPath();
  void ShowReadyFor(const QString& path);
  void btnOkClick();
  void btnCancelClick();
  // Takes back what the run just added, and saves at once.
  void btnUndoClick();
  void FormClose();
  // Runs the import; false when a listed file could not be measured (the message is in `failure`).
  bool RunImport(std::u16string& failure);
  // After a run that needs the user: the user picks themselves among the senders; false when not.
  bool ChooseUser();
  void OfferSaveLog();
  QString Translate(std::u16string_view stringId) const;

  void ShowPath(std::u16string_view text) override;
  void AddLogLine(std::u16string_view text) override;
  void FinishLogLine(std::u16string_view ending, std::u16string_view wholeLine) override;
  void ShowProgress(int position) override;
  void ShowDecoderMissing(std::u16string_view text) override;
  void LetMessagesRun() override;

  QProgressBar* prbProcess = nullptr;
  QPlainTextEdit* meLog = nullptr;
  QLineEdit* edPath = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnUndo = nullptr;  // shown once a run has added something
  QCheckBox* cbSkipCounted = nullptr;  // chat exports only

  TImportCallbacks FCallbacks;
  IDialogs& FDialogs;
  TImportRun FRun;
  const TImportProgress* FHeadlessProgress = nullptr;
  bool FHeadless = false;
  bool FRunning = false;
  // Closed while a run was in progress: the plug-in hears of it once the run has returned.
  bool FClosedDuringRun = false;
};

}  // namespace lexovar
