// The save dialog of the import log, driven as a person would: its filter list and the
// extension added to a name typed without one.
#include "plugin/ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace lexovar {
namespace {

struct TSeen {
  QStringList Filters;
};

// Once the modal dialog is up: note its filters, type the name into its name field and accept.
void AnswerSaveDialog(const QString& folder, const QString& name, TSeen& seen) {
  QTimer::singleShot(10, [=, &seen] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return AnswerSaveDialog(folder, name, seen);
    seen.Filters = dialog->nameFilters();
    dialog->setDirectory(folder);
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own check of the name runs
  });
}

TEST(SaveDialog, ShowsEachMaskOnceAndAddsTheFirstMasksExtension) {
  test::TemporaryFolder folder;
  const QString path = QString::fromStdString(folder.Path());
  const QString filter = QString::fromUtf8("Текстовые файлы (*.txt)|*.txt|All files|*.*");
  struct Case {
    QString typed, saved;
  };
  for (const Case& c : {Case{"log", "log.txt"}, Case{"notes.log", "notes.log"}}) {
    TSeen seen;
    AnswerSaveDialog(path, c.typed, seen);
    QFileDialog dialog;
    PrepareSaveDialog(dialog, filter);
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    const QString chosen = dialog.selectedFiles().value(0);
    EXPECT_EQ(seen.Filters.join(";;").toStdString(), "Текстовые файлы (*.txt);;All files (*.*)");
    EXPECT_EQ(QFileInfo(chosen).fileName().toStdString(), c.saved.toStdString());
  }
}

}  // namespace
}  // namespace lexovar
