// One Jabber account's connection through libstrophe, driven from the Qt event loop: a timer lets
// libstrophe read and write without waiting, and Qt looks the server up, so the interface never
// blocks on the network.
// A message counts as taken once the server has answered a ping sent after it on the same
// stream: the server handles a stream's stanzas in order, so that answer proves it has them all.
// Messages not yet taken when the connection drops are sent again, with the same id, after the
// automatic reconnection; each is reported taken exactly once.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include "host/xmpp/jabber_account.h"

struct _xmpp_ctx_t;
struct _xmpp_conn_t;
struct _xmpp_stanza_t;
struct _xmpp_log_t;

namespace lexovar::xmpp {

enum class ConnectionState { Offline, Connecting, Online, WaitingToReconnect };

// Why a connection failed. A refused login and a refused certificate are not retried.
enum class Failure { NoConnection, LoginRefused, UntrustedCertificate };

struct CertificateInfo {
  std::string fingerprint;  // normalized, see NormalizeFingerprint
  std::string subject;
  std::string notBefore;
  std::string notAfter;
  std::string problem;      // why the system does not trust it
};

struct IncomingMessage {
  QString from;        // chat: the sender's bare JID; conference: the room's JID
  QString nick;        // conference: the sender's nickname
  QString id;
  QString text;
  QDateTime time;      // when it was sent (the server's delay stamp) or received
  bool conference = false;
};

struct OutgoingMessage {
  QString id;
  QString to;  // contact JID or room JID
  QString text;
  bool conference = false;
};

struct RosterContact {
  QString name;
  QString subscription;  // none, to, from, both
  QString presence;      // empty: offline; else "online", "away", "dnd", "xa", "chat"
};

class XmppClient : public QObject {
  Q_OBJECT
 public:
  // `headless`: a certificate the system does not trust is accepted only by the fingerprint
  // remembered for the account; the window may ask the user instead.
  XmppClient(JabberAccount account, std::string password, QObject* parent = nullptr);
  ~XmppClient() override;

  const JabberAccount& Account() const { return FAccount; }
  void AcceptFingerprint(const std::string& normalized) { FAccount.acceptedFingerprint = normalized; }
  void Connect();
  void Disconnect();
  ConnectionState State() const { return FState; }
  // libstrophe's last error, in its words: the reason of a failed connection.
  QString LastError() const { return QString::fromStdString(FLastError); }

  // Queues a message and returns its id; it goes out at once when online, else once online.
  QString SendChat(const QString& jid, const QString& text);
  QString SendToRoom(const QString& room, const QString& text);
  void JoinRoom(const QString& room, const QString& nick);
  void LeaveRoom(const QString& room);
  void AddContact(const QString& jid, const QString& name);
  void RemoveContact(const QString& jid);
  void AnswerSubscription(const QString& jid, bool allow);

  const std::map<QString, RosterContact>& Roster() const { return FRoster; }
  QString RosterName(const QString& jid) const;
  size_t WaitingMessages() const { return FOutgoing.size(); }

 signals:
  void StateChanged(lexovar::xmpp::ConnectionState state);
  void Failed(lexovar::xmpp::Failure failure, const QString& message);
  void CertificateRefused(const lexovar::xmpp::CertificateInfo& certificate);
  void Taken(const lexovar::xmpp::OutgoingMessage& message);  // the server has the message
  void MessageReceived(const lexovar::xmpp::IncomingMessage& message);
  void RosterChanged();
  void SubscriptionRequested(const QString& jid);

 private:
  struct Waiting {
    OutgoingMessage message;
    uint64_t sequence = 0;
    bool written = false;  // on the current stream
  };

  void StartConnection();
  void Resolve(uint64_t attempt, const QString& host, int port);
  void Open(const std::string& address, int port);
  void ReleaseConnection();
  void Poll();
  void SetState(ConnectionState state);
  void OnConnected();
  void OnDisconnected(int error);
  void ScheduleReconnect();
  void Flush();
  void SendPing();
  void Send(_xmpp_stanza_t* stanza);  // releases it
  void SendPresenceTo(const QString& to, const char* type);
  void SendRoomJoin(const QString& room, const QString& nick);
  QString Queue(const QString& to, const QString& text, bool conference);
  void SendRosterSet(const QString& jid, const QString& name, bool remove);

  void OnRoster(_xmpp_stanza_t* query, bool push);
  void OnPresence(_xmpp_stanza_t* stanza);
  void OnMessage(_xmpp_stanza_t* stanza);
  void OnPong(const std::string& id);
  bool CheckCertificate(const CertificateInfo& certificate);

  struct Callbacks;  // libstrophe's handlers, which call the members above
  friend struct Callbacks;

  JabberAccount FAccount;
  std::string FPassword;
  ConnectionState FState = ConnectionState::Offline;
  bool FWanted = false;        // the user wants the account online
  bool FReachedOnline = false; // this connection attempt logged in
  bool FLoginRefused = false;
  bool FClosing = false;       // being destroyed: libstrophe's last calls are ignored
  std::unique_ptr<CertificateInfo> FRefusedCertificate;
  std::string FLastError;
  int FBackoffSeconds = 1;
  uint64_t FAttempt = 0;  // counts connection attempts, so that a late lookup answer is ignored

  _xmpp_ctx_t* FContext = nullptr;
  _xmpp_conn_t* FConnection = nullptr;
  std::unique_ptr<_xmpp_log_t> FLog;
  QTimer FPollTimer;
  QTimer FReconnectTimer;
  bool FFlushQueued = false;

  std::deque<Waiting> FOutgoing;          // in the order they were queued
  std::map<std::string, uint64_t> FPings;  // ping id -> the last message sequence written before it
  uint64_t FNextSequence = 0;
  QString FIdPrefix;
  std::map<QString, QString> FRooms;       // room JID -> nickname
  std::map<QString, RosterContact> FRoster;
  std::set<QString> FSeen;                 // sender + id of messages received, against resent copies
};

}  // namespace lexovar::xmpp
