// Every message box and file dialog of the windows goes through this interface, so that a test
// answers them through a fake of its own (one per window, no shared "next answer" state).
#include "plugin/ui/dialogs.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"

namespace lexovar {

namespace {

// "Text files|*.txt|All files (*.*)|*.*" -> {"Text files (*.txt)", "All files (*.*)"}, the form
// QFileDialog reads; a description that already shows its mask keeps it once.
QStringList QtFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString shown = QStringLiteral("(") + parts[i + 1] + QLatin1Char(')');
    filters << (parts[i].contains(shown) ? parts[i] : parts[i] + QLatin1Char(' ') + shown);
  }
  return filters;
}

// The extension of the first mask ("*.txt" -> "txt"), added to a name typed without one; none
// for a mask such as "*.*".
QString DefaultSuffix(const QString& filter) {
  const QString mask = filter.section(u'|', 1, 1).section(u';', 0, 0);
  const QString suffix = mask.section(u'.', -1);
  return mask.startsWith(QStringLiteral("*.")) && !suffix.contains(u'*') && !suffix.contains(u'?') ? suffix : QString();
}

// A list of items with a tick box each; OK once at least one is ticked.
class TItemsDialog : public QDialog {
 public:
  TItemsDialog(QWidget* owner, const QString& title, const QString& label, const QStringList& items) : QDialog(owner) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(label, this);
    text->setWordWrap(true);
    layout->addWidget(text);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lstItems"));
    for (const QString& item : items) {
      auto* row = new QListWidgetItem(item, FList);
      row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      row->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(FList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    connect(FList, &QListWidget::itemChanged, ok, [this, ok] { ok->setEnabled(!Chosen().isEmpty()); });
    connect(FList, &QListWidget::itemClicked, this, [](QListWidgetItem* row) {
      row->setCheckState(row->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }
  QList<int> Chosen() const {
    QList<int> chosen;
    for (int row = 0; row < FList->count(); ++row) {
      if (FList->item(row)->checkState() == Qt::Checked) chosen << row;
    }
    return chosen;
  }

 private:
  QListWidget* FList = nullptr;
};

// Off screen no one sees a dialog, let alone closes it: a modal one would hold the host's thread
// for ever (a host without a display, a headless run). A message then goes to the error log, a
// question is answered No and a file dialog is left without a choice.
bool NoOneSeesDialogs() { return QGuiApplication::platformName() == u"offscreen"; }

class TStandardDialogs final : public IDialogs {
 public:
  void ShowError(QWidget* owner, const QString& title, const QString& text) override {
    if (NoOneSeesDialogs()) return ReportErrorQuietly(text.toStdU16String());
    QMessageBox::critical(owner, title, text);
  }

  bool AskYesNo(QWidget* owner, const QString& title, const QString& text, bool questionIcon) override {
    if (NoOneSeesDialogs()) return false;
    QMessageBox box(questionIcon ? QMessageBox::Question : QMessageBox::NoIcon, title, text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
  }

  QString ChooseFolder(QWidget* owner, const QString& caption, const QString& startFolder) override {
    if (NoOneSeesDialogs()) return {};
    return QFileDialog::getExistingDirectory(owner, caption, startFolder);
  }

  QString ChooseFileOrFolder(QWidget* owner, const QString& caption, const QString& filter,
                             const QString& startFolder) override {
    if (NoOneSeesDialogs()) return {};
    TFileOrFolderDialog dialog(owner, caption, filter, startFolder);
    return dialog.exec() == QDialog::Accepted ? dialog.Chosen() : QString();
  }

  QString ChooseSaveFile(QWidget* owner, const QString& filter) override {
    return ChooseSaveFileIn(owner, filter, QString());
  }

  QString ChooseSaveFileIn(QWidget* owner, const QString& filter, const QString& startFolder) override {
    if (NoOneSeesDialogs()) return {};
    QFileDialog dialog(owner);
    PrepareSaveDialog(dialog, filter);
    if (!startFolder.isEmpty()) dialog.setDirectory(startFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
  }

  QList<int> ChooseItems(QWidget* owner, const QString& title, const QString& label, const QStringList& items) override {
    if (NoOneSeesDialogs()) return {};
    TItemsDialog dialog(owner, title, label, items);
    return dialog.exec() == QDialog::Accepted ? dialog.Chosen() : QList<int>();
  }
};

}  // namespace

TFileOrFolderDialog::TFileOrFolderDialog(QWidget* owner, const QString& caption, const QString& filter,
                                         const QString& startFolder)
    : QFileDialog(owner, caption, startFolder) {
  // The system's dialog cannot be told to take a folder where it expects a file.
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::ExistingFile);
  setNameFilters(QtFilters(filter));
}

void TFileOrFolderDialog::accept() {
  const QStringList selected = selectedFiles();
  if (selected.size() == 1 && QFileInfo(selected.front()).isDir()) {
    FChosen = QFileInfo(selected.front()).absoluteFilePath();
    return QDialog::accept();
  }
  QFileDialog::accept();
  if (result() == QDialog::Accepted) FChosen = selectedFiles().value(0);
}

void PrepareSaveDialog(QFileDialog& dialog, const QString& filter) {
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(QtFilters(filter));
  dialog.setDefaultSuffix(DefaultSuffix(filter));
}

QString ChooseFileToWrite(IDialogs& dialogs, QWidget* owner, const QString& filter, QString& folder,
                          const QString& suffix) {
  QString path = dialogs.ChooseSaveFileIn(owner, filter, folder);
  if (path.isEmpty()) return path;
  if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + suffix;
  folder = QFileInfo(path).absolutePath();
  return path;
}

bool WriteOrShowError(IDialogs& dialogs, QWidget* owner, const QString& failedText, const QString& path,
                      const std::function<void(const std::string& path)>& write) {
  try {
    write(path.toStdString());
    return true;
  } catch (const std::exception& error) {
    const std::u16string text =
        FormatText(failedText.toStdU16String(), {path.toStdU16String(), Utf8ToUtf16Replacing(error.what())});
    const QString title = owner != nullptr ? owner->windowTitle() : QString::fromUtf16(Title.data(), Title.size());
    dialogs.ShowError(owner, title, QString::fromStdU16String(text));
    return false;
  }
}

IDialogs& StandardDialogs() {
  static TStandardDialogs dialogs;
  return dialogs;
}

}  // namespace lexovar
