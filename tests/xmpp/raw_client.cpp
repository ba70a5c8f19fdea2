// A Jabber client for the tests that sends whatever XML it is given.
#include "tests/xmpp/raw_client.h"

#include <strophe.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "tests/xmpp/prosody_server.h"

namespace lexovar::xmpp::test {

// Blocks until the connection handler reports a login or 20 s pass, processing Qt events
// meanwhile; it never throws, so callers must check Online() themselves.
RawClient::RawClient(const ProsodyServer& server, const std::string& user, const std::string& password,
                     const std::string& resource)
    : FJid(user + "@" + ProsodyServer::kDomain + "/" + resource) {
  xmpp_initialize();
  FContext = xmpp_ctx_new(nullptr, nullptr);
  FConnection = xmpp_conn_new(FContext);
  // The test's own server, whose certificate the test made.
  xmpp_conn_set_flags(FConnection, XMPP_CONN_FLAG_MANDATORY_TLS | XMPP_CONN_FLAG_TRUST_TLS);
  xmpp_conn_set_jid(FConnection, FJid.c_str());
  xmpp_conn_set_pass(FConnection, password.c_str());
  xmpp_handler_add(FConnection, &RawClient::OnStanza, nullptr, nullptr, nullptr, this);
  // Any event other than XMPP_CONN_CONNECT, such as a disconnect or a failed login, sets FOnline
  // back to false. On connect it sends an initial presence so the server routes messages to this
  // resource.
  const auto onConnection = [](xmpp_conn_t* connection, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* self) {
    auto* client = static_cast<RawClient*>(self);
    client->FOnline = event == XMPP_CONN_CONNECT;
    if (client->FOnline) xmpp_send_raw_string(connection, "<presence/>");
  };
  // libstrophe does no work on its own here: every 5 ms the timer gives it one non-blocking turn.
  // The client therefore only sends and receives while the Qt event loop runs.
  QObject::connect(&FPoll, &QTimer::timeout, [this] { xmpp_run_once(FContext, 0); });
  FPoll.start(5);
  xmpp_connect_client(FConnection, "127.0.0.1", static_cast<unsigned short>(server.Port()), onConnection, this);
  QElapsedTimer waited;
  waited.start();
  while (!FOnline && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The timer stops first so no poll touches the released connection, and the connection goes before
// the context it was made from.
RawClient::~RawClient() {
  FPoll.stop();
  xmpp_conn_release(FConnection);
  xmpp_ctx_free(FContext);
}

void RawClient::Send(const std::string& xml) { xmpp_send_raw(FConnection, xml.data(), xml.size()); }

// Every stanza becomes text and is kept in arrival order. Returning 1 keeps the handler installed
// for the next one.
int RawClient::OnStanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
  char* text = nullptr;
  size_t length = 0;
  if (xmpp_stanza_to_text(stanza, &text, &length) == XMPP_EOK) {
    auto* client = static_cast<RawClient*>(self);
    client->FReceived.emplace_back(text, length);
    xmpp_free(client->FContext, text);
  }
  return 1;
}

}  // namespace lexovar::xmpp::test
