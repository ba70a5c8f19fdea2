// The file dialogs driven as a person would: the save dialog of the import log (its filter list
// and the extension added to a name typed without one), and the open dialog of a chat export,
// which takes a folder as it takes a file.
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
void AnswerFileDialog(const QString& folder, const QString& name, TSeen& seen) {
  QTimer::singleShot(10, [=, &seen] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return AnswerFileDialog(folder, name, seen);
    seen.Filters = dialog->nameFilters();
    dialog->setDirectory(folder);
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own check of the name runs
    // One that stays open (it entered a folder) is left, so that the test fails rather than waits.
    if (dialog->isVisible()) dialog->reject();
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
    AnswerFileDialog(path, c.typed, seen);
    QFileDialog dialog;
    PrepareSaveDialog(dialog, filter);
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    const QString chosen = dialog.selectedFiles().value(0);
    EXPECT_EQ(seen.Filters.join(";;").toStdString(), "Текстовые файлы (*.txt);;All files (*.*)");
    EXPECT_EQ(QFileInfo(chosen).fileName().toStdString(), c.saved.toStdString());
  }
}

TEST(FileOrFolderDialog, ChoosesAFolderAsItChoosesAFile) {
  test::TemporaryFolder folder;
  test::WriteBytes(folder.Path() + "chats/WhatsApp Chat with Anna.txt", "31/12/2020, 10:00 - A: hi\n");
  test::WriteBytes(folder.Path() + "chat.zip", "PK");
  const QString path = QString::fromStdString(folder.Path());
  for (const QString& typed : {QStringLiteral("chats"), QStringLiteral("chat.zip")}) {
    TSeen seen;
    AnswerFileDialog(path, typed, seen);
    TFileOrFolderDialog dialog(nullptr, "Choose", "WhatsApp chats (*.txt *.zip)|*.txt *.zip|All files|*", path);
    ASSERT_EQ(dialog.exec(), QDialog::Accepted) << typed.toStdString();
    EXPECT_EQ(dialog.Chosen(), QFileInfo(path + typed).absoluteFilePath());
    EXPECT_EQ(seen.Filters.join(";;"), "WhatsApp chats (*.txt *.zip);;All files (*)");
  }
}

}  // namespace
}  // namespace lexovar
