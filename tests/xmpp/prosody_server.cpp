// A Prosody server of the test's own on 127.0.0.1: a temporary configuration, data folder, log and
// pid file, a self-signed certificate and a conference component, stopped when the object goes.
#include "tests/xmpp/prosody_server.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <sys/prctl.h>

#include <QElapsedTimer>
#include <QStandardPaths>

#include "tests/servers/loopback.h"

namespace lexovar::xmpp::test {

namespace {

// Runs a program to its end; throws with its output when it fails.
std::string Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw std::runtime_error(program.toStdString() + " failed: " + process.readAll().toStdString());
  }
  return process.readAll().toStdString();
}

}  // namespace

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::string MissingServerReason() {
  for (const char* program : {"prosody", "prosodyctl", "openssl"}) {
    if (QStandardPaths::findExecutable(program).isEmpty()) return std::string(program) + " is not installed";
  }
  return {};
}

ProsodyServer::ProsodyServer() : FPort(lexovar::test::FreeLoopbackPort()) {
  while (FDirectTlsPort == 0 || FDirectTlsPort == FPort) FDirectTlsPort = lexovar::test::FreeLoopbackPort();
  MakeCertificate();
  WriteConfiguration();
}

ProsodyServer::~ProsodyServer() { Stop(); }

void ProsodyServer::MakeCertificate() {
  const QString folder = QString::fromStdString(Folder());
  Run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost",
                  "-addext", "subjectAltName=DNS:localhost,DNS:conference.localhost", "-keyout",
                  folder + "localhost.key", "-out", folder + "localhost.crt"});
  const std::string printed = Run("openssl", {"x509", "-noout", "-fingerprint", "-sha256", "-in", folder + "localhost.crt"});
  // "sha256 Fingerprint=AB:CD:..."
  FFingerprint = printed.substr(printed.find('=') + 1);
  while (!FFingerprint.empty() && (FFingerprint.back() == '\n' || FFingerprint.back() == '\r')) FFingerprint.pop_back();
}

void ProsodyServer::WriteConfiguration() const {
  const std::string& dir = Folder();
  // Prosody switches to its own user unless told to stay who started it; as root it must be
  // told that this is meant.
  const std::string user = getuid() == 0 ? "prosody_user = \"root\"\nprosody_group = \"root\"\nrun_as_root = true\n" : "";
  lexovar::test::WriteBytes(dir + "prosody.cfg.lua",
      user +
      "pidfile = \"" + dir + "prosody.pid\"\n"
      "data_path = \"" + dir + "data\"\n"
      "log = { info = \"" + dir + "prosody.log\" }\n"
      "interfaces = { \"127.0.0.1\" }\n"
      "local_interfaces = { \"127.0.0.1\" }\n"
      "c2s_ports = { " + std::to_string(FPort) + " }\n"
      "c2s_direct_tls_ports = { " + std::to_string(FDirectTlsPort) + " }\n"
      "legacy_ssl_ports = {}\n"
      "s2s_ports = {}\n"
      "component_ports = {}\n"
      "http_ports = {}\n"
      "https_ports = {}\n"
      "admin_socket = \"" + dir + "admin.sock\"\n"
      "certificates = \"" + dir + "\"\n"
      "ssl = { certificate = \"" + dir + "localhost.crt\"; key = \"" + dir + "localhost.key\" }\n"
      "modules_enabled = { \"roster\"; \"saslauth\"; \"tls\"; \"disco\"; \"ping\"; \"presence\"; \"message\";"
      " \"offline\"; \"smacks\"; \"posix\"; \"blocklist\"; \"carbons\" }\n"
      // Small, so that a test reaches it with a modest message.
      "c2s_stanza_size_limit = " + std::to_string(kStanzaSizeLimit) + "\n"
      "modules_disabled = { \"s2s\" }\n"
      "c2s_require_encryption = true\n"
      "authentication = \"internal_hashed\"\n"
      "storage = \"internal\"\n"
      "limits = {}\n"
      "muc_room_locking = false\n"
      "VirtualHost \"localhost\"\n"
      "Component \"conference.localhost\" \"muc\"\n"
      "Component \"chat.localhost\" \"muc\"\n");
  std::filesystem::create_directories(dir + "data");
}

void ProsodyServer::AddUser(const std::string& user, const std::string& password) const {
  Run("prosodyctl", {"--config", QString::fromStdString(Folder() + "prosody.cfg.lua"), "register",
                     QString::fromStdString(user), kDomain, QString::fromStdString(password)});
}

void ProsodyServer::Start() {
  // Prosody's log says when a port listens. A probe that connected would show up there as a
  // client too, at a moment of Prosody's choosing, and upset the tests that count connections.
  const std::string plain = "Activated service 'c2s' on [127.0.0.1]:" + std::to_string(FPort) + "\n";
  const std::string direct = "Activated service 'c2s_direct_tls' on [127.0.0.1]:" + std::to_string(FDirectTlsPort) + "\n";
  const std::string before = Log();
  const size_t plainBefore = CountOf(before, plain);
  const size_t directBefore = CountOf(before, direct);
  const auto listening = [&](const std::string& log) {
    return CountOf(log, plain) > plainBefore && CountOf(log, direct) > directBefore;
  };
  FProcess = std::make_unique<QProcess>();
  FProcess->setProcessChannelMode(QProcess::MergedChannels);
  FProcess->setStandardOutputFile(QString::fromStdString(Folder() + "prosody.out"), QIODevice::Append);
  // A test that crashes must not leave its server running.
  FProcess->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
  FProcess->start("prosody", {"--config", QString::fromStdString(Folder() + "prosody.cfg.lua"), "-F"});
  QElapsedTimer waited;
  waited.start();
  for (std::string log = before; !listening(log); log = Log()) {
    if (waited.elapsed() > 20000 || FProcess->state() == QProcess::NotRunning) {
      throw std::runtime_error("Prosody did not start: " + lexovar::test::ReadBytes(Folder() + "prosody.out") + log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void ProsodyServer::Kill() {
  if (!FProcess) return;
  FProcess->kill();
  FProcess->waitForFinished(10000);
  FProcess.reset();
}

void ProsodyServer::Freeze(bool frozen) {
  if (FProcess) ::kill(static_cast<pid_t>(FProcess->processId()), frozen ? SIGSTOP : SIGCONT);
}

void ProsodyServer::Stop() {
  Freeze(false);
  if (!FProcess) return;
  FProcess->terminate();
  if (!FProcess->waitForFinished(10000)) Kill();
  FProcess.reset();
}

std::string ProsodyServer::Log() const { return lexovar::test::ReadBytes(Folder() + "prosody.log"); }

}  // namespace lexovar::xmpp::test
