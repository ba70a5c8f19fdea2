// One Jabber account's connection through libstrophe, driven from the Qt event loop: a timer lets
// libstrophe read and write without waiting, and Qt looks the server up, so the interface never
// blocks on the network.
// A message counts as taken once the server has answered a ping sent after it on the same
// stream: the server handles a stream's stanzas in order, so that answer proves it has them all.
// A message the server answers with an error before that is refused instead, and so is one the
// server closes the connection on: the messages unconfirmed when a connection ends go out again
// one by one, and one that ends the connection alone is refused (at once on a stream error that
// blames what was sent, else the second time).
// Messages not yet taken when the connection drops are sent again, with the same id and
// origin-id, after the automatic reconnection; each is reported taken or refused exactly once.
// Answers to the client's requests count only from the server or the account itself, and the
// request ids and the resource are random, so that nobody else can answer in the server's name.
// The server's SRV records (Direct TLS and STARTTLS) are tried in their order, each address of
// each, until one connects. Where the server offers it, the client asks for copies of what the
// account's other clients send and receive (message carbons, XEP-0280); a copy counts only from
// the account's own bare JID.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include "host/xmpp/jabber_account.h"
#include "host/xmpp/server_endpoints.h"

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
  std::string acceptedBefore;  // the fingerprint accepted for the account, when this one differs
};

// How far a connection got, named in the reason of a failure.
enum class Stage { Resolving, Connecting, Tls, Login, Online };
const char* StageName(Stage stage);

struct IncomingMessage {
  QString from;        // chat: the sender's normalized bare JID; conference: the room's
  QString nick;        // conference: the sender's nickname
  QString id;
  QString text;
  QDateTime time;      // when it was sent (the server's delay stamp) or received
  bool conference = false;
  // The user's own message, sent from another of the account's clients (a carbon copy): `from`
  // is then the contact it went to.
  bool sentElsewhere = false;
};

struct OutgoingMessage {
  QString id;
  QString to;    // contact JID or room JID, as given
  QString text;  // as sent: without what XML cannot carry
  bool conference = false;
};

struct RosterContact {
  QString name;
  QString subscription;  // none, to, from, both
  QString presence;      // empty: offline; else "online", "away", "dnd", "xa", "chat"
};

// How long the client waits: for a login, for an answer, and how long a quiet connection lasts
// before it is pinged. A session that stayed online `stable` resets the reconnection backoff.
struct Patience {
  std::chrono::milliseconds login{20000};
  std::chrono::milliseconds answer{20000};
  std::chrono::milliseconds idle{30000};
  std::chrono::milliseconds stable{60000};
};

// True for the sender of an answer the client accepts: none (the server), the account's domain,
// or the account's own bare JID (any resource).
bool AnswersForTheServer(const char* from, const std::string& accountJid);
// Why a certificate was refused, for the command line: a changed one is named as such.
QString CertificateRefusal(const CertificateInfo& certificate);
// `text` without the characters XML 1.0 cannot carry (controls but tab and line breaks,
// U+FFFE, U+FFFF, lone surrogates), which would make the server close the stream.
QString XmlSafeText(const QString& text);

class XmppClient : public QObject {
  Q_OBJECT
 public:
  // `headless`: a certificate the system does not trust is accepted only by the fingerprint
  // remembered for the account; the window may ask the user instead.
  XmppClient(JabberAccount account, std::string password, QObject* parent = nullptr);
  ~XmppClient() override;

  const JabberAccount& Account() const { return FAccount; }
  // The resource of this client's sessions: the account's, or a random one.
  const std::string& Resource() const { return FResource; }
  void SetPatience(const Patience& patience) { FPatience = patience; }
  void AcceptFingerprint(const std::string& normalized) { FAccount.acceptedFingerprint = normalized; }
  void Connect();
  void Disconnect();
  ConnectionState State() const { return FState; }
  // libstrophe's last error, in its words: the reason of a failed connection.
  QString LastError() const { return QString::fromStdString(FLastError); }
  // Connects through these records, in this order, instead of those of the domain's DNS or the
  // server set by hand: for a network whose DNS the client cannot ask, and for the tests.
  void UseServiceRecords(std::vector<ServiceRecord> records) { FGivenRecords = std::move(records); }
  // The server sends copies of the messages of the account's other clients (XEP-0280).
  bool CarbonsOn() const { return FCarbonsOn; }

  // Queues a message and returns its id; it goes out at once when online, else once online
  // (a room's once it is joined). A message to a room not joined is refused.
  QString SendChat(const QString& jid, const QString& text);
  QString SendToRoom(const QString& room, const QString& text);
  void JoinRoom(const QString& room, const QString& nick);
  void LeaveRoom(const QString& room);
  // True once the room has let us in with our nickname.
  bool Joined(const QString& room) const;
  void AddContact(const QString& jid, const QString& name);
  void RemoveContact(const QString& jid);
  void AnswerSubscription(const QString& jid, bool allow);
  // Nothing more from `jid` reaches the user: the server is asked to block it (XEP-0191) where
  // it offers that, and the client drops what still comes.
  void Block(const QString& jid);
  void SetBlocked(std::set<QString> jids) { FBlocked = std::move(jids); }
  const std::set<QString>& Blocked() const { return FBlocked; }
  bool IsBlocked(const QString& bareJid) const { return FBlocked.contains(bareJid); }

  const std::map<QString, RosterContact>& Roster() const { return FRoster; }
  QString RosterName(const QString& jid) const;
  size_t WaitingMessages() const { return FOutgoing.size(); }

 signals:
  void StateChanged(lexovar::xmpp::ConnectionState state);
  void Failed(lexovar::xmpp::Failure failure, const QString& message);
  void CertificateRefused(const lexovar::xmpp::CertificateInfo& certificate);
  void Taken(const lexovar::xmpp::OutgoingMessage& message);  // the server has the message
  // The message will not be sent again: the server answered it with an error or closed the
  // stream on it, or its room could not be joined.
  void Refused(const lexovar::xmpp::OutgoingMessage& message, const QString& reason);
  void RoomRefused(const QString& room, const QString& reason);
  void MessageReceived(const lexovar::xmpp::IncomingMessage& message);
  void RosterChanged();
  void SubscriptionRequested(const QString& jid);

 private:
  struct Waiting {
    OutgoingMessage message;
    uint64_t sequence = 0;
    bool written = false;  // on the current stream
    int lostAlone = 0;     // connections that ended while it alone was unconfirmed
  };

  struct Room {
    QString nick;
    bool joined = false;
    QString refusal;  // why the server would not let us in
  };
  struct Ping {
    uint64_t covered = 0;  // the last message sequence written before it
    QDateTime sent;
  };

  void StartConnection();
  void LookUpServiceRecords(uint64_t attempt);
  void TryRecords(std::vector<ServiceRecord> records);
  void TryNextEndpoint();
  bool TryAnotherEndpoint();
  void Open(const std::string& address, const ServiceRecord& record);
  void ReleaseConnection();
  void Poll();
  void SetState(ConnectionState state);
  void OnConnected();
  void OnDisconnected(int error, const QString& streamError = {}, bool contentRefused = false);
  void NoteStage();
  std::vector<std::pair<OutgoingMessage, QString>> TakeOutMessageAtFault(const QString& reason, bool contentRefused);
  void Watch();
  void GiveUpOnConnection(const std::string& reason);
  void ScheduleReconnect();
  void Flush();
  void SendPing();
  void Write(Waiting& waiting);
  void Refuse(std::vector<std::pair<OutgoingMessage, QString>> refused);
  QString NewId() const;
  void Send(_xmpp_stanza_t* stanza);  // releases it
  // Sends an iq of `type` holding one empty `element`; `answer` gets the reply with its id.
  void Ask(const char* type, const char* element, const char* ns, const char* to,
           int (*answer)(_xmpp_conn_t*, _xmpp_stanza_t*, void*));
  void SendPresenceTo(const QString& to, const char* type);
  void SendRoomJoin(const QString& room, Room& state);
  QString Queue(const QString& to, const QString& text, bool conference);
  void SendRosterSet(const QString& jid, const QString& name, bool remove);
  void AskServerFeatures();
  void EnableCarbons();
  void SendBlock(const QString& jid);

  void OnRoster(_xmpp_stanza_t* query, bool push);
  void OnPresence(_xmpp_stanza_t* stanza);
  void OnMessage(_xmpp_stanza_t* stanza);
  void OnCarbon(_xmpp_stanza_t* stanza, _xmpp_stanza_t* sent, _xmpp_stanza_t* received);
  void Deliver(_xmpp_stanza_t* stanza, bool sentElsewhere);
  void OnMessageError(_xmpp_stanza_t* stanza);
  void OnRoomPresence(Room& room, const QString& roomJid, const QString& nick, const QString& type,
                      _xmpp_stanza_t* stanza);
  void OnPong(const std::string& id);
  bool CheckCertificate(const CertificateInfo& certificate);

  struct Callbacks;  // libstrophe's handlers, which call the members above
  friend struct Callbacks;

  JabberAccount FAccount;
  std::string FResource;
  std::string FPassword;
  Patience FPatience;
  Stage FStage = Stage::Resolving;
  QDateTime FOnlineSince;
  QDateTime FLastHeard;       // anything from the server
  QDateTime FStageStarted;    // when the current connection attempt began
  ConnectionState FState = ConnectionState::Offline;
  bool FWanted = false;        // the user wants the account online
  bool FReachedOnline = false; // this connection attempt logged in
  bool FLoginRefused = false;
  bool FClosing = false;       // being destroyed: libstrophe's last calls are ignored
  std::unique_ptr<CertificateInfo> FRefusedCertificate;
  std::string FLastError;
  std::string FGiveUpReason;  // the client ended the connection: this is why
  int FBackoffSeconds = 1;
  uint64_t FAttempt = 0;  // counts connection attempts, so that a late lookup answer is ignored
  std::vector<ServiceRecord> FGivenRecords;
  std::deque<ServiceRecord> FRecordsLeft;   // of this connection attempt, not yet tried
  ServiceRecord FRecord;                     // the one being tried
  std::deque<std::string> FAddressesLeft;    // of FRecord, not yet tried

  _xmpp_ctx_t* FContext = nullptr;
  _xmpp_conn_t* FConnection = nullptr;
  std::unique_ptr<_xmpp_log_t> FLog;
  QTimer FPollTimer;
  QTimer FReconnectTimer;
  QTimer FWatchTimer;
  bool FFlushQueued = false;

  std::deque<Waiting> FOutgoing;          // in the order they were queued
  std::map<std::string, Ping> FPings;      // by id
  uint64_t FNextSequence = 0;
  // Messages up to this sequence were on a stream the server closed for its content: they go
  // out one at a time, each confirmed before the next, until the one at fault is found.
  uint64_t FCarefulThrough = 0;
  std::map<QString, Room> FRooms;          // by normalized room JID
  std::map<QString, RosterContact> FRoster;
  std::set<QString> FBlocked;              // normalized bare JIDs
  bool FServerBlocks = false;              // the server offers XEP-0191
  bool FCarbonsOn = false;
  std::set<QString> FSeen;                 // sender + origin-id of messages received, against resent copies
};

}  // namespace lexovar::xmpp
