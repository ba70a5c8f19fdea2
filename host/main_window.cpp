// The messenger's main window: the accounts with their contacts, the conference rooms, and the
// menus that reach the plug-in (options, language, hiding its windows, quit).
#include "host/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include "host/identity_dialog.h"
#include "host/jabber_account_dialog.h"
#include "host/language_file.h"
#include "host/session_file.h"
#include "host/window_texts.h"

namespace lexovar::host {

namespace {

// The roles start at Qt::UserRole, so the tree's own display roles are untouched. AccountRole,
// ChildRole and JidRole follow it in order.
enum ItemRole { KindRole = Qt::UserRole, AccountRole, ChildRole, JidRole };
// The kind is stored in each item as an int. It decides how AccountRole, ChildRole and JidRole are
// read: a plain account's index, a Jabber client's index, a contact or room position, or a JID.
enum class ItemKind { Account, Contact, RoomsHeader, Room, JabberAccount, JabberContact, JabberRequests, JabberRequest };

// Pass -1 where a level has no index. The rooms header has neither an account nor a child, and
// account items have no child.
QTreeWidgetItem* NewItem(const QString& text, ItemKind kind, int account, int child) {
  auto* item = new QTreeWidgetItem(QStringList{text});
  item->setData(0, KindRole, static_cast<int>(kind));
  item->setData(0, AccountRole, account);
  item->setData(0, ChildRole, child);
  return item;
}

ItemKind KindOf(const QTreeWidgetItem* item) { return static_cast<ItemKind>(item->data(0, KindRole).toInt()); }

// The object name stays fixed, while the visible text is set by Retranslate.
QAction* NewAction(QObject* owner, const char* name) {
  auto* action = new QAction(owner);
  action->setObjectName(name);
  return action;
}

}  // namespace

// Account problems are collected first, and the language file adds its own to the same list. Both
// are reported at the end, once the status bar exists.
MainWindow::MainWindow(const std::string& profile) : FPaths(profile), FTree(new QTreeWidget) {
  setObjectName("hostMainWindow");
  std::vector<std::string> problems = FAccounts.Load(FPaths.AccountsFile());
  // The host is created before the Jabber session, which keeps a reference to it. The accounts are
  // given to the host before any button or conversation uses them.
  FHost = std::make_unique<PluginHost>(FPaths, LoadLanguage(FPaths.LanguageFile(), problems));
  FHost->SetAccounts(&FAccounts);
  FHost->SetButtonListener([this](const TAddBtnInfo& button, bool conference) { AddButton(button, conference); });
  FJabber = std::make_unique<JabberSession>(FPaths, *FHost, this,
                                            [this](const Conversation& conversation) { return OpenConversation(conversation); });
  connect(FJabber.get(), &JabberSession::Changed, this, &MainWindow::RefreshTree);
  connect(FJabber.get(), &JabberSession::Report, this, [this](const QString& message) { statusBar()->showMessage(message); });
  FTree->setObjectName("contactTree");
  FTree->header()->hide();
  connect(FTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { OpenSelected(item); });
  setCentralWidget(FTree);
  CreateMenus();
  Retranslate();
  resize(420, 520);
  ReportProblems(problems);
}

MainWindow::~MainWindow() {
  if (!FQuitting) ShutDown();
  // The plug-in's objects that were left for deletion, and the host's copies of its icons, go
  // before its code is unmapped.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  FButtons.clear();
  FHost->Unload();
}

void MainWindow::CreateMenus() {
  // Every action starts without text. Retranslate, called after CreateMenus, gives each its label
  // in the current language.
  FAddAccount = NewAction(this, "actionAddAccount");
  FAddJabberAccount = NewAction(this, "actionAddJabberAccount");
  FConnectAccount = NewAction(this, "actionConnectAccount");
  FDisconnectAccount = NewAction(this, "actionDisconnectAccount");
  FEditAccount = NewAction(this, "actionEditAccount");
  FRemoveAccount = NewAction(this, "actionRemoveAccount");
  FAddContact = NewAction(this, "actionAddContact");
  FRemoveContact = NewAction(this, "actionRemoveContact");
  FJoinConference = NewAction(this, "actionJoinConference");
  FOpenConversation = NewAction(this, "actionOpenConversation");
  FDeclineRequest = NewAction(this, "actionDeclineRequest");
  FBlockSender = NewAction(this, "actionBlockSender");
  FQuit = NewAction(this, "actionQuit");
  FQuit->setShortcut(QKeySequence::Quit);
  FPluginOptions = NewAction(this, "actionPluginOptions");
  FEnglish = NewAction(this, "actionLanguageEnglish");
  FRussian = NewAction(this, "actionLanguageRussian");
  FHidePluginWindows = NewAction(this, "actionHidePluginWindows");
  FRestorePluginWindows = NewAction(this, "actionRestorePluginWindows");
  // The two language names are fixed in their own language and are never retranslated.
  FEnglish->setText("English");
  FRussian->setText("Русский");

  connect(FAddAccount, &QAction::triggered, this, &MainWindow::AddAccountClicked);
  connect(FAddJabberAccount, &QAction::triggered, this, &MainWindow::AddJabberAccountClicked);
  // Connect and Disconnect act only when a Jabber account or one of its contacts is selected.
  connect(FConnectAccount, &QAction::triggered, this, [this] {
    if (SelectedJabberAccount() >= 0) FJabber->Client(SelectedJabberAccount()).Connect();
  });
  connect(FDisconnectAccount, &QAction::triggered, this, [this] {
    if (SelectedJabberAccount() >= 0) FJabber->Client(SelectedJabberAccount()).Disconnect();
  });
  connect(FEditAccount, &QAction::triggered, this, &MainWindow::EditAccountClicked);
  connect(FRemoveAccount, &QAction::triggered, this, &MainWindow::RemoveAccountClicked);
  connect(FAddContact, &QAction::triggered, this, &MainWindow::AddContactClicked);
  connect(FRemoveContact, &QAction::triggered, this, &MainWindow::RemoveContactClicked);
  connect(FJoinConference, &QAction::triggered, this, &MainWindow::JoinConferenceClicked);
  connect(FOpenConversation, &QAction::triggered, this, [this] { OpenSelected(FTree->currentItem()); });
  connect(FDeclineRequest, &QAction::triggered, this, [this] { AnswerSelectedRequest(RequestAnswer::Decline); });
  connect(FBlockSender, &QAction::triggered, this, [this] { AnswerSelectedRequest(RequestAnswer::Block); });
  connect(FQuit, &QAction::triggered, this, &MainWindow::Quit);
  connect(FPluginOptions, &QAction::triggered, this, [this] { FHost->ShowOptions(); });
  connect(FHidePluginWindows, &QAction::triggered, this, [this] { FHost->HidePluginWindows(true); });
  connect(FRestorePluginWindows, &QAction::triggered, this, [this] { FHost->HidePluginWindows(false); });
  connect(FEnglish, &QAction::triggered, this, [this] { SetLanguage(HostLanguage::English); });
  connect(FRussian, &QAction::triggered, this, [this] { SetLanguage(HostLanguage::Russian); });

  // A QActionGroup is exclusive by default, so checking one language unchecks the other.
  auto* languages = new QActionGroup(this);
  for (QAction* language : {FEnglish, FRussian}) {
    language->setCheckable(true);
    languages->addAction(language);
  }

  // Menus and the toolbar are created with empty titles, which Retranslate fills.
  FMessengerMenu = menuBar()->addMenu(QString());
  FMessengerMenu->setObjectName("menuMessenger");
  FMessengerMenu->addActions({FOpenConversation, FJoinConference});
  FMessengerMenu->addSeparator();
  FMessengerMenu->addActions({FAddAccount, FEditAccount, FRemoveAccount, FAddContact, FRemoveContact});
  FMessengerMenu->addSeparator();
  FMessengerMenu->addActions({FAddJabberAccount, FConnectAccount, FDisconnectAccount, FDeclineRequest, FBlockSender});
  FMessengerMenu->addSeparator();
  FMessengerMenu->addAction(FQuit);
  FPluginsMenu = menuBar()->addMenu(QString());
  FPluginsMenu->setObjectName("menuPlugins");
  FPluginsMenu->addAction(FPluginOptions);
  FViewMenu = menuBar()->addMenu(QString());
  FViewMenu->setObjectName("menuView");
  FLanguageMenu = FViewMenu->addMenu(QString());
  FLanguageMenu->setObjectName("menuLanguage");
  FLanguageMenu->addActions({FEnglish, FRussian});
  FViewMenu->addSeparator();
  FViewMenu->addActions({FHidePluginWindows, FRestorePluginWindows});

  auto* tools = addToolBar(QString());
  tools->setObjectName("mainToolBar");
  tools->setMovable(false);
  tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tools->addActions({FOpenConversation, FAddContact, FJoinConference});
}

void MainWindow::Retranslate() {
  // Every label is rebuilt from the host's language. Open conversation windows follow it, and the
  // tree is rebuilt because its labels contain translated connection states.
  const HostLanguage language = FHost->Language();
  const auto text = [language](HostTextId id) { return WindowText(language, id); };
  setWindowTitle(text(HostTextId::MainTitle));
  FMessengerMenu->setTitle(text(HostTextId::MenuMessenger));
  FPluginsMenu->setTitle(text(HostTextId::MenuPlugins));
  FViewMenu->setTitle(text(HostTextId::MenuView));
  FLanguageMenu->setTitle(text(HostTextId::MenuLanguage));
  FAddAccount->setText(text(HostTextId::AddAccount));
  FAddJabberAccount->setText(text(HostTextId::AddJabberAccount));
  FConnectAccount->setText(text(HostTextId::ConnectAccount));
  FDisconnectAccount->setText(text(HostTextId::DisconnectAccount));
  FEditAccount->setText(text(HostTextId::EditAccount));
  FRemoveAccount->setText(text(HostTextId::RemoveAccount));
  FAddContact->setText(text(HostTextId::AddContact));
  FRemoveContact->setText(text(HostTextId::RemoveContact));
  FJoinConference->setText(text(HostTextId::JoinConference));
  FOpenConversation->setText(text(HostTextId::OpenConversation));
  FDeclineRequest->setText(text(HostTextId::DeclineRequest));
  FBlockSender->setText(text(HostTextId::BlockSender));
  FQuit->setText(text(HostTextId::Quit));
  FPluginOptions->setText(text(HostTextId::PluginOptions));
  FHidePluginWindows->setText(text(HostTextId::HidePluginWindows));
  FRestorePluginWindows->setText(text(HostTextId::RestorePluginWindows));
  (language == HostLanguage::Russian ? FRussian : FEnglish)->setChecked(true);
  ShowPluginState();
  for (const auto& window : FConversations) {
    if (window) window->Retranslate(language);
  }
  RefreshTree();
}

void MainWindow::Start() {
  // A plug-in that fails to load does not stop the window. The status bar shows why, and the
  // session is reopened either way.
  try {
    ReportProblems(FHost->Start());
    FHost->OfferButtons();
    // The text id and its argument are kept, not the finished text, so ShowPluginState can show it
    // again in another language.
    FPluginState = {HostTextId::PluginLoaded, QString::fromStdString(FPaths.PluginFolder())};
  } catch (const std::exception& error) {
    FPluginState = {HostTextId::PluginNotLoaded, QString::fromStdString(error.what())};
    qWarning("%s", error.what());
  }
  ShowPluginState();
  ReopenSession();
}

void MainWindow::ReopenSession() {
  std::vector<std::string> problems;
  const auto& accounts = FAccounts.Accounts();
  for (const SessionEntry& entry : LoadSession(FPaths.SessionFile(), problems)) {
    // A conference entry is reopened by its room name alone.
    if (entry.conference) {
      OpenConference(entry.room);
      continue;
    }
    // A contact that was removed since is no longer there to talk to.
    for (size_t a = 0; a < accounts.size(); ++a) {
      if (accounts[a].protocol != entry.protocol || accounts[a].id != entry.accountId) continue;
      for (size_t c = 0; c < accounts[a].contacts.size(); ++c) {
        if (accounts[a].contacts[c].id == entry.contactId) OpenChat(a, c);
      }
    }
  }
  ReportProblems(problems);
}

// Windows already closed are skipped. A chat is written only when its account token matches one of
// the plain accounts, which gives back that account's protocol and id.
void MainWindow::RememberSession() {
  std::vector<SessionEntry> entries;
  for (const auto& window : FConversations) {
    if (!window) continue;
    const Conversation& open = window->Subject();
    if (open.conference) {
      entries.push_back(SessionEntry{true, {}, {}, {}, open.room});
      continue;
    }
    for (const Account& account : FAccounts.Accounts()) {
      if (account.token == open.accountToken) entries.push_back(SessionEntry{false, account.protocol, account.id, open.contactId, {}});
    }
  }
  // Failing to save the session only logs a warning, so quitting goes on.
  try {
    SaveSession(FPaths.SessionFile(), entries);
  } catch (const std::exception& error) {
    qWarning("%s", error.what());
  }
}

void MainWindow::ShowPluginState() {
  // Nothing is shown until Start has set the plug-in's state.
  if (FPluginState) statusBar()->showMessage(WindowText(FHost->Language(), FPluginState->first).arg(FPluginState->second));
}

void MainWindow::ReportProblems(const std::vector<std::string>& problems) {
  // Every problem goes to the log, and only the first one goes to the status bar.
  for (const auto& problem : problems) qWarning("%s", problem.c_str());
  if (!problems.empty()) statusBar()->showMessage(QString::fromStdString(problems.front()));
}

void MainWindow::AddButton(const TAddBtnInfo& button, bool conference) {
  // The icon belongs to the plug-in: the host keeps its own copy.
  const QIcon icon = button.Icon != 0 ? *reinterpret_cast<const QIcon*>(button.Icon) : QIcon();
  const QString hint = button.Hint != nullptr ? QString::fromUtf16(button.Hint) : QString();
  // The button is both added to the open windows of its kind and kept in FButtons, so windows
  // opened later get it in OpenConversation.
  FButtons.append(PluginButton{icon, hint, conference});
  for (const auto& window : FConversations) {
    if (window && window->Subject().conference == conference) window->AddPluginButton(icon, hint);
  }
}

void MainWindow::RefreshTree() {
  // The tree is rebuilt from scratch on every change, because its items hold positions in the
  // account and room lists. Any removal shifts those positions. Plain accounts come first, then
  // Jabber accounts, then the rooms header, which is shown even with no rooms.
  FTree->clear();
  const auto& accounts = FAccounts.Accounts();
  for (int a = 0; a < static_cast<int>(accounts.size()); ++a) {
    const Account& account = accounts[a];
    // For example, protocol p, name Ann and id 42 give "p · Ann (42)".
    auto* accountItem = NewItem(QString("%1 · %2 (%3)").arg(ToQString(account.protocol), ToQString(account.name),
                                                            ToQString(account.id)),
                                ItemKind::Account, a, -1);
    for (int c = 0; c < static_cast<int>(account.contacts.size()); ++c) {
      const Contact& contact = account.contacts[c];
      accountItem->addChild(NewItem(QString("%1 (%2)").arg(ToQString(contact.name), ToQString(contact.id)),
                                    ItemKind::Contact, a, c));
    }
    FTree->addTopLevelItem(accountItem);
  }
  for (int a = 0; a < static_cast<int>(FJabber->Count()); ++a) {
    const xmpp::XmppClient& client = FJabber->Client(a);
    const QString state = WindowText(FHost->Language(), StateText(client.State()));
    // Here AccountRole holds the index of the client in the Jabber session, not a position in
    // FAccounts.
    auto* accountItem = NewItem(QString("Jabber · %1 — %2").arg(QString::fromStdString(client.Account().jid), state),
                                ItemKind::JabberAccount, a, -1);
    AddJabberContactItems(accountItem, a);
    AddJabberRequestItems(accountItem, a);
    FTree->addTopLevelItem(accountItem);
  }
  auto* rooms = NewItem(WindowText(FHost->Language(), HostTextId::Conferences), ItemKind::RoomsHeader, -1, -1);
  for (int r = 0; r < static_cast<int>(FAccounts.Rooms().size()); ++r) {
    rooms->addChild(NewItem("# " + ToQString(FAccounts.Rooms()[r]), ItemKind::Room, -1, r));
  }
  FTree->addTopLevelItem(rooms);
  FTree->expandAll();
}

void MainWindow::AddJabberContactItems(QTreeWidgetItem* accountItem, int account) {
  for (const auto& [jid, contact] : FJabber->Client(account).Roster()) {
    const QString presence = contact.presence.isEmpty() ? WindowText(FHost->Language(), HostTextId::StateOffline) : contact.presence;
    const QString name = contact.name.isEmpty() ? jid.section('@', 0, 0) : contact.name;
    auto* item = NewItem(QString("%1 (%2) — %3").arg(name, jid, presence), ItemKind::JabberContact, account, -1);
    // Jabber items are found again by JID rather than by position, so the child index is left at
    // -1.
    item->setData(0, JidRole, jid);
    accountItem->addChild(item);
  }
}

// Strangers' messages and subscription requests: one line each under a count, none in a window.
void MainWindow::AddJabberRequestItems(QTreeWidgetItem* accountItem, int account) {
  const HostLanguage language = FHost->Language();
  QTreeWidgetItem* header = nullptr;
  int count = 0;
  for (const JabberRequest& request : FJabber->Requests()) {
    if (request.account != static_cast<size_t>(account)) continue;
    // The header is created only for the first request of this account, so an account with none
    // gets no header.
    if (header == nullptr) header = NewItem(QString(), ItemKind::JabberRequests, account, -1);
    QString text = request.jid;
    // A subscription request wraps the JID in one text. Messages wrap that result again with their
    // count and the first 60 characters of the first message.
    if (request.subscription) text = WindowText(language, HostTextId::SubscriptionRequestItem).arg(text);
    if (!request.messages.empty()) {
      text = WindowText(language, HostTextId::StrangerMessagesItem)
                 .arg(text, QString::number(request.messages.size()), request.messages.front().text.left(60));
    }
    auto* item = NewItem(text, ItemKind::JabberRequest, account, -1);
    item->setData(0, JidRole, request.jid);
    header->addChild(item);
    ++count;
  }
  if (header == nullptr) return;
  // The count is known only after the loop, so the header's text is set last.
  header->setText(0, WindowText(language, HostTextId::RequestsHeader).arg(count));
  accountItem->addChild(header);
}

void MainWindow::AnswerSelectedRequest(RequestAnswer answer) {
  const auto* item = FTree->currentItem();
  if (item == nullptr) return;
  const ItemKind kind = KindOf(item);
  const auto account = static_cast<size_t>(item->data(0, AccountRole).toInt());
  const QString jid = item->data(0, JidRole).toString();
  // A request item takes any answer. A roster contact takes only Block, so Decline on a contact
  // does nothing.
  if (kind == ItemKind::JabberRequest) FJabber->AnswerRequest(account, jid, answer);
  if (kind == ItemKind::JabberContact && answer == RequestAnswer::Block) FJabber->Block(account, jid);
}

void MainWindow::SaveAccounts() {
  // The tree is refreshed even when the save fails, since the change is already in memory.
  try {
    FAccounts.Save(FPaths.AccountsFile());
  } catch (const std::exception& error) {
    statusBar()->showMessage(WindowText(FHost->Language(), HostTextId::SaveFailed).arg(QString::fromStdString(error.what())));
  }
  RefreshTree();
}

ConversationWindow* MainWindow::OpenChat(size_t account, size_t contact) {
  // at() throws on an index that is out of range.
  const Account& owner = FAccounts.Accounts().at(account);
  const Contact& partner = owner.contacts.at(contact);
  Conversation conversation;
  conversation.protocol = owner.protocol;
  conversation.contactId = partner.id;
  conversation.contactName = partner.name;
  conversation.accountToken = owner.token;
  return OpenConversation(conversation);
}

ConversationWindow* MainWindow::OpenConference(const std::u16string& room) {
  Conversation conversation;
  conversation.conference = true;
  conversation.room = room;
  return OpenConversation(conversation);
}

ConversationWindow* MainWindow::OpenConversation(const Conversation& conversation) {
  // An open window matches on the conference flag, room, contact id and account token. It is
  // raised and reused instead of opening a second one.
  for (const auto& window : FConversations) {
    if (!window) continue;
    const Conversation& open = window->Subject();
    if (open.conference == conversation.conference && open.room == conversation.room &&
        open.contactId == conversation.contactId && open.accountToken == conversation.accountToken) {
      window->showNormal();
      window->activateWindow();
      return window;
    }
  }
  // Entries whose window has been destroyed are cleared before the new window is added.
  FConversations.removeAll(nullptr);
  auto* window = new ConversationWindow(*FHost, conversation, FHost->Language());
  for (const auto& button : FButtons) {
    if (button.conference == conversation.conference) window->AddPluginButton(button.icon, button.hint);
  }
  FConversations.append(window);
  window->show();
  return window;
}

void MainWindow::OpenSelected(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  const int account = item->data(0, AccountRole).toInt();
  const int child = item->data(0, ChildRole).toInt();
  if (KindOf(item) == ItemKind::Contact) OpenChat(account, child);
  if (KindOf(item) == ItemKind::Room) OpenConference(FAccounts.Rooms().at(child));
  if (KindOf(item) == ItemKind::JabberContact) FJabber->OpenChat(account, item->data(0, JidRole).toString());
  // Opening a request answers it with Open. Account and header items do nothing.
  if (KindOf(item) == ItemKind::JabberRequest) {
    FJabber->AnswerRequest(static_cast<size_t>(account), item->data(0, JidRole).toString(), RequestAnswer::Open);
  }
}

int MainWindow::SelectedJabberAccount() const {
  const auto* item = FTree->currentItem();
  if (item == nullptr) return -1;
  const ItemKind kind = KindOf(item);
  // A Jabber contact carries its account's index too, so account actions also work while a contact
  // is selected.
  return kind == ItemKind::JabberAccount || kind == ItemKind::JabberContact ? item->data(0, AccountRole).toInt() : -1;
}

QString MainWindow::SelectedJabberContact() const {
  const auto* item = FTree->currentItem();
  return item != nullptr && KindOf(item) == ItemKind::JabberContact ? item->data(0, JidRole).toString() : QString();
}

void MainWindow::AddJabberAccountClicked() {
  JabberAccountDialog dialog(FHost->Language(), FJabber->PasswordNote(FHost->Language()), this);
  if (dialog.exec() != QDialog::Accepted) return;
  // When Add fails it has already shown the reason, and nothing is connected.
  if (FJabber->Add(dialog.Account(), dialog.Password())) FJabber->Client(FJabber->Count() - 1).Connect();
}

int MainWindow::SelectedAccount() const {
  const auto* item = FTree->currentItem();
  if (item == nullptr) return -1;
  // A contact item carries its account's index, so account actions also apply to the owner of a
  // selected contact.
  return KindOf(item) == ItemKind::Account || KindOf(item) == ItemKind::Contact ? item->data(0, AccountRole).toInt() : -1;
}

int MainWindow::SelectedContact() const {
  const auto* item = FTree->currentItem();
  return item != nullptr && KindOf(item) == ItemKind::Contact ? item->data(0, ChildRole).toInt() : -1;
}

int MainWindow::SelectedRoom() const {
  const auto* item = FTree->currentItem();
  return item != nullptr && KindOf(item) == ItemKind::Room ? item->data(0, ChildRole).toInt() : -1;
}

void MainWindow::AddAccountClicked() {
  IdentityDialog dialog(IdentityDialog::Kind::Account, FHost->Language(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  FAccounts.Add(Account{FromQString(dialog.Protocol()), FromQString(dialog.Id()), FromQString(dialog.Name()), {}, 0});
  SaveAccounts();
}

void MainWindow::EditAccountClicked() {
  const int index = SelectedAccount();
  if (index < 0) return;
  // The account is changed in place only after the dialog is accepted. Cancelling leaves it as it
  // was.
  Account& account = FAccounts.Accounts()[index];
  IdentityDialog dialog(IdentityDialog::Kind::Account, FHost->Language(), this);
  dialog.setWindowTitle(DialogTitle(FHost->Language(), HostTextId::EditAccount));
  dialog.SetValues(ToQString(account.protocol), ToQString(account.id), ToQString(account.name));
  if (dialog.exec() != QDialog::Accepted) return;
  account.protocol = FromQString(dialog.Protocol());
  account.id = FromQString(dialog.Id());
  account.name = FromQString(dialog.Name());
  SaveAccounts();
}

void MainWindow::RemoveAccountClicked() {
  // A Jabber account is removed only when the account item itself is selected, not one of its
  // contacts.
  if (SelectedJabberAccount() >= 0 && SelectedJabberContact().isEmpty()) {
    FJabber->Remove(SelectedJabberAccount());
    return;
  }
  const int index = SelectedAccount();
  // A plain account is removed only from its own item. SaveAccounts rebuilds the tree, since the
  // indices after it shift.
  if (index < 0 || SelectedContact() >= 0) return;
  FAccounts.Accounts().erase(FAccounts.Accounts().begin() + index);
  SaveAccounts();
}

void MainWindow::AddContactClicked() {
  const int index = SelectedAccount();
  const int jabber = SelectedJabberAccount();
  // When a Jabber item is selected, index is -1 and the Jabber branch below is taken.
  if (index < 0 && jabber < 0) return;
  IdentityDialog dialog(IdentityDialog::Kind::Contact, FHost->Language(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (jabber >= 0) {
    // The server keeps a Jabber account's contacts: the roster shows it once the server has it.
    FJabber->Client(jabber).AddContact(dialog.Id(), dialog.Name());
    return;
  }
  FAccounts.Accounts()[index].contacts.push_back(Contact{FromQString(dialog.Id()), FromQString(dialog.Name())});
  SaveAccounts();
}

void MainWindow::RemoveContactClicked() {
  if (!SelectedJabberContact().isEmpty()) {
    FJabber->Client(SelectedJabberAccount()).RemoveContact(SelectedJabberContact());
    return;
  }
  const int account = SelectedAccount();
  const int contact = SelectedContact();
  // A selected contact means SelectedAccount also returned its owner, so the index into the
  // accounts is valid.
  if (contact < 0) return;
  auto& contacts = FAccounts.Accounts()[account].contacts;
  contacts.erase(contacts.begin() + contact);
  SaveAccounts();
}

void MainWindow::JoinConferenceClicked() {
  const int jabber = SelectedJabberAccount();
  if (jabber >= 0) {
    const HostLanguage language = FHost->Language();
    const QString room = QInputDialog::getText(this, DialogTitle(language, HostTextId::JoinConference),
                                               WindowText(language, HostTextId::JabberRoom)).trimmed();
    // An entry that does not look like a JID, including a cancelled dialog's empty text, ends the
    // join without a message.
    if (!xmpp::LooksLikeJid(room.toStdString())) return;
    // The nickname suggested is the node of the account's own JID. An empty nickname, or a
    // cancelled dialog, aborts the join.
    const QString nick = QInputDialog::getText(this, DialogTitle(language, HostTextId::JoinConference),
                                               WindowText(language, HostTextId::Nickname), QLineEdit::Normal,
                                               QString::fromStdString(xmpp::NodeOf(FJabber->Client(jabber).Account().jid)))
                             .trimmed();
    if (!nick.isEmpty()) FJabber->JoinRoom(jabber, room, nick);
    return;
  }
  const QString room = QInputDialog::getText(this, DialogTitle(FHost->Language(), HostTextId::JoinConference),
                                             WindowText(FHost->Language(), HostTextId::Room))
                           .trimmed();
  if (room.isEmpty()) return;
  const std::u16string name = FromQString(room);
  auto& rooms = FAccounts.Rooms();
  // A room is added and saved only once. It is opened whether or not it is new.
  if (std::find(rooms.begin(), rooms.end(), name) == rooms.end()) {
    rooms.push_back(name);
    SaveAccounts();
  }
  OpenConference(name);
}

void MainWindow::SetLanguage(HostLanguage language) {
  FHost->SetLanguage(language);
  FJabber->SetLanguage(language);
  // The save failure is reported in the new language, and the change still applies for this run.
  try {
    SaveLanguage(FPaths.LanguageFile(), language);
  } catch (const std::exception& error) {
    statusBar()->showMessage(WindowText(language, HostTextId::SaveFailed).arg(QString::fromStdString(error.what())));
  }
  Retranslate();
}

void MainWindow::Quit() {
  // The flag makes a second Quit do nothing. It also lets the closeEvent raised by close() skip a
  // second ShutDown.
  if (FQuitting) return;
  ShutDown();
  close();
  emit Finished();
}

void MainWindow::ShutDown() {
  // The flag is set first, so closeEvent and the destructor do not shut down twice.
  FQuitting = true;
  // The session is remembered while the conversation windows are still open.
  RememberSession();
  for (const auto& window : FConversations) {
    if (window) window->close();
  }
  // The accounts go offline and their history is written before the plug-in quits.
  FJabber.reset();
  // A failure of the plug-in's shutdown is only logged, so quitting goes on.
  try {
    FHost->Shutdown();
  } catch (const std::exception& error) {
    qWarning("%s", error.what());
  }
}

// Closing the main window quits the messenger, as the Quit item does.
void MainWindow::closeEvent(QCloseEvent* event) {
  // The close is always accepted. Only the first close shuts down and emits Finished, which quits
  // through the queued connection set up in main.
  event->accept();
  if (FQuitting) return;
  ShutDown();
  emit Finished();
}

}  // namespace lexovar::host
