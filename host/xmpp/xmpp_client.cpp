// One Jabber account's connection through libstrophe, driven from the Qt event loop.
#include "host/xmpp/xmpp_client.h"

#include <strophe.h>

#include <QDnsLookup>
#include <QHostInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace lexovar::xmpp {

namespace {

constexpr int kPollMilliseconds = 5;
constexpr int kReadsPerPoll = 16;
constexpr int kLongestBackoffSeconds = 60;
constexpr size_t kMessagesPerPing = 200;
constexpr int kWatchMilliseconds = 1000;
constexpr int kLossesBeforeRefusal = 2;
constexpr int kClosingRounds = 20;
constexpr unsigned long kClosingRoundMilliseconds = 10;
const char* const kPingNamespace = "urn:xmpp:ping";
const char* const kRosterNamespace = "jabber:iq:roster";
const char* const kMucNamespace = "http://jabber.org/protocol/muc";
const char* const kMucUserNamespace = "http://jabber.org/protocol/muc#user";
const char* const kStanzaIdNamespace = "urn:xmpp:sid:0";
const char* const kDiscoInfoNamespace = "http://jabber.org/protocol/disco#info";
const char* const kBlockingNamespace = "urn:xmpp:blocking";
const char* const kCarbonsNamespace = "urn:xmpp:carbons:2";
const char* const kForwardNamespace = "urn:xmpp:forward:0";

// By xmpp_error_type_t.
constexpr const char* kStreamErrorNames[] = {
    "bad-format", "bad-namespace-prefix", "conflict", "connection-timeout", "host-gone", "host-unknown",
    "improper-addressing", "internal-server-error", "invalid-from", "invalid-id", "invalid-namespace", "invalid-xml",
    "not-authorized", "policy-violation", "remote-connection-failed", "resource-constraint", "restricted-xml",
    "see-other-host", "system-shutdown", "undefined-condition", "unsupported-encoding", "unsupported-stanza-type",
    "unsupported-version", "not-well-formed"};

// The stream errors a server gives for what it was sent, rather than for its own state.
bool RefusesContent(xmpp_error_type_t type) {
  switch (type) {
    case XMPP_SE_BAD_FORMAT: case XMPP_SE_BAD_NS_PREFIX: case XMPP_SE_INVALID_NS: case XMPP_SE_INVALID_XML:
    case XMPP_SE_POLICY_VIOLATION: case XMPP_SE_RESTRICTED_XML: case XMPP_SE_UNSUPPORTED_ENCODING:
    case XMPP_SE_UNSUPPORTED_STANZA_TYPE: case XMPP_SE_XML_NOT_WELL_FORMED:
      return true;
    default:
      return false;
  }
}

std::string DomainOf(const std::string& jid) { return jid.substr(jid.find('@') + 1); }

// Hex of `words` random 32-bit words from the system's source: ids and resources nobody guesses.
QString RandomHex(int words) {
  QString hex;
  for (int i = 0; i < words; ++i) hex += QString("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QChar(u'0'));
  return hex;
}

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

QString ChildText(xmpp_ctx_t* context, xmpp_stanza_t* element) {
  char* text = element == nullptr ? nullptr : xmpp_stanza_get_text(element);
  const QString result = Text(text);
  if (text != nullptr) xmpp_free(context, text);
  return result;
}

// "condition (the server's words)" of a stanza's <error/>.
QString StanzaErrorText(xmpp_ctx_t* context, xmpp_stanza_t* stanza) {
  xmpp_stanza_t* error = xmpp_stanza_get_child_by_name(stanza, "error");
  if (error == nullptr) return "error";
  QString condition = "error";
  QString words;
  for (xmpp_stanza_t* child = xmpp_stanza_get_children(error); child != nullptr; child = xmpp_stanza_get_next(child)) {
    const char* name = xmpp_stanza_get_name(child);
    if (name == nullptr || !xmpp_stanza_is_tag(child)) continue;
    if (std::strcmp(name, "text") == 0) {
      words = ChildText(context, child);
    } else if (condition == "error") {
      condition = Text(name);
    }
  }
  return words.isEmpty() ? condition : condition + " (" + words + ")";
}

QString StreamErrorText(const xmpp_stream_error_t* error) {
  if (error == nullptr) return {};
  const auto index = static_cast<size_t>(error->type);
  QString text = index < std::size(kStreamErrorNames) ? kStreamErrorNames[index] : "stream error";
  if (error->text != nullptr && *error->text != '\0') text += " (" + Text(error->text) + ")";
  return text;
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

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::Resolving: return "while looking up the server";
    case Stage::Connecting: return "while connecting";
    case Stage::Tls: return "while setting up TLS";
    case Stage::Login: return "while logging in";
    default: return "while sending";
  }
}

bool AnswersForTheServer(const char* from, const std::string& accountJid) {
  if (from == nullptr || *from == '\0') return true;
  const std::string sender = NormalizedBareJid(from);
  return sender == accountJid || sender == DomainOf(accountJid);
}

QString XmlSafeText(const QString& text) {
  QString safe;
  safe.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      safe += text[i];
      safe += text[++i];
      continue;
    }
    const bool allowed = unit == u'\t' || unit == u'\n' || unit == u'\r' || (unit >= 0x20 && unit < 0xD800) ||
                         (unit >= 0xE000 && unit <= 0xFFFD);
    if (allowed) safe += text[i];
  }
  return safe;
}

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

  static void Connection(xmpp_conn_t* connection, xmpp_conn_event_t event, int error, xmpp_stream_error_t* streamError,
                         void* self) {
    auto* client = static_cast<XmppClient*>(self);
    // A connection already let go may still report its end while it is released.
    if (client->FClosing || connection != client->FConnection) return;
    if (event == XMPP_CONN_CONNECT) {
      client->OnConnected();
    } else if (event == XMPP_CONN_DISCONNECT || event == XMPP_CONN_FAIL) {
      client->OnDisconnected(error, StreamErrorText(streamError), streamError != nullptr && RefusesContent(streamError->type));
    }
  }

  static int Stanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto* client = static_cast<XmppClient*>(self);
    client->FLastHeard = QDateTime::currentDateTimeUtc();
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
    xmpp_stanza_t* roster = xmpp_stanza_get_child_by_name_and_ns(stanza, "query", kRosterNamespace);
    const bool rosterPush =
        roster != nullptr && AnswersForTheServer(from, client->FAccount.jid) && std::strcmp(type, "set") == 0;
    const bool disco = std::strcmp(type, "get") == 0 &&
                       xmpp_stanza_get_child_by_name_and_ns(stanza, "query", kDiscoInfoNamespace) != nullptr;
    const bool served =
        rosterPush || disco || xmpp_stanza_get_child_by_name_and_ns(stanza, "ping", kPingNamespace) != nullptr;
    if (rosterPush) client->OnRoster(roster, true);
    xmpp_stanza_t* reply = xmpp_iq_new(client->FContext, served ? "result" : "error", id == nullptr ? "" : id);
    if (from != nullptr) xmpp_stanza_set_to(reply, from);
    if (disco) AddFeatures(client->FContext, reply);
    if (!served) {
      xmpp_stanza_t* error = Adopt(reply, NewElement(client->FContext, "error"));
      xmpp_stanza_set_attribute(error, "type", "cancel");
      Adopt(error, NewElement(client->FContext, "service-unavailable", "urn:ietf:params:xml:ns:xmpp-stanzas"));
    }
    client->Send(reply);
  }

  // What the client does, for disco#info (XEP-0030).
  static void AddFeatures(xmpp_ctx_t* context, xmpp_stanza_t* reply) {
    xmpp_stanza_t* query = Adopt(reply, NewElement(context, "query", kDiscoInfoNamespace));
    xmpp_stanza_t* identity = Adopt(query, NewElement(context, "identity"));
    xmpp_stanza_set_attribute(identity, "category", "client");
    xmpp_stanza_set_attribute(identity, "type", "pc");
    xmpp_stanza_set_attribute(identity, "name", "Lexovar");
    for (const char* feature : {kDiscoInfoNamespace, kPingNamespace, kMucNamespace, kStanzaIdNamespace}) {
      xmpp_stanza_set_attribute(Adopt(query, NewElement(context, "feature")), "var", feature);
    }
  }

  // An answer with the id of a request counts only from the server: the ids are random, and
  // this keeps a guessed one from counting too. A forged answer leaves the handler waiting.
  static bool FromServer(XmppClient* client, xmpp_stanza_t* stanza) {
    client->FLastHeard = QDateTime::currentDateTimeUtc();
    return AnswersForTheServer(xmpp_stanza_get_from(stanza), client->FAccount.jid);
  }

  static int Pong(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto* client = static_cast<XmppClient*>(self);
    if (!FromServer(client, stanza)) return 1;
    const char* id = xmpp_stanza_get_id(stanza);
    if (id != nullptr) client->OnPong(id);
    return 0;
  }

  static int ServerFeatures(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto* client = static_cast<XmppClient*>(self);
    if (!FromServer(client, stanza)) return 1;
    xmpp_stanza_t* query = xmpp_stanza_get_child_by_name_and_ns(stanza, "query", kDiscoInfoNamespace);
    for (xmpp_stanza_t* child = query == nullptr ? nullptr : xmpp_stanza_get_children(query); child != nullptr;
         child = xmpp_stanza_get_next(child)) {
      const char* feature = xmpp_stanza_get_attribute(child, "var");
      if (feature != nullptr && std::strcmp(feature, kBlockingNamespace) == 0) client->FServerBlocks = true;
      if (feature != nullptr && std::strcmp(feature, kCarbonsNamespace) == 0) client->EnableCarbons();
    }
    if (client->FServerBlocks) {
      for (const QString& jid : client->FBlocked) client->SendBlock(jid);
    }
    return 0;
  }

  static int CarbonsEnabled(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto* client = static_cast<XmppClient*>(self);
    if (!FromServer(client, stanza)) return 1;
    const char* type = xmpp_stanza_get_type(stanza);
    client->FCarbonsOn = type != nullptr && std::strcmp(type, "result") == 0;
    return 0;
  }

  static int RosterResult(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto* client = static_cast<XmppClient*>(self);
    if (!FromServer(client, stanza)) return 1;
    xmpp_stanza_t* query = xmpp_stanza_get_child_by_name_and_ns(stanza, "query", kRosterNamespace);
    if (query != nullptr) client->OnRoster(query, false);
    // Presence after the roster, so that the contacts' presence finds them.
    client->Send(xmpp_presence_new(client->FContext));
    for (auto& [room, state] : client->FRooms) client->SendRoomJoin(room, state);
    client->AskServerFeatures();
    client->FReachedOnline = true;
    client->FStage = Stage::Online;
    client->FOnlineSince = QDateTime::currentDateTimeUtc();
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
    if (!client->FGiveUpReason.empty()) return;  // the client's own reason stands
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
  FWatchTimer.setInterval(kWatchMilliseconds);
  connect(&FWatchTimer, &QTimer::timeout, this, &XmppClient::Watch);
  FAccount.jid = NormalizedBareJid(FAccount.jid);
  // A resource of its own for each client, so that two copies of one account never push each
  // other off the server.
  FResource = FAccount.resource.empty() ? "lexovar." + RandomHex(2).toStdString() : FAccount.resource;
}

XmppClient::~XmppClient() {
  FClosing = true;
  // A stream closed cleanly ends the session on the server at once; a moment at most.
  if (FConnection != nullptr && xmpp_conn_is_connected(FConnection) != 0) {
    xmpp_disconnect(FConnection);
    for (int round = 0; round < kClosingRounds && xmpp_conn_is_connected(FConnection) != 0; ++round) {
      xmpp_run_once(FContext, kClosingRoundMilliseconds);
    }
  }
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
  FWatchTimer.stop();
}

// libstrophe would look the server up itself, waiting on the resolver, and try only one record:
// Qt's lookups answer in the event loop instead, and libstrophe gets one address at a time. The
// certificate is still checked against the JID's domain.
void XmppClient::StartConnection() {
  ReleaseConnection();
  const uint64_t attempt = ++FAttempt;
  FReachedOnline = false;
  FLoginRefused = false;
  FRefusedCertificate.reset();
  FLastError.clear();
  FGiveUpReason.clear();
  FStage = Stage::Resolving;
  FStageStarted = QDateTime::currentDateTimeUtc();
  FWatchTimer.start();
  SetState(ConnectionState::Connecting);
  if (!FGivenRecords.empty()) {
    TryRecords(FGivenRecords);
  } else if (!FAccount.server.empty()) {
    TryRecords({ManualRecord(FAccount.server, FAccount.port, FAccount.directTls)});
  } else {
    LookUpServiceRecords(attempt);
  }
}

// Both kinds of record of the domain, as one list (XEP-0368); without any, the domain itself.
void XmppClient::LookUpServiceRecords(uint64_t attempt) {
  const std::string domain = DomainOf(FAccount.jid);
  auto found = std::make_shared<std::vector<ServiceRecord>>();
  auto pending = std::make_shared<int>(2);
  for (const auto& [service, directTls] : {std::pair{"_xmpps-client._tcp.", true}, std::pair{"_xmpp-client._tcp.", false}}) {
    auto* lookup = new QDnsLookup(QDnsLookup::SRV, service + QString::fromStdString(domain), this);
    connect(lookup, &QDnsLookup::finished, this, [this, lookup, attempt, domain, found, pending, directTls] {
      lookup->deleteLater();
      if (lookup->error() == QDnsLookup::NoError) {
        for (const auto& record : lookup->serviceRecords()) {
          found->push_back(ServiceRecord{record.target().toStdString(), record.port(), record.priority(), record.weight(), directTls});
        }
      }
      if (--*pending > 0 || attempt != FAttempt) return;
      std::vector<ServiceRecord> records = OrderServiceRecords(*found, [](uint32_t highest) {
        return static_cast<uint32_t>(QRandomGenerator::global()->bounded(quint64{highest} + 1));
      });
      if (found->empty()) records.push_back(FallbackRecord(domain));
      for (auto& record : records) {
        if (FAccount.port != 0) record.port = static_cast<uint16_t>(FAccount.port);
      }
      TryRecords(std::move(records));
    });
    lookup->lookup();
  }
}

void XmppClient::TryRecords(std::vector<ServiceRecord> records) {
  FRecordsLeft.assign(records.begin(), records.end());
  FAddressesLeft.clear();
  if (FRecordsLeft.empty()) FLastError = "the domain's DNS names no Jabber server for it";
  TryNextEndpoint();
}

// The next address of the record being tried, else the next record, whose addresses are looked up
// first. Each gets the whole patience of a login.
void XmppClient::TryNextEndpoint() {
  ReleaseConnection();
  FStageStarted = QDateTime::currentDateTimeUtc();
  FWatchTimer.start();
  if (!FAddressesLeft.empty()) {
    const std::string address = FAddressesLeft.front();
    FAddressesLeft.pop_front();
    Open(address, FRecord);
    return;
  }
  if (FRecordsLeft.empty()) {  // every one failed: the last one's error stands
    OnDisconnected(0);
    return;
  }
  FRecord = FRecordsLeft.front();
  FRecordsLeft.pop_front();
  FStage = Stage::Resolving;
  const uint64_t attempt = FAttempt;
  const QString host = QString::fromStdString(FRecord.target);
  QHostInfo::lookupHost(host, this, [this, attempt, host](const QHostInfo& info) {
    if (attempt != FAttempt) return;  // disconnected or started again meanwhile
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) FLastError = "cannot find the address of " + host.toStdString();
    for (const auto& address : info.addresses()) FAddressesLeft.push_back(address.toString().toStdString());
    TryNextEndpoint();
  });
}

// A connection that ended before the login finished moves on to the next address or record; a
// refused login or certificate is the account's own answer, wherever it is asked.
bool XmppClient::TryAnotherEndpoint() {
  if (!FWanted || FReachedOnline || FLoginRefused || FRefusedCertificate) return false;
  if (FAddressesLeft.empty() && FRecordsLeft.empty()) return false;
  const uint64_t attempt = FAttempt;
  // libstrophe may still be inside its call for the connection that ended: it is let go after.
  QTimer::singleShot(0, this, [this, attempt] {
    if (attempt == FAttempt) TryNextEndpoint();
  });
  return true;
}

void XmppClient::Open(const std::string& address, const ServiceRecord& record) {
  FConnection = xmpp_conn_new(FContext);
  // Every connection is new (nothing is resumed): with stream management the server would keep
  // each ended session waiting to be resumed, online under its random resource for minutes and
  // given a copy of every message to the account.
  long flags = XMPP_CONN_FLAG_MANDATORY_TLS | XMPP_CONN_FLAG_DISABLE_SM;
  if (record.directTls) flags |= XMPP_CONN_FLAG_LEGACY_SSL;
  xmpp_conn_set_flags(FConnection, flags);
  FStage = Stage::Connecting;
  FLastError.clear();
  FGiveUpReason.clear();
  const std::string fullJid = FAccount.jid + "/" + FResource;
  xmpp_conn_set_jid(FConnection, fullJid.c_str());
  xmpp_conn_set_pass(FConnection, FPassword.c_str());
  xmpp_conn_set_password_retries(FConnection, 1);
  xmpp_conn_set_certfail_handler(FConnection, &Callbacks::Certificate);
  xmpp_handler_add(FConnection, &Callbacks::Stanza, nullptr, nullptr, nullptr, this);
  FPollTimer.start();
  if (xmpp_connect_client(FConnection, address.c_str(), record.port, &Callbacks::Connection, this) != XMPP_EOK) {
    OnDisconnected(0);
  }
}

void XmppClient::Poll() {
  // libstrophe may call back into this object and end the connection in any of these rounds.
  for (int round = 0; round < kReadsPerPoll && FConnection != nullptr; ++round) xmpp_run_once(FContext, 0);
  NoteStage();
}

// Once the socket is connected the stream opens and TLS starts; once it is secured, the login.
void XmppClient::NoteStage() {
  if (FConnection == nullptr || FStage == Stage::Online || FStage == Stage::Resolving) return;
  if (xmpp_conn_is_connected(FConnection) != 0) FStage = xmpp_conn_is_secured(FConnection) != 0 ? Stage::Login : Stage::Tls;
}

// A login that does not finish, or a server that stops answering, ends the connection: it is
// then retried like a dropped one, and the reason names how far it got.
void XmppClient::Watch() {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  if (FState == ConnectionState::Connecting) {
    if (FStageStarted.msecsTo(now) > FPatience.login.count()) {
      GiveUpOnConnection("no answer within " + std::to_string(FPatience.login.count() / 1000) + " s");
    }
    return;
  }
  if (FState != ConnectionState::Online) return;
  for (const auto& [id, ping] : FPings) {
    if (ping.sent.msecsTo(now) > FPatience.answer.count()) {
      GiveUpOnConnection("the server stopped answering for " + std::to_string(FPatience.answer.count() / 1000) + " s");
      return;
    }
  }
  if (FPings.empty() && FLastHeard.msecsTo(now) > FPatience.idle.count()) SendPing();
}

void XmppClient::GiveUpOnConnection(const std::string& reason) {
  ++FAttempt;  // a lookup still under way finds nothing to connect
  FGiveUpReason = reason;
  FLastError = reason;
  // A server that stopped answering would not close the stream either: the socket goes now.
  ReleaseConnection();
  OnDisconnected(0);
}

void XmppClient::SetState(ConnectionState state) {
  if (FState == state) return;
  FState = state;
  emit StateChanged(state);
}

void XmppClient::Ask(const char* type, const char* element, const char* ns, const char* to,
                     int (*answer)(xmpp_conn_t*, xmpp_stanza_t*, void*)) {
  const std::string id = Utf8(NewId());
  xmpp_stanza_t* iq = xmpp_iq_new(FContext, type, id.c_str());
  if (to != nullptr) xmpp_stanza_set_to(iq, to);
  Adopt(iq, NewElement(FContext, element, ns));
  xmpp_id_handler_add(FConnection, answer, id.c_str(), this);
  Send(iq);
}

void XmppClient::OnConnected() {
  // The roster first: the account is online once its contacts are known (RosterResult).
  Ask("get", "query", kRosterNamespace, nullptr, &Callbacks::RosterResult);
}

QString XmppClient::NewId() const { return RandomHex(4); }

void XmppClient::OnDisconnected(int error, const QString& streamError, bool contentRefused) {
  FWatchTimer.stop();
  FPings.clear();
  FCarbonsOn = false;
  if (TryAnotherEndpoint()) return;
  const bool wasOnline = FStage == Stage::Online;
  const QString reason = !streamError.isEmpty() ? "the server closed the stream: " + streamError
                         : !FLastError.empty()  ? Text(FLastError.c_str())
                         : error != 0           ? Text(std::strerror(error))
                                                : QString("the connection was closed");
  // A connection the client gave up on (a stalled login, a server gone silent) says nothing
  // about what was sent on it.
  std::vector<std::pair<OutgoingMessage, QString>> refused;
  if (FGiveUpReason.empty()) refused = TakeOutMessageAtFault(reason, contentRefused);
  for (auto& waiting : FOutgoing) waiting.written = false;
  for (auto& [jid, room] : FRooms) room.joined = false;
  for (auto& [jid, contact] : FRoster) contact.presence.clear();
  emit RosterChanged();
  Refuse(std::move(refused));
  // A session that lasted resets the backoff; short ones, whatever ended them, let it grow.
  if (wasOnline && FOnlineSince.msecsTo(QDateTime::currentDateTimeUtc()) >= FPatience.stable.count()) FBackoffSeconds = 1;
  if (FRefusedCertificate) {
    FWanted = false;
    SetState(ConnectionState::Offline);
    emit CertificateRefused(*FRefusedCertificate);
    emit Failed(Failure::UntrustedCertificate, CertificateRefusal(*FRefusedCertificate));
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
  FLastError = QString("%1: %2").arg(StageName(FStage), reason).toStdString();
  if (!FReachedOnline) {
    emit Failed(Failure::NoConnection,
                QString("No connection to the server of %1 (%2).").arg(Text(FAccount.jid.c_str()), Text(FLastError.c_str())));
  }
  ScheduleReconnect();
}

// The message at fault, when the server closes the connection for what it was sent, is among
// those not yet confirmed: they go out one by one, and the one that ends the connection alone
// is taken out of the queue instead of being sent on every reconnection.
std::vector<std::pair<OutgoingMessage, QString>> XmppClient::TakeOutMessageAtFault(const QString& reason, bool contentRefused) {
  std::vector<std::pair<OutgoingMessage, QString>> refused;
  std::vector<std::deque<Waiting>::iterator> open;
  for (auto it = FOutgoing.begin(); it != FOutgoing.end(); ++it) {
    if (it->written) open.push_back(it);
  }
  if (open.size() == 1 && open.front()->sequence <= FCarefulThrough) {
    if (contentRefused || ++open.front()->lostAlone >= kLossesBeforeRefusal) {
      refused.emplace_back(open.front()->message, "the server ended the connection on it: " + reason);
      FOutgoing.erase(open.front());
    }
  } else if (!open.empty()) {
    FCarefulThrough = std::max(FCarefulThrough, open.back()->sequence);
  }
  return refused;
}

QString CertificateRefusal(const CertificateInfo& certificate) {
  const QString fingerprint = Text(PrintableFingerprint(certificate.fingerprint).c_str());
  if (!certificate.acceptedBefore.empty()) {
    return QString("The server's certificate has CHANGED since it was accepted: the accepted one's SHA-256 fingerprint "
                   "is %1, this one's is %2 (valid from %3 to %4). Someone may be between you and the server; "
                   "accept the new one with --accept-certificate only once you know why it changed.")
        .arg(Text(PrintableFingerprint(certificate.acceptedBefore).c_str()), fingerprint,
             Text(certificate.notBefore.c_str()), Text(certificate.notAfter.c_str()));
  }
  return QString("The server's certificate is not trusted (%1); its SHA-256 fingerprint is %2.")
      .arg(Text(certificate.problem.c_str()), fingerprint);
}

void XmppClient::ScheduleReconnect() {
  SetState(ConnectionState::WaitingToReconnect);
  FReconnectTimer.start(FBackoffSeconds * 1000);
  FBackoffSeconds = std::min(FBackoffSeconds * 2, kLongestBackoffSeconds);
}

bool XmppClient::CheckCertificate(const CertificateInfo& certificate) {
  if (!FAccount.acceptedFingerprint.empty() && certificate.fingerprint == FAccount.acceptedFingerprint) return true;
  FRefusedCertificate = std::make_unique<CertificateInfo>(certificate);
  FRefusedCertificate->acceptedBefore = FAccount.acceptedFingerprint;
  return false;
}

void XmppClient::Send(xmpp_stanza_t* stanza) {
  if (FConnection != nullptr && xmpp_conn_is_connected(FConnection)) xmpp_send(FConnection, stanza);
  xmpp_stanza_release(stanza);
}

QString XmppClient::Queue(const QString& to, const QString& text, bool conference) {
  const QString id = NewId();
  FOutgoing.push_back(Waiting{OutgoingMessage{id, to, XmlSafeText(text), conference}, ++FNextSequence, false});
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

void XmppClient::Refuse(std::vector<std::pair<OutgoingMessage, QString>> refused) {
  for (const auto& [message, reason] : refused) emit Refused(message, reason);
}

void XmppClient::Flush() {
  if (FState != ConnectionState::Online) return;
  std::vector<std::pair<OutgoingMessage, QString>> refused;
  bool onTheirWay = std::any_of(FOutgoing.begin(), FOutgoing.end(), [](const Waiting& waiting) { return waiting.written; });
  size_t sinceLastPing = 0;
  for (auto it = FOutgoing.begin(); it != FOutgoing.end();) {
    if (it->written) {
      ++it;
      continue;
    }
    if (it->message.conference) {
      const auto room = FRooms.find(QString::fromStdString(NormalizedBareJid(Utf8(it->message.to))));
      if (room == FRooms.end() || !room->second.refusal.isEmpty()) {
        const QString why = room == FRooms.end() ? QString("not in the room %1").arg(it->message.to)
                                                 : QString("could not join the room %1: %2").arg(it->message.to, room->second.refusal);
        refused.emplace_back(it->message, why);
        it = FOutgoing.erase(it);
        continue;
      }
      if (!room->second.joined) {  // goes out once the room has let us in
        ++it;
        continue;
      }
    }
    if (it->sequence <= FCarefulThrough) {
      if (onTheirWay) break;
      Write(*it);
      SendPing();
      break;
    }
    Write(*it);
    onTheirWay = true;
    if (++sinceLastPing == kMessagesPerPing) {
      SendPing();
      sinceLastPing = 0;
    }
    ++it;
  }
  if (sinceLastPing > 0) SendPing();
  Refuse(std::move(refused));
}

void XmppClient::Write(Waiting& waiting) {
  const OutgoingMessage& message = waiting.message;
  const std::string id = Utf8(message.id);
  xmpp_stanza_t* stanza =
      xmpp_message_new(FContext, message.conference ? "groupchat" : "chat", Utf8(message.to).c_str(), id.c_str());
  xmpp_message_set_body(stanza, Utf8(message.text).c_str());
  // The same origin-id on a copy sent again lets the receiver drop it (XEP-0359).
  xmpp_stanza_set_attribute(Adopt(stanza, NewElement(FContext, "origin-id", kStanzaIdNamespace)), "id", id.c_str());
  Send(stanza);
  waiting.written = true;
}

void XmppClient::SendPing() {
  uint64_t lastWritten = 0;
  for (const auto& waiting : FOutgoing) {
    if (waiting.written) lastWritten = waiting.sequence;
  }
  const std::string id = Utf8(NewId());
  xmpp_stanza_t* iq = xmpp_iq_new(FContext, "get", id.c_str());
  xmpp_stanza_set_to(iq, DomainOf(FAccount.jid).c_str());
  Adopt(iq, NewElement(FContext, "ping", kPingNamespace));
  FPings[id] = Ping{lastWritten, QDateTime::currentDateTimeUtc()};
  xmpp_id_handler_add(FConnection, &Callbacks::Pong, id.c_str(), this);
  Send(iq);
}

void XmppClient::OnPong(const std::string& id) {
  const auto ping = FPings.find(id);
  if (ping == FPings.end()) return;
  const uint64_t covered = ping->second.covered;
  FPings.erase(ping);
  // The queue is in sequence order; messages still waiting among those covered (a room joined
  // late) stay.
  std::vector<OutgoingMessage> taken;
  for (auto it = FOutgoing.begin(); it != FOutgoing.end() && it->sequence <= covered;) {
    if (it->written) {
      taken.push_back(it->message);
      it = FOutgoing.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& message : taken) emit Taken(message);
  if (FCarefulThrough > 0) Flush();
}

void XmppClient::SendPresenceTo(const QString& to, const char* type) {
  xmpp_stanza_t* presence = xmpp_presence_new(FContext);
  xmpp_stanza_set_to(presence, Utf8(to).c_str());
  if (type != nullptr) xmpp_stanza_set_type(presence, type);
  Send(presence);
}

// A refusal holds until the room is asked again: a nickname taken then may be free now.
void XmppClient::SendRoomJoin(const QString& room, Room& state) {
  state.refusal.clear();
  xmpp_stanza_t* presence = xmpp_presence_new(FContext);
  xmpp_stanza_set_to(presence, Utf8(room + "/" + state.nick).c_str());
  xmpp_stanza_t* muc = Adopt(presence, NewElement(FContext, "x", kMucNamespace));
  // The room's past is not ours to show again on every join.
  xmpp_stanza_t* history = Adopt(muc, NewElement(FContext, "history"));
  xmpp_stanza_set_attribute(history, "maxstanzas", "0");
  Send(presence);
}

void XmppClient::JoinRoom(const QString& room, const QString& nick) {
  const QString key = QString::fromStdString(NormalizedBareJid(Utf8(room)));
  Room& state = FRooms[key] = Room{nick, false, {}};
  if (FState == ConnectionState::Online) SendRoomJoin(key, state);
}

bool XmppClient::Joined(const QString& room) const {
  const auto found = FRooms.find(QString::fromStdString(NormalizedBareJid(Utf8(room))));
  return found != FRooms.end() && found->second.joined;
}

void XmppClient::LeaveRoom(const QString& room) {
  const auto found = FRooms.find(QString::fromStdString(NormalizedBareJid(Utf8(room))));
  if (found == FRooms.end()) return;
  if (FState == ConnectionState::Online) SendPresenceTo(found->first + "/" + found->second.nick, "unavailable");
  FRooms.erase(found);
}

void XmppClient::SendRosterSet(const QString& jid, const QString& name, bool remove) {
  xmpp_stanza_t* iq = xmpp_iq_new(FContext, "set", Utf8(NewId()).c_str());
  xmpp_stanza_t* query = Adopt(iq, NewElement(FContext, "query", kRosterNamespace));
  xmpp_stanza_t* item = Adopt(query, NewElement(FContext, "item"));
  xmpp_stanza_set_attribute(item, "jid", Utf8(jid).c_str());
  if (remove) xmpp_stanza_set_attribute(item, "subscription", "remove");
  if (!remove && !name.isEmpty()) xmpp_stanza_set_attribute(item, "name", Utf8(name).c_str());
  Send(iq);
}

void XmppClient::AddContact(const QString& jid, const QString& name) {
  const QString bare = QString::fromStdString(NormalizedBareJid(Utf8(jid)));
  SendRosterSet(bare, name, false);
  SendPresenceTo(bare, "subscribe");
}

void XmppClient::RemoveContact(const QString& jid) { SendRosterSet(QString::fromStdString(NormalizedBareJid(Utf8(jid))), QString(), true); }

void XmppClient::AskServerFeatures() {
  Ask("get", "query", kDiscoInfoNamespace, DomainOf(FAccount.jid).c_str(), &Callbacks::ServerFeatures);
}

void XmppClient::EnableCarbons() { Ask("set", "enable", kCarbonsNamespace, nullptr, &Callbacks::CarbonsEnabled); }

void XmppClient::SendBlock(const QString& jid) {
  xmpp_stanza_t* iq = xmpp_iq_new(FContext, "set", Utf8(NewId()).c_str());
  xmpp_stanza_t* block = Adopt(iq, NewElement(FContext, "block", kBlockingNamespace));
  xmpp_stanza_set_attribute(Adopt(block, NewElement(FContext, "item")), "jid", Utf8(jid).c_str());
  Send(iq);
}

void XmppClient::Block(const QString& jid) {
  const QString bare = QString::fromStdString(NormalizedBareJid(Utf8(jid)));
  FBlocked.insert(bare);
  if (FServerBlocks && FState == ConnectionState::Online) SendBlock(bare);
}

void XmppClient::AnswerSubscription(const QString& jid, bool allow) {
  SendPresenceTo(jid, allow ? "subscribed" : "unsubscribed");
  if (allow && FRoster.count(jid) == 0) SendPresenceTo(jid, "subscribe");
}

QString XmppClient::RosterName(const QString& jid) const {
  const auto found = FRoster.find(QString::fromStdString(NormalizedBareJid(Utf8(jid))));
  return found == FRoster.end() ? QString() : found->second.name;
}

void XmppClient::OnRoster(xmpp_stanza_t* query, bool push) {
  if (!push) FRoster.clear();
  for (xmpp_stanza_t* item = xmpp_stanza_get_children(query); item != nullptr; item = xmpp_stanza_get_next(item)) {
    const char* name = xmpp_stanza_get_name(item);
    if (name == nullptr || std::strcmp(name, "item") != 0) continue;
    const char* jidText = xmpp_stanza_get_attribute(item, "jid");
    if (jidText == nullptr || *jidText == '\0') continue;
    const QString jid = QString::fromStdString(NormalizedBareJid(jidText));
    const QString subscription = Text(xmpp_stanza_get_attribute(item, "subscription"));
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
  const char* fromText = xmpp_stanza_get_from(stanza);
  if (fromText == nullptr) return;
  const QString from = Text(fromText);
  const QString bare = QString::fromStdString(NormalizedBareJid(fromText));
  const QString type = Text(xmpp_stanza_get_type(stanza));
  if (FBlocked.contains(bare)) return;
  const auto room = FRooms.find(bare);
  if (room != FRooms.end()) {
    OnRoomPresence(room->second, room->first, from.section('/', 1), type, stanza);
    return;
  }
  if (type == "subscribe") {
    emit SubscriptionRequested(bare);
    return;
  }
  const auto contact = FRoster.find(bare);
  if (contact == FRoster.end()) return;
  if (type == "unavailable") {
    contact->second.presence.clear();
  } else if (type.isEmpty()) {
    const QString show = ChildText(FContext, xmpp_stanza_get_child_by_name(stanza, "show"));
    contact->second.presence = show.isEmpty() ? QString("online") : show;
  } else {
    return;
  }
  emit RosterChanged();
}

// The room answers a join with our own presence (status 110) or with an error, such as a
// nickname already taken; messages to it wait for the one and are refused on the other.
void XmppClient::OnRoomPresence(Room& room, const QString& roomJid, const QString& nick, const QString& type,
                                xmpp_stanza_t* stanza) {
  xmpp_stanza_t* x = xmpp_stanza_get_child_by_name_and_ns(stanza, "x", kMucUserNamespace);
  bool self = nick == room.nick;
  for (xmpp_stanza_t* child = x == nullptr ? nullptr : xmpp_stanza_get_children(x); child != nullptr;
       child = xmpp_stanza_get_next(child)) {
    const char* code = xmpp_stanza_get_attribute(child, "code");
    if (code != nullptr && std::strcmp(code, "110") == 0) self = true;
  }
  if (type == "error") {
    room.joined = false;
    room.refusal = StanzaErrorText(FContext, stanza);
    const QString refusal = room.refusal;
    emit RoomRefused(roomJid, refusal);
    Flush();
    return;
  }
  if (!self) return;
  room.joined = type != "unavailable";
  if (!room.joined) return;
  room.refusal.clear();
  Flush();
}

void XmppClient::OnMessageError(xmpp_stanza_t* stanza) {
  const char* id = xmpp_stanza_get_id(stanza);
  if (id == nullptr) return;
  const std::string sender = NormalizedBareJid(Text(xmpp_stanza_get_from(stanza)).toStdString());
  const auto found = std::find_if(FOutgoing.begin(), FOutgoing.end(), [&](const Waiting& waiting) {
    if (!waiting.written || waiting.message.id != Text(id)) return false;
    // The bounce comes from the address it was sent to, or from that address's server.
    const std::string to = NormalizedBareJid(Utf8(waiting.message.to));
    return sender.empty() || sender == to || sender == DomainOf(to) || sender == DomainOf(FAccount.jid);
  });
  if (found == FOutgoing.end()) return;
  std::vector<std::pair<OutgoingMessage, QString>> refused{{found->message, StanzaErrorText(FContext, stanza)}};
  FOutgoing.erase(found);
  Refuse(std::move(refused));
}

void XmppClient::OnMessage(xmpp_stanza_t* stanza) {
  const QString type = Text(xmpp_stanza_get_type(stanza));
  if (type == "error") {
    OnMessageError(stanza);
    return;
  }
  xmpp_stanza_t* sent = xmpp_stanza_get_child_by_name_and_ns(stanza, "sent", kCarbonsNamespace);
  xmpp_stanza_t* received = xmpp_stanza_get_child_by_name_and_ns(stanza, "received", kCarbonsNamespace);
  if (sent != nullptr || received != nullptr) {
    OnCarbon(stanza, sent, received);
    return;
  }
  Deliver(stanza, false);
}

// A copy of a message of the account's other clients counts only from the account's own bare
// JID (or the server, which names no sender): anybody else could wrap a message of their making
// and have it shown as the user's own or as a contact's.
void XmppClient::OnCarbon(xmpp_stanza_t* stanza, xmpp_stanza_t* sent, xmpp_stanza_t* received) {
  const char* from = xmpp_stanza_get_from(stanza);
  const bool fromAccount = from == nullptr || (std::strchr(from, '/') == nullptr && NormalizedBareJid(from) == FAccount.jid);
  if (!fromAccount) return;
  xmpp_stanza_t* forwarded = xmpp_stanza_get_child_by_name_and_ns(sent != nullptr ? sent : received, "forwarded", kForwardNamespace);
  xmpp_stanza_t* message = forwarded == nullptr ? nullptr : xmpp_stanza_get_child_by_name(forwarded, "message");
  if (message == nullptr) return;
  // A room sends its messages to every client of the account itself.
  if (Text(xmpp_stanza_get_type(message)) == "groupchat" || Text(xmpp_stanza_get_type(message)) == "error") return;
  Deliver(message, sent != nullptr);
}

void XmppClient::Deliver(xmpp_stanza_t* stanza, bool sentElsewhere) {
  const QString type = Text(xmpp_stanza_get_type(stanza));
  char* body = xmpp_message_get_body(stanza);
  if (body == nullptr) return;
  IncomingMessage message;
  message.text = Text(body);
  xmpp_free(FContext, body);
  // A copy of the user's own message is shown in the chat with whom it went to.
  const char* peerText = sentElsewhere ? xmpp_stanza_get_to(stanza) : xmpp_stanza_get_from(stanza);
  if (peerText == nullptr || *peerText == '\0') return;  // nobody to show it from or to answer
  const QString peer = Text(peerText);
  message.from = QString::fromStdString(NormalizedBareJid(peerText));
  if (!sentElsewhere && FBlocked.contains(message.from)) return;
  message.id = Text(xmpp_stanza_get_id(stanza));
  message.time = SentTime(stanza);
  message.conference = type == "groupchat";
  message.sentElsewhere = sentElsewhere;
  if (message.conference) {
    message.nick = peer.section('/', 1);
    const auto room = FRooms.find(message.from);
    // The room sends the user's own messages back: they were shown when sent.
    if (room == FRooms.end() || message.nick.isEmpty() || message.nick == room->second.nick) return;
  }
  // A message sent again after its sender lost the connection arrives twice with one origin-id;
  // distinct messages may share an id, which is the sender's business.
  xmpp_stanza_t* origin = xmpp_stanza_get_child_by_name_and_ns(stanza, "origin-id", kStanzaIdNamespace);
  const QString originId = origin == nullptr ? QString() : Text(xmpp_stanza_get_attribute(origin, "id"));
  const QString sender = sentElsewhere ? QString::fromStdString(FAccount.jid) + ">" + message.from : message.from + "/" + message.nick;
  if (!originId.isEmpty() && !FSeen.insert(sender + "#" + originId).second) return;
  emit MessageReceived(message);
}

}  // namespace lexovar::xmpp
