// Every message box and file dialog of the windows goes through this interface, so that a test
// answers them through a fake of its own (one per window, no shared "next answer" state).
#pragma once

#include <functional>
#include <string>

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

namespace lexovar {

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // An error message box with an OK button; owner may be null.
  virtual void ShowError(QWidget* owner, const QString& title, const QString& text) = 0;
  // A Yes/No question; true for Yes. questionIcon: the question icon, else none.
  virtual bool AskYesNo(QWidget* owner, const QString& title, const QString& text, bool questionIcon) = 0;
  // The folder-selection dialog; empty when the user leaves it without a folder.
  virtual QString ChooseFolder(QWidget* owner, const QString& caption, const QString& startFolder) = 0;
  // The save dialog with a filter of "description|mask|..." pairs; empty when cancelled.
  virtual QString ChooseSaveFile(QWidget* owner, const QString& filter) = 0;
  // Items of a list (the senders of a chat export: the user may have written under several
  // names); their indexes in list order, none when left without a choice. Windows that never ask
  // it need not answer it.
  virtual QList<int> ChooseItems(QWidget* /*owner*/, const QString& /*title*/, const QString& /*label*/,
                                 const QStringList& /*items*/) {
    return {};
  }
  // An export to read: a file that `filter` ("description|mask|...") shows, or a folder; empty
  // when left without one. A fake without a file to give answers with a folder.
  virtual QString ChooseFileOrFolder(QWidget* owner, const QString& caption, [[maybe_unused]] const QString& filter,
                                     const QString& startFolder) {
    return ChooseFolder(owner, caption, startFolder);
  }
  // The same, opened in `startFolder`; a dialog that has no use for it may ignore it.
  virtual QString ChooseSaveFileIn(QWidget* owner, const QString& filter, [[maybe_unused]] const QString& startFolder) {
    return ChooseSaveFile(owner, filter);
  }
};

// The dialog of ChooseFileOrFolder: Qt's own open dialog (the same on every desktop) with the
// filter's files and every folder. A double click enters a folder; Open with a folder selected or
// typed chooses that folder, as it chooses a file.
class TFileOrFolderDialog final : public QFileDialog {
 public:
  TFileOrFolderDialog(QWidget* owner, const QString& caption, const QString& filter, const QString& startFolder);
  // After exec: the file or folder chosen.
  const QString& Chosen() const { return FChosen; }
  void accept() override;

 private:
  QString FChosen;
};

// The save dialog of ChooseSaveFile: its filters from "description|mask|..." pairs, each mask
// shown once, and the first mask's extension added to a name typed without one.
void PrepareSaveDialog(QFileDialog& dialog, const QString& filter);
// Asks where to save a file of the kind that `suffix` names ("csv"), starting in `folder`, which
// then remembers the chosen file's folder; a name without a suffix gets `suffix`, whatever the
// filter's masks are. Empty when the user cancels.
QString ChooseFileToWrite(IDialogs& dialogs, QWidget* owner, const QString& filter, QString& folder,
                          const QString& suffix);
// Runs `write` with the path in UTF-8; when it throws, shows `failedText` ("%s" for the path and
// "%s" for the reason) in an error box. True when written.
bool WriteOrShowError(IDialogs& dialogs, QWidget* owner, const QString& failedText, const QString& path,
                      const std::function<void(const std::string& path)>& write);

// The real dialogs (QMessageBox, QFileDialog); lives as long as the process.
IDialogs& StandardDialogs();

}  // namespace lexovar
