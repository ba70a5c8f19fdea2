// The front door's window: every account of the profile with its words, the richness figures of
// the chosen one, buttons that open the plug-in's own windows on it, and imports by button or by
// dropping an export on the window. It asks the plug-in for everything through the contract.
#pragma once

#include <functional>

#include <QStringList>
#include <QWidget>

#include "frontdoor/front_door_texts.h"
#include "host/plugin_host.h"

class QDragEnterEvent;
class QDropEvent;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QToolButton;

namespace lexovar::frontdoor {

class AccountFilter;

// What the front door asks the person; tests give their own answers.
class IFrontDoorDialogs {
 public:
  // A file (or, with `folder`, a folder) to import; empty when the person cancels.
  virtual QString ChooseImportPath(QWidget* owner, bool folder, const QString& title, const QString& filter) = 0;
  virtual void ShowMessage(QWidget* owner, const QString& title, const QString& text) = 0;

 protected:
  ~IFrontDoorDialogs() = default;
};

// QFileDialog and QMessageBox; lives as long as the process.
IFrontDoorDialogs& StandardFrontDoorDialogs();

struct FrontDoorSetup {
  HostLanguage language = HostLanguage::English;
  QString profile;            // the profile folder, for the messenger
  QString messengerProgram;   // lexovar-host; empty when it was not found
};

class FrontDoorWindow : public QWidget {
  Q_OBJECT

 public:
  // `host` runs the plug-in already and outlives the window.
  FrontDoorWindow(host::PluginHost& host, IFrontDoorDialogs& dialogs, FrontDoorSetup setup, QWidget* parent = nullptr);
  ~FrontDoorWindow() override;

  // Asks the plug-in for the accounts again; the chosen account stays chosen while it exists.
  void Refresh();
  // The chosen account as the plug-in names it ("PROTOCOL/KEY" or "_total"); empty when none.
  QString ChosenAccount() const;
  // Imports each file or folder in turn, one run at a time.
  void Import(const QStringList& paths);

 signals:
  // The list has been filled again (after the start, an import, another program's save).
  void AccountsShown();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  QPushButton* AddAccountButton(FrontText caption, const char* name, intptr_t windowKind);
  void ShowFigures();
  void ClearFigures();
  void StartNextImport();
  void AskForImport(bool folder);
  void OpenMessenger();
  QString Text(FrontText id) const;

  host::PluginHost& FHost;
  IFrontDoorDialogs& FDialogs;
  FrontDoorSetup FSetup;
  QStringList FPendingImports;
  bool FImportRunning = false;

  QStackedWidget* FPages = nullptr;
  QLabel* FGuide = nullptr;
  QLineEdit* FSearch = nullptr;
  QTableView* FAccounts = nullptr;
  QStandardItemModel* FModel = nullptr;
  AccountFilter* FFilter = nullptr;
  QGroupBox* FFiguresBox = nullptr;
  QFormLayout* FFigures = nullptr;
  QList<QPushButton*> FAccountButtons;
};

// Shows the front door on `host` (the plug-in started), hands it to `use`, then closes it and lets
// the plug-in go: shut down, its deferred deletions run, unloaded. Returns what `use` returned;
// an exception from `use` or from shutting down is thrown again once the plug-in is unloaded.
int RunFrontDoor(host::PluginHost& host, IFrontDoorDialogs& dialogs, FrontDoorSetup setup,
                 const std::function<int(FrontDoorWindow&)>& use);

}  // namespace lexovar::frontdoor
