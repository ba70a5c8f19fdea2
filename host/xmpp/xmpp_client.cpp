// One Jabber account's connection through libstrophe, driven from the Qt event loop.
#include "host/xmpp/xmpp_client.h"

#include <strophe.h>

#include <QDnsLookup>
#include <QHostInfo>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace lexovar::xmpp {

namespace {

constexpr int kPollMilliseconds = 5;
constexpr int kReadsPerPoll = 16;
constexpr int kLongestBackoffSeconds = 60;
constexpr int kStandardPort = 5222;
constexpr size_t kMessagesPerPing = 200;
const char* const kPingNamespace = "urn:xmpp:ping";
const char* const kRosterNamespace = "jabber:iq:roster";
const char* const kMucNamespace = "http://jabber.org/protocol/muc";

QString Text(const char* utf8) { return utf8 == nullptr ? QString() : QString::fromUtf8(utf8); }
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

xmpp_stanza_t* NewElement(xmpp_ctx_t* context, const char* name, const char* ns = nullptr) {
  xmpp_stanza_t* element = xmpp_stanza_new(context);
  xmpp_stanza_set_name(element, name);
  if (ns != nullptr) xmpp_stanza_set_ns(element, ns);
  return element;
}

// Adds `child` to `parent` and gives up this side's reference to it.
xmpp_stanza_t* Adopt(xmpp_stanza_t* parent, xmpp_stanza_t* child) {
  xmpp_stanza_add_child(parent, child);
  xmpp_stanza_release(child);
  return child;
}

QDateTime SentTime(xmpp_stanza_t* message) {
  xmpp_stanza_t* delay = xmpp_stanza_get_child_by_name_and_ns(message, "delay", "urn:xmpp:delay");
  if (delay != nullptr) {
    const QDateTime stamp = QDateTime::fromString(Text(xmpp_stanza_get_attribute(delay, "stamp")), Qt::ISODateWithMs);
    if (stamp.isValid()) return stamp.toLocalTime();
  }
  return QDateTime::currentDateTime();
}

}  // namespace

struct XmppClient::Callbacks {
  // The certificate handler gets no user data: each client has a libstrophe context of its own.
  static std::map<const xmpp_ctx_t*, XmppClient*>& Clients() {
    static std::map<const xmpp_ctx_t*, XmppClient*> clients;
    return clients;
  }
  static XmppClient* ClientOf(const xmpp_ctx_t* context) {
    const auto found = Clients().find(context);
    return found == Clients().end() ? nullptr : found->second;
  }

  static void Connection(xmpp_conn_t*, xmpp_conn_event_t event, int error, xmpp_stream_error_t*, void* self) {
    auto* client = static_cast<XmppClient*>(self);
    if (client->FClosing) return;
    if (event == XMPP_CONN_CONNECT) {
      client->OnConnected();
    } else if (event == XMPP_CONN_DISCONNECT || event == XMPP_CONN_FAIL) {
      client->OnDisconnected(error);
    }
  }

  static int Stanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto* client = static_cast<XmppClient*>(self);
    const char* name = xmpp_stanza_get_name(stanza);
    if (name == nullptr) return 1;
    if (std::strcmp(name, "message") == 0) client->OnMessage(stanza);
    if (std::strcmp(name, "presence") == 0) client->OnPresence(stanza);
    if (std::strcmp(name, "iq") == 0) Iq(client, stanza);
    return 1;
  }

  // A roster push is answered; any other request we do not serve gets an error, as the
  // protocol asks of a client. The reply is built here: libstrophe's own needs a sender, and the
  // server's pushes have none.
  static void Iq(XmppClient* client, xmpp_stanza_t* stanza) {
    const char* type = xmpp_stanza_get_type(stanza);
    if (type == nullptr || (std::strcmp(type, "get") != 0 && std::strcmp(type, "set") != 0)) return;
    const char* from = xmpp_stanza_get_from(stanza);
    const char* id = xmpp_stanza_get_id(stanza);
    // A roster push comes from the server or the account itself; one from anybody else is forged.
    const bool fromServer = from == nullptr || BareJid(from) == client->FAccount.jid;
    xmpp_stanza_t* roster = xmpp_stanza_get_child_by_name_and_ns(stanza, "query", kRosterNamespace);
    const bool rosterPush = roster != nullptr && fromServer && std::strcmp(type, "set") == 0;
    const bool served = rosterPush || xmpp_stanza_get_child_by_name_and_ns(stanza, "ping", kPingNamespace) != nullptr;
    if (rosterPush) client->OnRoster(roster, true);
    xmpp_stanza_t* reply = xmpp_iq_new(client->FContext, served ? "result" : "error", id == nullptr ? "" : id);
    if (from != nullptr) xmpp_stanza_set_to(reply, from);
    if (!served) {
      xmpp_stanza_t* error = Adopt(reply, NewElement(client->FContext, "error"));
      xmpp_stanza_set_attribute(error, "type", "cancel");
      Adopt(error, NewElement(client->FContext, "service-unavailable", "urn:ietf:params:xml:ns:xmpp-stanzas"));
    }
    client->Send(reply);
  }

  static int Pong(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    const char* id = xmpp_stanza_get_id(stanza);
    if (id != nullptr) static_cast<XmppClient*>(self)->OnPong(id);
    return 0;
  }

  static int RosterResult(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto* client = static_cast<XmppClient*>(self);
    xmpp_stanza_t* query = xmpp_stanza_get_child_by_name_and_ns(stanza, "query", kRosterNamespace);
    if (query != nullptr) client->OnRoster(query, false);
    // Presence after the roster, so that the contacts' presence finds them.
    client->Send(xmpp_presence_new(client->FContext));
    for (const auto& [room, nick] : client->FRooms) client->SendRoomJoin(room, nick);
    client->FReachedOnline = true;
    client->FBackoffSeconds = 1;
    client->SetState(ConnectionState::Online);
    client->Flush();
    return 0;
  }

  static int Certificate(const xmpp_tlscert_t* certificate, const char* problem) {
    auto* client = ClientOf(xmpp_tlscert_get_ctx(certificate));
    CertificateInfo info;
    auto field = [&](xmpp_cert_element_t element) {
      const char* value = xmpp_tlscert_get_string(certificate, element);
      return value == nullptr ? std::string() : std::string(value);
    };
    info.fingerprint = field(XMPP_CERT_FINGERPRINT_SHA256);
    info.subject = field(XMPP_CERT_SUBJECT);
    info.notBefore = field(XMPP_CERT_NOTBEFORE);
    info.notAfter = field(XMPP_CERT_NOTAFTER);
    info.problem = problem == nullptr ? std::string() : std::string(problem);
    return client != nullptr && client->CheckCertificate(info) ? 1 : 0;
  }

  // Only errors are kept, as the reason of a failure: the debug levels carry the stream, and
  // with it the login exchange, so they are never looked at.
  static void Log(void* self, xmpp_log_level_t level, const char* area, const char* message) {
    if (level < XMPP_LEVEL_ERROR || message == nullptr) return;
    auto* client = static_cast<XmppClient*>(self);
    client->FLastError = message;
    if (area != nullptr && std::strcmp(area, "auth") == 0) client->FLoginRefused = true;
  }
};

XmppClient::XmppClient(JabberAccount account, std::string password, QObject* parent)
    : QObject(parent), FAccount(std::move(account)), FPassword(std::move(password)), FLog(new xmpp_log_t{}) {
  xmpp_initialize();
  // libstrophe writes to its socket without MSG_NOSIGNAL: a server that vanished would end the
  // whole program with SIGPIPE instead of giving a write error and a reconnection.
  std::signal(SIGPIPE, SIG_IGN);
  FLog->handler = &Callbacks::Log;
  FLog->userdata = this;
  FContext = xmpp_ctx_new(nullptr, FLog.get());
  Callbacks::Clients()[FContext] = this;
  FPollTimer.setInterval(kPollMilliseconds);
  connect(&FPollTimer, &QTimer::timeout, this, &XmppClient::Poll);
  FReconnectTimer.setSingleShot(true);
  connect(&FReconnectTimer, &QTimer::timeout, this, &XmppClient::StartConnection);
  FIdPrefix = QString::number(QDateTime::currentMSecsSinceEpoch(), 36) + "-";
}

XmppClient::~XmppClient() {
  FClosing = true;
  ReleaseConnection();
  Callbacks::Clients().erase(FContext);
  xmpp_ctx_free(FContext);
}

void XmppClient::Connect() {
  FWanted = true;
  FBackoffSeconds = 1;
  if (FState == ConnectionState::Offline || FState == ConnectionState::WaitingToReconnect) StartConnection();
}

void XmppClient::Disconnect() {
  FWanted = false;
  ++FAttempt;  // a lookup under way finds nothing to connect
  FReconnectTimer.stop();
  if (FConnection != nullptr && xmpp_conn_is_connected(FConnection)) {
    xmpp_disconnect(FConnection);  // the disconnect event follows on the next poll
    return;
  }
  ReleaseConnection();
  SetState(ConnectionState::Offline);
}

void XmppClient::ReleaseConnection() {
  if (FConnection == nullptr) return;
  xmpp_conn_t* connection = FConnection;
  FConnection = nullptr;
  xmpp_conn_release(connection);
  FPollTimer.stop();
}

// libstrophe would look the server up itself, waiting on the resolver: Qt's lookups answer in
// the event loop instead, and libstrophe gets an address. The certificate is still checked
// against the JID's domain.
void XmppClient::StartConnection() {
  ReleaseConnection();
  const uint64_t attempt = ++FAttempt;
  FReachedOnline = false;
  FLoginRefused = false;
  FRefusedCertificate.reset();
  FLastError.clear();
  SetState(ConnectionState::Connecting);
  const QString domain = QString::fromStdString(FAccount.jid.substr(FAccount.jid.find('@') + 1));
  if (!FAccount.server.empty()) {
    Resolve(attempt, QString::fromStdString(FAccount.server), FAccount.port == 0 ? kStandardPort : FAccount.port);
    return;
  }
  auto* lookup = new QDnsLookup(QDnsLookup::SRV, "_xmpp-client._tcp." + domain, this);
  connect(lookup, &QDnsLookup::finished, this, [this, lookup, attempt, domain] {
    lookup->deleteLater();
    QString host = domain;
    int port = kStandardPort;
    const auto records = lookup->serviceRecords();
    if (lookup->error() == QDnsLookup::NoError && !records.isEmpty()) {
      const auto best = std::min_element(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a.priority() < b.priority() || (a.priority() == b.priority() && a.weight() > b.weight());
      });
      host = best->target();
      port = best->port();
    }
    Resolve(attempt, host, FAccount.port == 0 ? port : FAccount.port);
  });
  lookup->lookup();
}

void XmppClient::Resolve(uint64_t attempt, const QString& host, int port) {
  QHostInfo::lookupHost(host, this, [this, attempt, host, port](const QHostInfo& info) {
    if (attempt != FAttempt) return;  // disconnected or started again meanwhile
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
      FLastError = "cannot find the address of " + host.toStdString();
      OnDisconnected(0);
      return;
    }
    Open(info.addresses().front().toString().toStdString(), port);
  });
}

void XmppClient::Open(const std::string& address, int port) {
  FConnection = xmpp_conn_new(FContext);
  xmpp_conn_set_flags(FConnection, XMPP_CONN_FLAG_MANDATORY_TLS);
  const std::string fullJid = FAccount.jid + (FAccount.resource.empty() ? "" : "/" + FAccount.resource);
  xmpp_conn_set_jid(FConnection, fullJid.c_str());
  xmpp_conn_set_pass(FConnection, FPassword.c_str());
  xmpp_conn_set_password_retries(FConnection, 1);
  xmpp_conn_set_certfail_handler(FConnection, &Callbacks::Certificate);
  xmpp_handler_add(FConnection, &Callbacks::Stanza, nullptr, nullptr, nullptr, this);
  FPollTimer.start();
  if (xmpp_connect_client(FConnection, address.c_str(), static_cast<unsigned short>(port), &Callbacks::Connection, this) !=
      XMPP_EOK) {
    OnDisconnected(0);
  }
}

void XmppClient::Poll() {
  // libstrophe may call back into this object and end the connection in any of these rounds.
  for (int round = 0; round < kReadsPerPoll && FConnection != nullptr; ++round) xmpp_run_once(FContext, 0);
}

void XmppClient::SetState(ConnectionState state) {
  if (FState == state) return;
  FState = state;
  emit StateChanged(state);
}

void XmppClient::OnConnected() {
  // The roster first: the account is online once its contacts are known (RosterResult).
  xmpp_stanza_t* iq = xmpp_iq_new(FContext, "get", "roster");
  Adopt(iq, NewElement(FContext, "query", kRosterNamespace));
  xmpp_id_handler_add(FConnection, &Callbacks::RosterResult, "roster", this);
  Send(iq);
}

void XmppClient::OnDisconnected(int error) {
  FPings.clear();
  for (auto& waiting : FOutgoing) waiting.written = false;
  for (auto& [jid, contact] : FRoster) contact.presence.clear();
  emit RosterChanged();
  if (FRefusedCertificate) {
    FWanted = false;
    SetState(ConnectionState::Offline);
    emit CertificateRefused(*FRefusedCertificate);
    emit Failed(Failure::UntrustedCertificate,
                QString("The server's certificate is not trusted (%1); its SHA-256 fingerprint is %2.")
                    .arg(Text(FRefusedCertificate->problem.c_str()),
                         Text(PrintableFingerprint(FRefusedCertificate->fingerprint).c_str())));
    return;
  }
  if (!FReachedOnline && FLoginRefused) {
    FWanted = false;
    SetState(ConnectionState::Offline);
    emit Failed(Failure::LoginRefused, QString("The server refused the login of %1: wrong password or no such account.")
                                           .arg(Text(FAccount.jid.c_str())));
    return;
  }
  if (!FWanted) {
    SetState(ConnectionState::Offline);
    return;
  }
  if (!FReachedOnline) {
    QString reason = FLastError.empty() ? QString("error %1").arg(error) : Text(FLastError.c_str());
    emit Failed(Failure::NoConnection, QString("No connection to the server of %1 (%2).").arg(Text(FAccount.jid.c_str()), reason));
  }
  if (FWanted) ScheduleReconnect();
}

void XmppClient::ScheduleReconnect() {
  SetState(ConnectionState::WaitingToReconnect);
  FReconnectTimer.start(FBackoffSeconds * 1000);
  FBackoffSeconds = std::min(FBackoffSeconds * 2, kLongestBackoffSeconds);
}

bool XmppClient::CheckCertificate(const CertificateInfo& certificate) {
  if (!FAccount.acceptedFingerprint.empty() && certificate.fingerprint == FAccount.acceptedFingerprint) return true;
  FRefusedCertificate = std::make_unique<CertificateInfo>(certificate);
  return false;
}

void XmppClient::Send(xmpp_stanza_t* stanza) {
  if (FConnection != nullptr && xmpp_conn_is_connected(FConnection)) xmpp_send(FConnection, stanza);
  xmpp_stanza_release(stanza);
}

QString XmppClient::Queue(const QString& to, const QString& text, bool conference) {
  const QString id = FIdPrefix + QString::number(++FNextSequence);
  FOutgoing.push_back(Waiting{OutgoingMessage{id, to, text, conference}, FNextSequence, false});
  if (!FFlushQueued) {
    FFlushQueued = true;
    QTimer::singleShot(0, this, [this] {
      FFlushQueued = false;
      Flush();
    });
  }
  return id;
}

QString XmppClient::SendChat(const QString& jid, const QString& text) { return Queue(jid, text, false); }
QString XmppClient::SendToRoom(const QString& room, const QString& text) { return Queue(room, text, true); }

void XmppClient::Flush() {
  if (FState != ConnectionState::Online) return;
  size_t sinceLastPing = 0;
  for (auto& waiting : FOutgoing) {
    if (waiting.written) continue;
    const OutgoingMessage& message = waiting.message;
    xmpp_stanza_t* stanza = xmpp_message_new(FContext, message.conference ? "groupchat" : "chat",
                                             Utf8(message.to).c_str(), Utf8(message.id).c_str());
    xmpp_message_set_body(stanza, Utf8(message.text).c_str());
    Send(stanza);
    waiting.written = true;
    if (++sinceLastPing == kMessagesPerPing) {
      SendPing();
      sinceLastPing = 0;
    }
  }
  if (sinceLastPing > 0) SendPing();
}

void XmppClient::SendPing() {
  uint64_t lastWritten = 0;
  for (const auto& waiting : FOutgoing) {
    if (waiting.written) lastWritten = waiting.sequence;
  }
  const std::string id = "ping-" + std::to_string(lastWritten);
  xmpp_stanza_t* iq = xmpp_iq_new(FContext, "get", id.c_str());
  const std::string domain = FAccount.jid.substr(FAccount.jid.find('@') + 1);
  xmpp_stanza_set_to(iq, domain.c_str());
  Adopt(iq, NewElement(FContext, "ping", kPingNamespace));
  FPings[id] = lastWritten;
  xmpp_id_handler_add(FConnection, &Callbacks::Pong, id.c_str(), this);
  Send(iq);
}

void XmppClient::OnPong(const std::string& id) {
  const auto ping = FPings.find(id);
  if (ping == FPings.end()) return;
  const uint64_t covered = ping->second;
  FPings.erase(ping);
  while (!FOutgoing.empty() && FOutgoing.front().written && FOutgoing.front().sequence <= covered) {
    const OutgoingMessage message = FOutgoing.front().message;
    FOutgoing.pop_front();
    emit Taken(message);
  }
}

void XmppClient::SendPresenceTo(const QString& to, const char* type) {
  xmpp_stanza_t* presence = xmpp_presence_new(FContext);
  xmpp_stanza_set_to(presence, Utf8(to).c_str());
  if (type != nullptr) xmpp_stanza_set_type(presence, type);
  Send(presence);
}

void XmppClient::SendRoomJoin(const QString& room, const QString& nick) {
  xmpp_stanza_t* presence = xmpp_presence_new(FContext);
  xmpp_stanza_set_to(presence, Utf8(room + "/" + nick).c_str());
  xmpp_stanza_t* muc = Adopt(presence, NewElement(FContext, "x", kMucNamespace));
  // The room's past is not ours to show again on every join.
  xmpp_stanza_t* history = Adopt(muc, NewElement(FContext, "history"));
  xmpp_stanza_set_attribute(history, "maxstanzas", "0");
  Send(presence);
}

void XmppClient::JoinRoom(const QString& room, const QString& nick) {
  FRooms[room] = nick;
  if (FState == ConnectionState::Online) SendRoomJoin(room, nick);
}

void XmppClient::LeaveRoom(const QString& room) {
  const auto found = FRooms.find(room);
  if (found == FRooms.end()) return;
  if (FState == ConnectionState::Online) SendPresenceTo(room + "/" + found->second, "unavailable");
  FRooms.erase(found);
}

void XmppClient::SendRosterSet(const QString& jid, const QString& name, bool remove) {
  xmpp_stanza_t* iq = xmpp_iq_new(FContext, "set", Utf8(FIdPrefix + "roster" + QString::number(++FNextSequence)).c_str());
  xmpp_stanza_t* query = Adopt(iq, NewElement(FContext, "query", kRosterNamespace));
  xmpp_stanza_t* item = Adopt(query, NewElement(FContext, "item"));
  xmpp_stanza_set_attribute(item, "jid", Utf8(jid).c_str());
  if (remove) xmpp_stanza_set_attribute(item, "subscription", "remove");
  if (!remove && !name.isEmpty()) xmpp_stanza_set_attribute(item, "name", Utf8(name).c_str());
  Send(iq);
}

void XmppClient::AddContact(const QString& jid, const QString& name) {
  SendRosterSet(jid, name, false);
  SendPresenceTo(jid, "subscribe");
}

void XmppClient::RemoveContact(const QString& jid) { SendRosterSet(jid, QString(), true); }

void XmppClient::AnswerSubscription(const QString& jid, bool allow) {
  SendPresenceTo(jid, allow ? "subscribed" : "unsubscribed");
  if (allow && FRoster.count(jid) == 0) SendPresenceTo(jid, "subscribe");
}

QString XmppClient::RosterName(const QString& jid) const {
  const auto found = FRoster.find(jid);
  return found == FRoster.end() ? QString() : found->second.name;
}

void XmppClient::OnRoster(xmpp_stanza_t* query, bool push) {
  if (!push) FRoster.clear();
  for (xmpp_stanza_t* item = xmpp_stanza_get_children(query); item != nullptr; item = xmpp_stanza_get_next(item)) {
    const char* name = xmpp_stanza_get_name(item);
    if (name == nullptr || std::strcmp(name, "item") != 0) continue;
    const QString jid = Text(xmpp_stanza_get_attribute(item, "jid"));
    const QString subscription = Text(xmpp_stanza_get_attribute(item, "subscription"));
    if (jid.isEmpty()) continue;
    if (subscription == "remove") {
      FRoster.erase(jid);
      continue;
    }
    RosterContact& contact = FRoster[jid];
    contact.name = Text(xmpp_stanza_get_attribute(item, "name"));
    contact.subscription = subscription;
  }
  emit RosterChanged();
}

void XmppClient::OnPresence(xmpp_stanza_t* stanza) {
  const QString from = Text(xmpp_stanza_get_from(stanza));
  const QString bare = from.section('/', 0, 0);
  const QString type = Text(xmpp_stanza_get_type(stanza));
  if (type == "subscribe") {
    emit SubscriptionRequested(bare);
    return;
  }
  const auto contact = FRoster.find(bare);
  if (contact == FRoster.end()) return;
  if (type == "unavailable") {
    contact->second.presence.clear();
  } else if (type.isEmpty()) {
    xmpp_stanza_t* show = xmpp_stanza_get_child_by_name(stanza, "show");
    char* showText = show == nullptr ? nullptr : xmpp_stanza_get_text(show);
    contact->second.presence = showText == nullptr ? QString("online") : Text(showText);
    if (showText != nullptr) xmpp_free(FContext, showText);
  } else {
    return;
  }
  emit RosterChanged();
}

void XmppClient::OnMessage(xmpp_stanza_t* stanza) {
  const QString type = Text(xmpp_stanza_get_type(stanza));
  if (type == "error") return;
  char* body = xmpp_message_get_body(stanza);
  if (body == nullptr) return;
  IncomingMessage message;
  message.text = Text(body);
  xmpp_free(FContext, body);
  const QString from = Text(xmpp_stanza_get_from(stanza));
  if (from.isEmpty()) return;  // nobody to show it from or to answer
  message.from = from.section('/', 0, 0);
  message.id = Text(xmpp_stanza_get_id(stanza));
  message.time = SentTime(stanza);
  message.conference = type == "groupchat";
  if (message.conference) {
    message.nick = from.section('/', 1);
    const auto room = FRooms.find(message.from);
    // The room sends the user's own messages back: they were shown when sent.
    if (room == FRooms.end() || message.nick.isEmpty() || message.nick == room->second) return;
  }
  // A message sent again after its sender lost the connection arrives twice with one id.
  if (!message.id.isEmpty() && !FSeen.insert(message.from + "/" + message.nick + "#" + message.id).second) return;
  emit MessageReceived(message);
}

}  // namespace lexovar::xmpp
