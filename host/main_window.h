// The messenger's main window: the accounts with their contacts, the conference rooms, and the
// menus that reach the plug-in (options, language, hiding its windows, quit).
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include "host/accounts.h"
#include "host/conversation_window.h"
#include "host/jabber_session.h"
#include "host/plugin_host.h"
#include "platform/profile_paths.h"

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace lexovar::host {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(const std::string& profile);
  ~MainWindow() override;

  // Loads the plug-in (1, 2), offers it the buttons (22, 40) and tells in the status bar whether
  // it runs (the messenger works without it); then reopens the conversations of the last session.
  void Start();
  PluginHost& Host() { return *FHost; }
  AccountList& Accounts() { return FAccounts; }
  // Opens (or brings forward) the chat with a contact of an account, or a conference room.
  ConversationWindow* OpenChat(size_t account, size_t contact);
  ConversationWindow* OpenConference(const std::u16string& room);
  void SetLanguage(HostLanguage language);
  // Closes the conversations, quits the plug-in (3) and releases it, then emits Finished.
  void Quit();

 signals:
  void Finished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct PluginButton {
    QIcon icon;
    QString hint;
    bool conference;
  };

  void ShutDown();
  void ReopenSession();
  void RememberSession();
  void CreateMenus();
  void Retranslate();
  void ShowPluginState();
  void RefreshTree();
  void SaveAccounts();
  void ReportProblems(const std::vector<std::string>& problems);
  void AddButton(const TAddBtnInfo& button, bool conference);
  ConversationWindow* OpenConversation(const Conversation& conversation);
  void OpenSelected(QTreeWidgetItem* item);
  // The indexes that the selected tree item names (account, contact or room), or -1.
  int SelectedAccount() const;
  int SelectedContact() const;
  int SelectedRoom() const;
  int SelectedJabberAccount() const;
  QString SelectedJabberContact() const;
  void AddJabberAccountClicked();
  void AddJabberContactItems(QTreeWidgetItem* accountItem, int account);
  void AddJabberRequestItems(QTreeWidgetItem* accountItem, int account);
  void AnswerSelectedRequest(RequestAnswer answer);
  void AddAccountClicked();
  void EditAccountClicked();
  void RemoveAccountClicked();
  void AddContactClicked();
  void RemoveContactClicked();
  void JoinConferenceClicked();

  ProfilePaths FPaths;
  AccountList FAccounts;
  std::unique_ptr<PluginHost> FHost;
  std::unique_ptr<JabberSession> FJabber;
  QList<PluginButton> FButtons;
  QList<QPointer<ConversationWindow>> FConversations;
  QTreeWidget* FTree;
  std::optional<std::pair<HostTextId, QString>> FPluginState;  // loaded from where, or why not
  bool FQuitting = false;

  QMenu* FMessengerMenu;
  QMenu* FPluginsMenu;
  QMenu* FViewMenu;
  QMenu* FLanguageMenu;
  QAction* FAddAccount;
  QAction* FAddJabberAccount;
  QAction* FConnectAccount;
  QAction* FDisconnectAccount;
  QAction* FEditAccount;
  QAction* FRemoveAccount;
  QAction* FAddContact;
  QAction* FRemoveContact;
  QAction* FJoinConference;
  QAction* FOpenConversation;
  QAction* FDeclineRequest;
  QAction* FBlockSender;
  QAction* FQuit;
  QAction* FPluginOptions;
  QAction* FEnglish;
  QAction* FRussian;
  QAction* FHidePluginWindows;
  QAction* FRestorePluginWindows;
};

}  // namespace lexovar::host
