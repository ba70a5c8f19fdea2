// The plug-in object created inside the test, so that widget tests reach its windows directly.
// It talks to a THarnessService through the contract and lives in a temporary plug-in folder
// holding the built Translations.ini; message boxes and file dialogs go to a fake.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "plugin/plugin_object.h"
#include "plugin/ui/dialogs.h"
#include "tests/support/host_harness.h"
#include "tests/support/test_support.h"

namespace lexovar::test {

class TFakeDialogs final : public IDialogs {
 public:
  struct TError {
    QWidget* Owner;
    QString Title, Text;
  };
  void ShowError(QWidget* owner, const QString& title, const QString& text) override {
    Errors.push_back({owner, title, text});
  }
  bool AskYesNo(QWidget*, const QString&, const QString&, bool) override { return false; }
  // Notes the caption of the window that asks, and answers FolderAnswer.
  QString ChooseFolder(QWidget* owner, const QString&, const QString&) override {
    FolderAskedBy << (owner != nullptr ? owner->windowTitle() : QString());
    return FolderAnswer;
  }
  // Notes the caption and the filter of an export's open dialog, and answers FolderAnswer.
  QString ChooseFileOrFolder(QWidget*, const QString& caption, const QString& filter, const QString&) override {
    FileAsked << caption + "|" + filter;
    return FolderAnswer;
  }
  QString ChooseSaveFile(QWidget*, const QString&) override { return SaveAnswer; }

  std::vector<TError> Errors;
  QString SaveAnswer;
  QString FolderAnswer;
  QStringList FolderAskedBy;
  QStringList FileAsked;
};

class TPluginInProcess {
 public:
  // Loaded (message 1) but not yet running.
  TPluginInProcess();
  // Quits and releases the plug-in, unless QuitAndRelease did.
  ~TPluginInProcess();
  // Quits and releases the plug-in now, as a host that quits in the middle of something.
  void QuitAndRelease();

  TQipPlugin& Plugin() { return *FPlugin; }
  THarnessService& Service() { return FService; }
  TFakeDialogs& Dialogs() { return FDialogs; }
  const std::string& Folder() const { return FFolder.Path(); }
  THostMessage Send(intptr_t id, intptr_t arg1 = 0, intptr_t arg2 = 0, intptr_t arg3 = 0, intptr_t answer = 0);

 private:
  TemporaryFolder FFolder;
  THarnessService FService;
  TFakeDialogs FDialogs;
  void* FModule = nullptr;
  TQipPlugin* FPlugin = nullptr;
};

// Lets the event loop delete what deleteLater handed it.
void DeleteReleasedWindows();

}  // namespace lexovar::test
