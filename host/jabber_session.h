// The window side of the Jabber accounts: one client per account, the certificate and
// subscription questions, the chat and room windows with their history, and the hand-off of
// every message the server has taken to the plug-in (17, or 44 for a room).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

#include "host/conversation_window.h"
#include "host/plugin_host.h"
#include "platform/profile_paths.h"
#include "host/xmpp/chat_history.h"
#include "host/xmpp/password_store.h"
#include "host/xmpp/xmpp_client.h"

class QWidget;

namespace lexovar::host {

// Someone outside an account's roster knocking: their messages and subscription request wait
// here, none of them in a window or dialog of its own, until the user opens, declines or blocks.
struct JabberRequest {
  size_t account = 0;
  QString jid;  // normalized bare JID
  bool subscription = false;
  std::vector<xmpp::IncomingMessage> messages;  // the first few, each cut to a length
};

enum class RequestAnswer { Open, Decline, Block };

class JabberSession : public QObject {
  Q_OBJECT

 public:
  // Opens (or finds) the window of a conversation; the main window owns them.
  using WindowOpener = std::function<ConversationWindow*(const Conversation& conversation)>;

  JabberSession(const ProfilePaths& paths, PluginHost& host, QWidget* dialogParent, WindowOpener opener);
  ~JabberSession() override;

  size_t Count() const { return FClients.size(); }
  xmpp::XmppClient& Client(size_t account) { return *FClients.at(account); }
  QString PasswordNote(HostLanguage language) const;
  // Adds (or replaces) an account and keeps its password; false with the reason shown on failure.
  bool Add(xmpp::JabberAccount account, const QString& password);
  void Remove(size_t account);
  ConversationWindow* OpenChat(size_t account, const QString& jid);
  ConversationWindow* JoinRoom(size_t account, const QString& room, const QString& nick);
  void SetLanguage(HostLanguage language) { FLanguage = language; }
  // Writes the history that is pending (also done a moment after each message).
  void SaveHistory();
  const std::vector<JabberRequest>& Requests() const { return FRequests; }
  // Open: allows the subscription, keeps the messages in the history and opens the chat.
  // Decline: refuses the subscription and forgets the messages. Block: declines and blocks.
  void AnswerRequest(size_t account, const QString& jid, RequestAnswer answer);
  // Blocks a JID for the account and remembers it in the profile.
  void Block(size_t account, const QString& jid);

 signals:
  void Changed();                         // a state, a roster or a presence changed
  void Report(const QString& message);   // for the status bar

 private:
  struct Window {
    size_t account;
    QString peer;  // contact or room: normalized bare JID
    bool conference;
    QPointer<ConversationWindow> window;
  };

  xmpp::XmppClient& AddClient(const xmpp::JabberAccount& account, const std::string& password);
  void SaveAccounts();
  size_t IndexOf(const xmpp::XmppClient* client) const;
  ConversationWindow* Open(size_t account, const QString& jid, bool conference);
  ConversationWindow* FindOpen(size_t account, const QString& peer, bool conference) const;
  void Notify(size_t account, const QString& peer, bool conference, const QString& text);
  void ShowHistory(ConversationWindow& window, size_t account, const QString& peer);
  void Record(size_t account, const QString& peer, const xmpp::HistoryLine& line);
  void OnReceived(size_t account, const xmpp::IncomingMessage& message);
  void OnSentElsewhere(size_t account, const xmpp::IncomingMessage& message);
  void OnTaken(size_t account, const xmpp::OutgoingMessage& message);
  void AskAboutCertificate(size_t account, const xmpp::CertificateInfo& certificate);
  void OnSubscriptionRequest(size_t account, const QString& jid);
  JabberRequest* RequestOf(size_t account, const QString& jid, bool create);
  bool Knows(size_t account, const QString& jid) const;
  void SaveBlocked();
  Conversation ConversationOf(size_t account, const QString& peer, bool conference) const;

  ProfilePaths FPaths;
  PluginHost& FHost;
  QWidget* FDialogParent;
  WindowOpener FOpener;
  HostLanguage FLanguage;
  xmpp::PasswordStore FPasswords;
  xmpp::ChatHistory FHistory;
  std::vector<std::unique_ptr<xmpp::XmppClient>> FClients;
  std::vector<Window> FWindows;
  std::vector<JabberRequest> FRequests;
  size_t FStrangersTurnedAway = 0;
  QTimer FHistoryTimer;
};

// The account token of a Jabber account's conversations: apart from the tokens of the other
// accounts, which count up from 1.
intptr_t JabberAccountToken(size_t account);
// How the windows name a connection state.
HostTextId StateText(xmpp::ConnectionState state);

}  // namespace lexovar::host
