#include "plugin/ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace lexovar {

namespace {

// "Text files|*.txt|All files|*.*" -> "Text files (*.txt);;All files (*.*)", the form QFileDialog reads.
QString QtFilter(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList pairs;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) pairs << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
  return pairs.join(u";;");
}

class TStandardDialogs final : public IDialogs {
 public:
  void ShowError(QWidget* owner, const QString& title, const QString& text) override {
    QMessageBox::critical(owner, title, text);
  }

  bool AskYesNo(QWidget* owner, const QString& title, const QString& text, bool questionIcon) override {
    QMessageBox box(questionIcon ? QMessageBox::Question : QMessageBox::NoIcon, title, text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
  }

  QString ChooseFolder(QWidget* owner, const QString& caption, const QString& startFolder) override {
    return QFileDialog::getExistingDirectory(owner, caption, startFolder);
  }

  QString ChooseSaveFile(QWidget* owner, const QString& filter) override {
    return QFileDialog::getSaveFileName(owner, QString(), QString(), QtFilter(filter));
  }
};

}  // namespace

IDialogs& StandardDialogs() {
  static TStandardDialogs dialogs;
  return dialogs;
}

}  // namespace lexovar
