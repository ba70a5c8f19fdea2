// The window side of the Jabber accounts.
#include "host/jabber_session.h"

#include <QMessageBox>

#include "host/window_texts.h"
#include "host/xmpp/jabber_conversation.h"

namespace lexovar::host {

namespace {

// Base of the conversation tokens of Jabber accounts, 2^30; account 2 gets 1073741826, and the
// contact-name finder subtracts the base to get the index back.
constexpr intptr_t kJabberTokens = intptr_t{1} << 30;
// History is written at most once per second after the first unsaved line; the destructor writes
// whatever is still waiting.
constexpr int kHistoryDelayMilliseconds = 1000;
// A refused message is quoted in its notice by at most its first 60 characters.
constexpr qsizetype kQuotedCharacters = 60;  // of a message named in a notice
// What is kept of strangers, so that a flood of them costs little: the rest is dropped.
constexpr size_t kMostRequests = 100;
// Up to 20 messages are kept per stranger; later ones from the same sender are dropped until the
// request is answered.
constexpr size_t kMessagesKeptPerStranger = 20;
// A stranger's message longer than 4000 characters is cut to 4000 plus an ellipsis.
constexpr qsizetype kCharactersKeptPerMessage = 4000;

// Per-account blocked lists live in the profile's host folder, next to the accounts file.
std::string BlockedFile(const ProfilePaths& paths) { return paths.HostFolder() + "jabber-blocked"; }

std::string JabberAccountsFile(const ProfilePaths& paths) { return paths.HostFolder() + "jabber"; }
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }
// Goes through UTF-8 and NormalizedBareJid, so that window keys and history names compare equal
// however a JID was typed or received.
QString Normalized(const QString& jid) { return QString::fromStdString(xmpp::NormalizedBareJid(Utf8(jid))); }

}  // namespace

// Disconnected and any state not listed here read as offline.
HostTextId StateText(xmpp::ConnectionState state) {
  switch (state) {
    case xmpp::ConnectionState::Connecting: return HostTextId::StateConnecting;
    case xmpp::ConnectionState::Online: return HostTextId::StateOnline;
    case xmpp::ConnectionState::WaitingToReconnect: return HostTextId::StateReconnecting;
    default: return HostTextId::StateOffline;
  }
}

// Adds the account's index to the base: account 0 gives 1073741824.
intptr_t JabberAccountToken(size_t account) { return kJabberTokens + static_cast<intptr_t>(account); }

// Loads the blocked lists first, then creates a client for each saved account with its stored
// password, or an empty one when none is stored. Problems from either file go to the log only.
JabberSession::JabberSession(const ProfilePaths& paths, PluginHost& host, QWidget* dialogParent, WindowOpener opener)
    // Owned by the window, and owning its clients, in Qt's tree too: the window's tests find them.
    : QObject(dialogParent),
      FPaths(paths),
      FHost(host),
      FDialogParent(dialogParent),
      FOpener(std::move(opener)),
      FLanguage(host.Language()),
      FPasswords(paths.HostFolder()),
      FHistory(paths.HostFolder()) {
  std::vector<std::string> problems;
  const xmpp::BlockedJids blocked = xmpp::LoadBlockedJids(BlockedFile(paths), problems);
  for (const auto& account : xmpp::LoadJabberAccounts(JabberAccountsFile(paths), problems)) {
    xmpp::XmppClient& client = AddClient(account, FPasswords.Find(account.jid).value_or(std::string()));
    // Blocked lists are keyed by the account's JID, as SaveBlocked writes them; an account with no
    // entry keeps an empty list.
    const auto found = blocked.find(client.Account().jid);
    if (found == blocked.end()) continue;
    std::set<QString> jids;
    for (const auto& jid : found->second) jids.insert(QString::fromStdString(jid));
    client.SetBlocked(std::move(jids));
  }
  for (const auto& problem : problems) qWarning("%s", problem.c_str());
  // The plug-in's button in a Jabber chat asks for the contact by the conversation's token.
  FHost.SetContactNameFinder([this](intptr_t token, std::u16string_view id) -> std::optional<std::u16string> {
    // A token below the base, or one whose account index is gone after a Remove, gives nullopt, so
    // the plug-in gets no name.
    const auto account = static_cast<size_t>(token - kJabberTokens);
    if (token < kJabberTokens || account >= FClients.size()) return std::nullopt;
    return ConversationOf(account, ToQString(id), false).contactName;
  });
  // Single-shot and started only when idle, so every line recorded within the second after the
  // first shares one save.
  FHistoryTimer.setSingleShot(true);
  connect(&FHistoryTimer, &QTimer::timeout, this, &JabberSession::SaveHistory);
}

// The finder is cleared first so the plug-in cannot call into a session being torn down; the final
// SaveHistory writes lines whose timer had not fired yet.
JabberSession::~JabberSession() {
  FHost.SetContactNameFinder(nullptr);
  for (auto& client : FClients) client->Disconnect();
  SaveHistory();
}

QString JabberSession::PasswordNote(HostLanguage language) const {
  if (FPasswords.UsesSecretService()) return WindowText(language, HostTextId::PasswordInSecretService);
  // The file note names the password file's full path in the profile's host folder.
  return WindowText(language, HostTextId::PasswordInFile).arg(QString::fromStdString(FPaths.HostFolder() + "jabber-passwords"));
}

// The lambdas capture the client's address, not its index, because Remove shifts indexes. IndexOf
// resolves the current index when a signal arrives and returns size() for a client that is gone,
// which each handler's bounds check drops.
xmpp::XmppClient& JabberSession::AddClient(const xmpp::JabberAccount& account, const std::string& password) {
  auto& client = *FClients.emplace_back(std::make_unique<xmpp::XmppClient>(account, password, this));
  const xmpp::XmppClient* key = &client;
  connect(&client, &xmpp::XmppClient::StateChanged, this, [this, key](xmpp::ConnectionState state) {
    emit Report(WindowText(FLanguage, HostTextId::JabberReport)
                    .arg(QString::fromStdString(key->Account().jid) + " — " + WindowText(FLanguage, StateText(state))));
    emit Changed();
  });
  // Roster changes only ask the window to redraw.
  connect(&client, &xmpp::XmppClient::RosterChanged, this, &JabberSession::Changed);
  // Shown once libstrophe's call has returned: the network never waits for a window's layout.
  connect(&client, &xmpp::XmppClient::MessageReceived, this,
          [this, key](const xmpp::IncomingMessage& message) { OnReceived(IndexOf(key), message); }, Qt::QueuedConnection);
  // Taken is connected directly, so the plug-in hears of a sent message during the client's own
  // call.
  connect(&client, &xmpp::XmppClient::Taken, this,
          [this, key](const xmpp::OutgoingMessage& message) { OnTaken(IndexOf(key), message); });
  connect(&client, &xmpp::XmppClient::Refused, this,
          [this, key](const xmpp::OutgoingMessage& message, const QString& reason) {
            Notify(IndexOf(key), message.to, message.conference,
                   WindowText(FLanguage, HostTextId::MessageRefused).arg(message.text.left(kQuotedCharacters), reason));
          });
  connect(&client, &xmpp::XmppClient::RoomRefused, this, [this, key](const QString& room, const QString& reason) {
    Notify(IndexOf(key), room, true, WindowText(FLanguage, HostTextId::RoomRefused).arg(room, reason));
  });
  // Only a refused login and a lost connection are reported here; other failures produce no report
  // from this handler.
  connect(&client, &xmpp::XmppClient::Failed, this, [this, key](xmpp::Failure failure, const QString&) {
    const QString jid = QString::fromStdString(key->Account().jid);
    // A refused certificate is asked about instead.
    if (failure == xmpp::Failure::LoginRefused) emit Report(WindowText(FLanguage, HostTextId::LoginRefused).arg(jid));
    if (failure == xmpp::Failure::NoConnection) {
      emit Report(WindowText(FLanguage, HostTextId::NoConnection).arg(jid, key->LastError()));
    }
  });
  // The questions wait for the user: they are asked once libstrophe's call has returned.
  connect(&client, &xmpp::XmppClient::CertificateRefused, this,
          [this, key](const xmpp::CertificateInfo& certificate) { AskAboutCertificate(IndexOf(key), certificate); },
          Qt::QueuedConnection);
  connect(&client, &xmpp::XmppClient::SubscriptionRequested, this,
          [this, key](const QString& jid) { OnSubscriptionRequest(IndexOf(key), jid); }, Qt::QueuedConnection);
  return client;
}

// Linear search by address; size() means the client is no longer held.
size_t JabberSession::IndexOf(const xmpp::XmppClient* client) const {
  for (size_t i = 0; i < FClients.size(); ++i) {
    if (FClients[i].get() == client) return i;
  }
  return FClients.size();
}

// Writes every client's account in index order; a failure is reported in the status bar rather
// than thrown.
void JabberSession::SaveAccounts() {
  std::vector<xmpp::JabberAccount> accounts;
  for (const auto& client : FClients) accounts.push_back(client->Account());
  try {
    xmpp::SaveJabberAccounts(JabberAccountsFile(FPaths), accounts);
  } catch (const std::exception& error) {
    emit Report(WindowText(FLanguage, HostTextId::SaveFailed).arg(QString::fromStdString(error.what())));
  }
}

// The password is stored before anything else, so a store failure leaves the accounts as they
// were. A client with the same normalized JID is removed, closing its windows, and the new one is
// appended, so its index may differ from the old one's.
bool JabberSession::Add(xmpp::JabberAccount account, const QString& password) {
  account.jid = xmpp::NormalizedBareJid(account.jid);
  try {
    FPasswords.Store(account.jid, Utf8(password));
  } catch (const std::exception& error) {
    emit Report(WindowText(FLanguage, HostTextId::SaveFailed).arg(QString::fromStdString(error.what())));
    return false;
  }
  for (size_t i = 0; i < FClients.size(); ++i) {
    if (FClients[i]->Account().jid == account.jid) Remove(i);
  }
  AddClient(account, Utf8(password));
  SaveAccounts();
  emit Changed();
  return true;
}

// Closes and drops the account's windows, and dead entries along with them, then shifts higher
// indexes down by one so each entry still names the same client. With accounts 0, 1 and 2,
// removing 1 turns 2's windows and requests into 1's. The client is disconnected before it is
// destroyed.
void JabberSession::Remove(size_t account) {
  if (account >= FClients.size()) return;
  for (auto& window : FWindows) {
    if (window.account == account && window.window) window.window->close();
  }
  std::erase_if(FWindows, [account](const Window& window) { return window.account == account || !window.window; });
  for (auto& window : FWindows) {
    if (window.account > account) --window.account;
  }
  std::erase_if(FRequests, [account](const JabberRequest& request) { return request.account == account; });
  for (auto& request : FRequests) {
    if (request.account > account) --request.account;
  }
  FClients[account]->Disconnect();
  FClients.erase(FClients.begin() + static_cast<ptrdiff_t>(account));
  SaveAccounts();
  emit Changed();
}

// A chat takes the contact's name from the account's roster; a conference has none. at() throws
// for an index that is out of range.
Conversation JabberSession::ConversationOf(size_t account, const QString& peer, bool conference) const {
  Conversation conversation =
      xmpp::JabberConversation(peer, conference, conference ? QString() : FClients.at(account)->RosterName(peer));
  conversation.accountToken = JabberAccountToken(account);
  return conversation;
}

// The peer is normalized the same way Open stored it, and chat and conference windows of one JID
// are told apart.
ConversationWindow* JabberSession::FindOpen(size_t account, const QString& peer, bool conference) const {
  const QString key = Normalized(peer);
  for (const auto& open : FWindows) {
    if (open.window && open.account == account && open.peer == key && open.conference == conference) return open.window;
  }
  return nullptr;
}

// A line of the client's own in the conversation's window, or in the status bar without one.
void JabberSession::Notify(size_t account, const QString& peer, bool conference, const QString& text) {
  // The notice goes into an open window of the conversation and always into the status bar; an
  // unknown account is ignored.
  if (account >= FClients.size()) return;
  if (ConversationWindow* window = FindOpen(account, peer, conference)) {
    window->AppendLine(QDateTime::currentDateTime(), WindowText(FLanguage, HostTextId::JabberNotice), text);
  }
  emit Report(text);
}

// An open window is raised and reused. Otherwise the opener makes one, and a null result means no
// window is tracked. Dead entries are purged before the new one is added.
ConversationWindow* JabberSession::Open(size_t account, const QString& jid, bool conference) {
  const QString peer = Normalized(jid);
  if (ConversationWindow* open = FindOpen(account, peer, conference)) {
    open->showNormal();
    return open;
  }
  ConversationWindow* window = FOpener(ConversationOf(account, peer, conference));
  if (window == nullptr) return nullptr;
  std::erase_if(FWindows, [](const Window& open) { return !open.window; });
  FWindows.push_back(Window{account, peer, conference, window});
  if (conference) window->setWindowTitle(WindowText(FLanguage, HostTextId::ConferenceTitle).arg(peer));
  xmpp::XmppClient* client = FClients.at(account).get();
  const std::string self = client->Account().jid;
  // The sender looks up the client's index at send time, since a Remove may have shifted it; what
  // the user sends is recorded as written by the account's own JID.
  window->SetSender([this, client, peer, conference, self](const QString& text) {
    const size_t index = IndexOf(client);
    if (conference) {
      client->SendToRoom(peer, text);
    } else {
      client->SendChat(peer, text);
    }
    Record(index, peer, xmpp::HistoryLine{QDateTime::currentDateTime(), QString::fromStdString(self), text});
  });
  if (conference) {
    // The client is the connection's context object: if the client is destroyed first, Qt drops
    // the connection, so LeaveRoom never reaches a deleted client.
    connect(window, &QObject::destroyed, client, [client, peer] { client->LeaveRoom(peer); });
  }
  ShowHistory(*window, account, peer);
  return window;
}

void JabberSession::ShowHistory(ConversationWindow& window, size_t account, const QString& peer) {
  const std::string self = FClients.at(account)->Account().jid;
  std::vector<std::string> problems;
  // Lines written by the account's own JID show as "Me"; every other line shows its stored name.
  for (const auto& line : FHistory.Read(self, Utf8(peer), problems)) {
    const bool mine = line.who == QString::fromStdString(self);
    window.AppendLine(line.time, mine ? WindowText(FLanguage, HostTextId::Me) : line.who, line.text);
  }
  for (const auto& problem : problems) qWarning("%s", problem.c_str());
}

ConversationWindow* JabberSession::OpenChat(size_t account, const QString& jid) { return Open(account, jid, false); }

// The join goes out before the window opens, so the room's first messages find a window.
ConversationWindow* JabberSession::JoinRoom(size_t account, const QString& room, const QString& nick) {
  FClients.at(account)->JoinRoom(room, nick);
  return Open(account, room, true);
}

// Appends in memory and only schedules the write; a burst of lines costs one save.
void JabberSession::Record(size_t account, const QString& peer, const xmpp::HistoryLine& line) {
  FHistory.Append(FClients.at(account)->Account().jid, Utf8(Normalized(peer)), line);
  if (!FHistoryTimer.isActive()) FHistoryTimer.start(kHistoryDelayMilliseconds);
}

void JabberSession::SaveHistory() {
  try {
    FHistory.Save();
  } catch (const std::exception& error) {
    emit Report(WindowText(FLanguage, HostTextId::SaveFailed).arg(QString::fromStdString(error.what())));
  }
}

// A JID counts as known when it is on the roster, is the account itself, or already has an open
// chat window, so a stranger's chat the user opened lets further messages through.
bool JabberSession::Knows(size_t account, const QString& jid) const {
  const xmpp::XmppClient& client = *FClients.at(account);
  return client.Roster().contains(jid) || jid == QString::fromStdString(client.Account().jid) ||
         FindOpen(account, jid, false) != nullptr;
}

// Requests are capped at 100; only the first turned-away stranger is logged. The returned pointer
// points into FRequests and holds only until that vector changes.
JabberRequest* JabberSession::RequestOf(size_t account, const QString& jid, bool create) {
  for (auto& request : FRequests) {
    if (request.account == account && request.jid == jid) return &request;
  }
  if (!create) return nullptr;
  if (FRequests.size() >= kMostRequests) {
    if (FStrangersTurnedAway++ == 0) qWarning("Jabber: too many requests waiting; those of further strangers are dropped");
    return nullptr;
  }
  FRequests.push_back(JabberRequest{account, jid, false, {}});
  return &FRequests.back();
}

void JabberSession::AnswerRequest(size_t account, const QString& jid, RequestAnswer answer) {
  const auto found = std::find_if(FRequests.begin(), FRequests.end(), [&](const JabberRequest& request) {
    return request.account == account && request.jid == jid;
  });
  if (found == FRequests.end() || account >= FClients.size()) return;
  const JabberRequest request = *found;
  FRequests.erase(found);
  xmpp::XmppClient& client = *FClients[account];
  if (request.subscription) client.AnswerSubscription(jid, answer == RequestAnswer::Open);
  if (answer == RequestAnswer::Block) Block(account, jid);
  if (answer == RequestAnswer::Open) {
    for (const auto& message : request.messages) Record(account, jid, xmpp::HistoryLine{message.time, jid.section(u'@', 0, 0), message.text});
    if (!request.messages.empty()) Open(account, jid, false);
  }
  emit Changed();
}

// Saves the blocked lists of every account after each block.
void JabberSession::Block(size_t account, const QString& jid) {
  if (account >= FClients.size()) return;
  FClients[account]->Block(jid);
  SaveBlocked();
}

// Rebuilds the whole file from all clients, so removed accounts' lists disappear from it.
void JabberSession::SaveBlocked() {
  xmpp::BlockedJids blocked;
  for (const auto& client : FClients) {
    for (const QString& jid : client->Blocked()) blocked[client->Account().jid].insert(Utf8(jid));
  }
  try {
    xmpp::SaveBlockedJids(BlockedFile(FPaths), blocked);
  } catch (const std::exception& error) {
    emit Report(WindowText(FLanguage, HostTextId::SaveFailed).arg(QString::fromStdString(error.what())));
  }
}

// Own messages from other clients go to OnSentElsewhere. A chat from an unknown JID is parked as a
// request. Everything else is recorded and shown.
void JabberSession::OnReceived(size_t account, const xmpp::IncomingMessage& message) {
  if (account >= FClients.size()) return;
  if (message.sentElsewhere) {
    OnSentElsewhere(account, message);
    return;
  }
  if (!message.conference && !Knows(account, message.from)) {
    JabberRequest* request = RequestOf(account, message.from, true);
    // Dropped when the request cap is reached or this stranger already has 20 kept messages.
    if (request == nullptr || request->messages.size() >= kMessagesKeptPerStranger) return;
    xmpp::IncomingMessage kept = message;
    // A 5000-character message is kept as its first 4000 characters plus "…".
    if (kept.text.size() > kCharactersKeptPerMessage) kept.text = kept.text.left(kCharactersKeptPerMessage) + u'…';
    request->messages.push_back(std::move(kept));
    emit Changed();
    return;
  }
  // A conference line is named by its nick; a chat line by the roster name that ConversationOf
  // finds.
  const QString who = message.conference ? message.nick : ToQString(ConversationOf(account, message.from, false).contactName);
  Record(account, message.from, xmpp::HistoryLine{message.time, who, message.text});
  if (ConversationWindow* open = FindOpen(account, message.from, message.conference)) {
    open->AppendLine(message.time, who, message.text);
    return;
  }
  // An incoming chat opens its window, which shows the history with this message at its end.
  Open(account, message.from, message.conference);
}

// The user's own message from another client of the account: in the history and in the chat's
// window where one is open (none opens for it), counted only when the account says so, since the
// other client may count it itself.
void JabberSession::OnSentElsewhere(size_t account, const xmpp::IncomingMessage& message) {
  // The sender is the account's own JID, so ShowHistory later shows such a line as "Me".
  const xmpp::JabberAccount& settings = FClients[account]->Account();
  Record(account, message.from, xmpp::HistoryLine{message.time, QString::fromStdString(settings.jid), message.text});
  // Only an already open chat window gets the line; none is opened for it.
  if (ConversationWindow* open = FindOpen(account, message.from, false)) {
    open->AppendLine(message.time, WindowText(FLanguage, HostTextId::Me), message.text);
  }
  if (settings.countOtherClients) FHost.SendMessage(ConversationOf(account, message.from, false), xmpp::MessengerText(message.text));
}

// Every message the client has taken is passed to the plug-in as sent in its conversation.
void JabberSession::OnTaken(size_t account, const xmpp::OutgoingMessage& message) {
  if (account >= FClients.size()) return;
  FHost.SendMessage(ConversationOf(account, message.to, message.conference), xmpp::MessengerText(message.text));
}

// A certificate other than the one accepted before is put as a warning of its own: it is what an
// attacker between the user and the server would show, and "No" stays the default.
void JabberSession::AskAboutCertificate(size_t account, const xmpp::CertificateInfo& certificate) {
  // The box is modal: exec blocks until answered. Yes stores the fingerprint in the account, saves
  // the accounts so it persists, and connects again; No leaves the client as it is.
  if (account >= FClients.size()) return;
  xmpp::XmppClient& client = *FClients[account];
  const QString jid = QString::fromStdString(client.Account().jid);
  const QString fingerprint = QString::fromStdString(xmpp::PrintableFingerprint(certificate.fingerprint));
  const QString subject = QString::fromStdString(certificate.subject);
  const QString from = QString::fromStdString(certificate.notBefore);
  const QString to = QString::fromStdString(certificate.notAfter);
  // The question counts as a changed certificate only when the info carries a fingerprint accepted
  // before; it then shows both fingerprints instead of the trust problem.
  const bool changed = !certificate.acceptedBefore.empty();
  const QString question =
      changed ? WindowText(FLanguage, HostTextId::CertificateChangedQuestion)
                    .arg(jid, QString::fromStdString(xmpp::PrintableFingerprint(certificate.acceptedBefore)), fingerprint,
                         subject, from, to)
              : WindowText(FLanguage, HostTextId::CertificateQuestion)
                    .arg(jid, QString::fromStdString(certificate.problem), fingerprint, subject, from, to);
  // A changed certificate gets the critical icon and its own title; a merely untrusted one gets a
  // warning.
  QMessageBox box(changed ? QMessageBox::Critical : QMessageBox::Warning,
                  WindowText(FLanguage, changed ? HostTextId::CertificateChangedTitle : HostTextId::CertificateTitle),
                  question, QMessageBox::Yes | QMessageBox::No, FDialogParent);
  box.setObjectName(changed ? "certificateChangedWarning" : "certificateQuestion");
  // No is both default and escape, so Enter or Esc refuses the certificate.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  if (box.exec() != QMessageBox::Yes) return;
  client.AcceptFingerprint(certificate.fingerprint);
  SaveAccounts();
  client.Connect();
}

// A contact the user added is let in at once; anybody else waits among the requests.
void JabberSession::OnSubscriptionRequest(size_t account, const QString& jid) {
  // Roster contacts are granted at once. Others get a request marked as a subscription; a repeated
  // request changes nothing and emits no Changed.
  if (account >= FClients.size()) return;
  if (FClients[account]->Roster().contains(jid)) {
    FClients[account]->AnswerSubscription(jid, true);
    return;
  }
  JabberRequest* request = RequestOf(account, jid, true);
  if (request == nullptr || request->subscription) return;
  request->subscription = true;
  emit Changed();
}

}  // namespace lexovar::host
