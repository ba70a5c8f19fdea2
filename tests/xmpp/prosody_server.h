// A Prosody server of the test's own on 127.0.0.1: a temporary configuration, data folder, log and
// pid file, a self-signed certificate and a conference component, stopped when the object goes.
// It takes clients on two ports: STARTTLS and Direct TLS.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <QProcess>

#include "tests/support/test_support.h"

namespace lexovar::xmpp::test {

class ProsodyServer {
 public:
  static constexpr const char* kDomain = "localhost";
  static constexpr const char* kConferenceDomain = "conference.localhost";
  static constexpr const char* kSecondConferenceDomain = "chat.localhost";
  static constexpr int kStanzaSizeLimit = 20000;  // bytes of one stanza from a client

  ProsodyServer();  // writes the configuration and the certificate; starts nothing
  ~ProsodyServer();
  ProsodyServer(const ProsodyServer&) = delete;
  ProsodyServer& operator=(const ProsodyServer&) = delete;

  // Registers user@localhost with prosodyctl; throws std::runtime_error when it fails.
  void AddUser(const std::string& user, const std::string& password) const;
  // Starts Prosody and waits until it listens on both ports; throws std::runtime_error when it does not.
  void Start();
  // Kills the server at once, as a crash or a dropped network would; Start brings it back on the
  // same port with the same data.
  void Kill();
  void Stop();
  // Stops (or lets go on) the server's process without closing its connections: a frozen server.
  void Freeze(bool frozen);

  int Port() const { return FPort; }
  int DirectTlsPort() const { return FDirectTlsPort; }
  // The certificate's SHA-256 fingerprint as `openssl x509 -fingerprint -sha256` prints it.
  const std::string& Fingerprint() const { return FFingerprint; }
  const std::string& Folder() const { return FFolder.Path(); }
  std::string Log() const;  // what the server logged so far

 private:
  void WriteConfiguration() const;
  void MakeCertificate();

  lexovar::test::TemporaryFolder FFolder;
  int FPort = 0;
  int FDirectTlsPort = 0;
  std::string FFingerprint;
  std::unique_ptr<QProcess> FProcess;
};

// How often `part` occurs in `text`, such as a line of the server's log.
size_t CountOf(const std::string& text, const std::string& part);

// Empty when Prosody and openssl are installed, else why an XMPP test is skipped.
std::string MissingServerReason();

}  // namespace lexovar::xmpp::test
