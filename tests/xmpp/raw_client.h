// A Jabber client for the tests that sends whatever XML it is given: the stranger, the forger
// and the hostile peer of the tests, logged in to the test's Prosody through libstrophe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QTimer>

struct _xmpp_ctx_t;
struct _xmpp_conn_t;
struct _xmpp_stanza_t;

namespace lexovar::xmpp::test {

class ProsodyServer;

class RawClient {
 public:
  // Logs in as user@localhost/resource; true once online (within 20 s).
  RawClient(const ProsodyServer& server, const std::string& user, const std::string& password,
            const std::string& resource = "raw");
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Online() const { return FOnline; }
  std::string Jid() const { return FJid; }
  // Sends `xml` as it is (one stanza or several).
  void Send(const std::string& xml);
  // The stanzas received so far, as XML text.
  const std::vector<std::string>& Received() const { return FReceived; }

 private:
  static int OnStanza(_xmpp_conn_t* connection, _xmpp_stanza_t* stanza, void* self);

  std::string FJid;
  _xmpp_ctx_t* FContext = nullptr;
  _xmpp_conn_t* FConnection = nullptr;
  QTimer FPoll;
  bool FOnline = false;
  std::vector<std::string> FReceived;
};

}  // namespace lexovar::xmpp::test
