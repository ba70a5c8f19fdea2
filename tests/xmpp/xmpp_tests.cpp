// lexovar-host's Jabber accounts against a real Prosody on 127.0.0.1: the headless commands as a
// program, and the client core in this process as the other side of each chat.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "host/conversation_window.h"
#include "host/jabber_session.h"
#include "host/main_window.h"
#include "host/xmpp/chat_history.h"
#include "host/xmpp/xmpp_client.h"
#include "tests/host/host_profile.h"
#include "tests/xmpp/prosody_server.h"
#include "tests/xmpp/raw_client.h"

namespace lexovar::xmpp::test {
namespace {

// One finished run of the host program. exitCode is -1 when the program did not exit normally.
struct HostRun {
  int exitCode = -1;
  std::string out;
  std::string errors;
};

// Blocks for up to 120 s without running this process's event loop, so clients in the test itself
// handle their traffic only afterwards. The output channels are read apart, so errors and out stay
// separate.
HostRun RunHost(const QStringList& arguments) {
  QProcess process;
  process.start(LEXOVAR_HOST_BINARY, arguments);
  process.waitForFinished(120000);
  return HostRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                 process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// Checks done before looking at the clock, so a condition already met returns true at once.
// Between checks it processes Qt events for up to 20 ms, which is what lets clients in this
// process make progress. Returns false once more than the given milliseconds have passed (20 s by
// default).
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 20000) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Bare JID on the test's domain, e.g. Jid("bob") gives "bob@localhost".
std::string Jid(const char* user) { return std::string(user) + "@" + ProsodyServer::kDomain; }
// A room on the first of the two MUC components the server's configuration declares.
const char* const kRoom = "lounge@conference.localhost";
// 41 Cyrillic letters: with "@localhost", escaped, one byte longer than a file name may be (and
// the longest that Prosody itself can store).
const char* const kLongUser = "жжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжж";

// One side of a chat inside the test: a client of the core, with what it received.
class Peer {
 public:
  Peer(const ProsodyServer& server, const char* user, const std::string& password, const Patience& patience = {}) {
    JabberAccount account{Jid(user), "127.0.0.1", server.Port(), "", NormalizeFingerprint(server.Fingerprint())};
    client = std::make_unique<XmppClient>(account, password);
    client->SetPatience(patience);
    QObject::connect(client.get(), &XmppClient::MessageReceived,
                     [this](const IncomingMessage& message) { received.push_back(message); });
    // Counting per id makes a message reported as taken twice show up as 2 rather than hiding.
    QObject::connect(client.get(), &XmppClient::Taken, [this](const OutgoingMessage& message) { ++taken[message.id]; });
    // Only the last reason is kept for each id.
    QObject::connect(client.get(), &XmppClient::Refused,
                     [this](const OutgoingMessage& message, const QString& reason) { refused[message.id] = reason; });
    QObject::connect(client.get(), &XmppClient::StateChanged, [this](ConnectionState) { ++stateChanges; });
  }
  // Texts in arrival order, so tests can compare whole sequences, duplicates included.
  std::vector<QString> Texts() const {
    std::vector<QString> texts;
    for (const auto& message : received) texts.push_back(message.text);
    return texts;
  }
  // Calls Connect on every use, then waits up to 20 s for the Online state; false on timeout.
  bool Online() {
    client->Connect();
    return WaitUntil([this] { return client->State() == ConnectionState::Online; });
  }
  std::unique_ptr<XmppClient> client;
  std::vector<IncomingMessage> received;
  std::map<QString, int> taken;
  std::map<QString, QString> refused;
  // Counts every StateChanged signal, so an unexpected reconnection shows as a number above 2.
  int stateChanges = 0;
};

// Prosody logs each login.
size_t LoginsOf(const ProsodyServer& server, const char* user) {
  // The log holds every login since the server started, so callers subtract a count taken
  // beforehand.
  return CountOf(server.Log(), "Authenticated as " + Jid(user));
}

// One Prosody serves the whole suite; each test gets its own fresh host profile.
class Jabber : public ::testing::Test {
 protected:
  // When a program or plugin is missing, server stays null and SetUp skips each test, so no test
  // reaches a null server. Users are registered with prosodyctl before Start, each with the
  // password "<user>-secret", e.g. "alice-secret".
  static void SetUpTestSuite() {
    if (!MissingServerReason().empty() || !host::test::MissingPluginReason().empty()) return;
    server = new ProsodyServer();
    for (const char* user : {"alice", "bob", "carol", "dave", kLongUser}) server->AddUser(user, std::string(user) + "-secret");
    server->Start();
  }
  // Deleting the server stops Prosody through its destructor; deleting a null server does nothing.
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // Repeats the check of SetUpTestSuite so every test is skipped with the reason instead of
  // running against a null server.
  void SetUp() override {
    const std::string reason = MissingServerReason() + host::test::MissingPluginReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }

  QString Profile() const { return QString::fromStdString(profile.Path()); }

  // Adds a Jabber account to the test's profile through the command line.
  void AddAccount(const char* user, const std::string& password, const QString& fingerprint, const QStringList& options = {}) {
    // The password goes through a file in the profile rather than on the command line.
    const std::string passwordFile = profile.Path() + "password";
    lexovar::test::WriteBytes(passwordFile, password + "\n");
    QStringList arguments{"--profile", Profile(), "--add-account", "jabber", QString::fromStdString(Jid(user)),
                          "--password-file", QString::fromStdString(passwordFile), "--server", "127.0.0.1",
                          "--port", QString::number(server->Port())};
    // An empty fingerprint leaves the certificate unaccepted, which the certificate tests rely on.
    if (!fingerprint.isEmpty()) arguments << "--accept-certificate" << fingerprint;
    arguments << options;
    const HostRun run = RunHost(arguments);
    // A fatal assertion here ends only this helper; the calling test goes on after the failure is
    // recorded.
    ASSERT_EQ(run.exitCode, 0) << run.errors;
  }

  // The headless --send; each call is a new process that logs in again.
  HostRun Send(const std::string& to, const QString& text) {
    return RunHost({"--profile", Profile(), "--send", QString::fromStdString(to), text});
  }

  // Returns once all that the server had passed on to `peer` (user's client) has reached it: a
  // last message, sent now by another client, comes after all of it on the peer's stream.
  static void Settle(Peer& peer, const char* user) {
    // A RawClient of its own, made and dropped on each call, with the resource "settle".
    RawClient dave(*server, "dave", "dave-secret", "settle");
    ASSERT_TRUE(dave.Online());
    // Addressed to the peer's full JID so that only this session gets it; the server passes
    // stanzas on one stream in order, so everything queued for the peer earlier arrives first.
    dave.Send("<message type='chat' to='" + Jid(user) + "/" + peer.client->Resource() + "'><body>settled</body></message>");
    // Waits until "settled" is the last message; any later arrival keeps the wait going until it
    // times out.
    ASSERT_TRUE(WaitUntil([&] { return !peer.received.empty() && peer.received.back().text == "settled"; }));
    // Removed again so callers' counts and texts see only their own messages.
    peer.received.pop_back();
  }

  static ProsodyServer* server;
  host::test::HostProfile profile;
};

ProsodyServer* Jabber::server = nullptr;

TEST_F(Jabber, SendsToAContactWhoGetsEachMessageOnceAndCountsItOnce) {
  // Lower case is accepted as well as openssl's upper case.
  AddAccount("alice", "alice-secret", QString::fromStdString(server->Fingerprint()).toLower());
  // The accounts file the host wrote into the profile.
  const std::string accounts = lexovar::test::ReadBytes(profile.Path() + "host/jabber");
  EXPECT_EQ(accounts.find("alice-secret"), std::string::npos) << "no password in the accounts file";
  struct stat passwords {};
  // Without a secret service, passwords are expected in a file of their own, readable and writable
  // by its owner alone.
  ASSERT_EQ(stat((profile.Path() + "host/jabber-passwords").c_str(), &passwords), 0) << "no secret service in the tests";
  EXPECT_EQ(passwords.st_mode & 0777, 0600u);
  Peer bob(*server, "bob", "bob-secret");
  ASSERT_TRUE(bob.Online());

  // Two separate host runs, so two logins of alice.
  for (const char* text : {"Hello brave world", "hello again"}) {
    const HostRun run = Send(Jid("bob"), text);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("alice-secret"), std::string::npos) << "no password in what the host prints";
  }
  ASSERT_TRUE(WaitUntil([&] { return bob.received.size() >= 2; }));
  // Without this a duplicate still on its way would arrive after the size check below.
  Settle(bob, "bob");  // anything sent twice has come by now
  ASSERT_EQ(bob.received.size(), 2u);
  EXPECT_EQ(bob.received[0].text, "Hello brave world");
  EXPECT_EQ(bob.received[0].from, QString::fromStdString(Jid("alice")));
  // "Hello" and "hello" count as one word, hence Hello=2; the store file is named after the bare
  // JID and, with no roster name, its local part.
  EXPECT_EQ(profile.StoreFile("Jabber", Jid("bob") + " - bob"), u"Again=1\r\nBrave=1\r\nHello=2\r\nWorld=1\r\n");
}

TEST_F(Jabber, RefusesAWrongPasswordOnceWithAClearMessage) {
  AddAccount("alice", "not-her-password", QString::fromStdString(server->Fingerprint()));
  // Prosody logs every connection it takes.
  const size_t triesBefore = CountOf(server->Log(), "Client connected");
  const HostRun run = Send(Jid("bob"), "never sent");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("refused the login of alice@localhost"), std::string::npos) << run.errors;
  // A refused login is not retried: exactly one new connection.
  EXPECT_EQ(CountOf(server->Log(), "Client connected") - triesBefore, 1u) << "one try, no storm";
  // Nothing is counted for a message that was never sent.
  EXPECT_TRUE(profile.StoreFile("Jabber", Jid("bob") + " - bob").empty());
}

TEST_F(Jabber, ReportsAServerThatIsNotThere) {
  AddAccount("alice", "alice-secret", QString::fromStdString(server->Fingerprint()));
  std::string accounts = lexovar::test::ReadBytes(profile.Path() + "host/jabber");
  const std::string port = std::to_string(server->Port());
  // A port where nothing listens: the server's own, while it is stopped.
  server->Stop();
  const HostRun run = Send(Jid("bob"), "never sent");
  server->Start();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("No connection to the server of alice@localhost (while connecting: "), std::string::npos)
      << run.errors;
  // The error must not show a bare code such as "error 0".
  EXPECT_EQ(run.errors.find("error 0"), std::string::npos) << run.errors;
}

// A server that takes the connection and then says nothing, and one that stops answering once
// online: each is noticed within the client's patience and named by how far the connection got.
TEST_F(Jabber, NamesTheStageOfAStalledLoginAndNoticesAFrozenServerByItsPings) {
  // Listens but never accepts or answers, so the client's TCP connection succeeds and then hears
  // nothing.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  // No fingerprint is needed: the login stalls before any certificate is shown.
  XmppClient stalled(JabberAccount{Jid("alice"), "127.0.0.1", silent.serverPort(), "", ""}, "alice-secret");
  // 1500 ms of patience; the expected message reads "1 s" for it.
  stalled.SetPatience(Patience{.login = std::chrono::milliseconds(1500)});
  QString failure;
  QObject::connect(&stalled, &XmppClient::Failed, [&](Failure, const QString& message) { failure = message; });
  stalled.Connect();
  ASSERT_TRUE(WaitUntil([&] { return !failure.isEmpty(); }, 10000));
  EXPECT_TRUE(failure.contains("while setting up TLS: no answer within 1 s")) << failure.toStdString();
  stalled.Disconnect();

  // A short idle time makes the client ping soon after silence; an answer patience of 1.5 s ends
  // the session when the ping goes unanswered.
  Peer alice(*server, "alice", "alice-secret",
             Patience{.answer = std::chrono::milliseconds(1500), .idle = std::chrono::milliseconds(500)});
  Peer bob(*server, "bob", "bob-secret");
  ASSERT_TRUE(alice.Online());
  ASSERT_TRUE(bob.Online());
  // SIGSTOP keeps the TCP connections open, so the client can only tell by a missing answer.
  server->Freeze(true);
  alice.client->SendChat(QString::fromStdString(Jid("bob")), "into the void");
  const bool noticed = WaitUntil([&] { return alice.client->State() != ConnectionState::Online; }, 10000);
  // Unfrozen before any assertion, so a failure here does not leave the shared server stopped for
  // the tests after it.
  server->Freeze(false);
  ASSERT_TRUE(noticed);
  EXPECT_TRUE(alice.client->LastError().contains("the server stopped answering")) << alice.client->LastError().toStdString();
  // The server never acknowledged the message while frozen.
  EXPECT_TRUE(alice.taken.empty()) << "nothing counts as taken without the server's answer";
  // Up to 30 s for a reconnection and a resend once Prosody runs again.
  ASSERT_TRUE(WaitUntil([&] { return alice.taken.size() == 1; }, 30000)) << "sent again once the server is back";
}

// The client's own give-ups are no sign that a message is at fault: a message on its way each
// time the server stalls is sent again once it answers, however often that happens.
TEST_F(Jabber, AMessageCaughtInRepeatedStallsIsSentOnceTheServerAnswers) {
  // One second of patience per answer, so each stall is given up quickly.
  Peer alice(*server, "alice", "alice-secret", Patience{.answer = std::chrono::milliseconds(1000)});
  Peer bob(*server, "bob", "bob-secret");
  ASSERT_TRUE(alice.Online());
  ASSERT_TRUE(bob.Online());
  // Each new session stalls just as the message goes out on it, until the fourth.
  int stalls = 0;
  // Trace: stalls is 1 after the freeze below; each give-up brings WaitingToReconnect and an
  // unfreeze, the next Online freezes again and raises it to 2, then 3; at the fourth Online
  // stalls is 3, nothing freezes and the message goes through.
  QObject::connect(alice.client.get(), &XmppClient::StateChanged, [&](ConnectionState state) {
    if (state == ConnectionState::Online && stalls < 3) {
      ++stalls;
      server->Freeze(true);
    } else if (state == ConnectionState::WaitingToReconnect) {
      server->Freeze(false);
    }
  });
  // The first stall is the session already online, frozen before the message goes out on it.
  ++stalls;
  server->Freeze(true);
  const QString id = alice.client->SendChat(QString::fromStdString(Jid("bob")), "through the stalls");
  // Either outcome ends the wait, so a refusal fails the checks below instead of timing out.
  const bool settled = WaitUntil([&] { return alice.taken.contains(id) || alice.refused.contains(id); }, 60000);
  // Always thawed, whatever the wait found.
  server->Freeze(false);
  ASSERT_TRUE(settled);
  EXPECT_EQ(stalls, 3);
  // Prints the refusal reason when the message was refused instead.
  EXPECT_EQ(alice.taken[id], 1) << alice.refused[id].toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !bob.received.empty(); }));
  EXPECT_EQ(bob.Texts(), std::vector<QString>{"through the stalls"});
}

// The records are tried in their order, each until it fails, and the first that connects is
// kept: nothing listening, then Prosody's STARTTLS port spoken to with TLS at once, then its
// Direct TLS port. A server set by hand with --direct-tls is reached the same way.
TEST_F(Jabber, TriesEveryServerRecordInTurnAndLogsInOverDirectTls) {
  // Binding to a free port and closing it leaves a port where nothing listens.
  QTcpServer closing;
  ASSERT_TRUE(closing.listen(QHostAddress::LocalHost));
  const auto nothingThere = static_cast<uint16_t>(closing.serverPort());
  closing.close();
  const auto starttls = static_cast<uint16_t>(server->Port());
  const auto direct = static_cast<uint16_t>(server->DirectTlsPort());
  Peer alice(*server, "alice", "alice-secret");
  // Following the comment above, the second record speaks TLS at once to the STARTTLS port, so the
  // last field chooses Direct TLS; the fourth record, a working STARTTLS one, is never tried
  // because the third connects.
  alice.client->UseServiceRecords({{"127.0.0.1", nothingThere, 0, 0, false},
                                   {"127.0.0.1", starttls, 1, 0, true},
                                   {"127.0.0.1", direct, 2, 0, true},
                                   {"127.0.0.1", starttls, 3, 0, false}});
  // Counted before Online() so only this login's connections are compared.
  const size_t connectionsBefore = CountOf(server->Log(), "Client connected");
  ASSERT_TRUE(alice.Online()) << alice.client->LastError().toStdString();
  EXPECT_EQ(alice.stateChanges, 2) << "connecting, online: the failed records are no reconnections";
  // The closed port leaves no line in Prosody's log, so two connections are expected, not three.
  EXPECT_EQ(CountOf(server->Log(), "Client connected") - connectionsBefore, 2u) << "the TLS one, then the one that worked";
  // bob is offline; the server's "offline" module takes the message for him, so it still counts as
  // taken.
  const QString id = alice.client->SendChat("bob@localhost", "over direct TLS");
  ASSERT_TRUE(WaitUntil([&] { return alice.taken.contains(id); }));

  // When every record fails, the failure names how far the last one got.
  Peer nowhere(*server, "alice", "alice-secret");
  // The first record speaks STARTTLS to the Direct TLS port and the second reaches nothing, so the
  // last failure is at the connecting stage.
  nowhere.client->UseServiceRecords({{"127.0.0.1", direct, 0, 0, false}, {"127.0.0.1", nothingThere, 0, 0, true}});
  QString failure;
  QObject::connect(nowhere.client.get(), &XmppClient::Failed, [&](Failure, const QString& message) { failure = message; });
  nowhere.client->Connect();
  ASSERT_TRUE(WaitUntil([&] { return !failure.isEmpty(); }));
  EXPECT_TRUE(failure.contains("(while connecting: ")) << failure.toStdString();
  nowhere.client->Disconnect();

  // The options come after the --port that AddAccount passes, pointing the account at the Direct
  // TLS port.
  AddAccount("alice", "alice-secret", QString::fromStdString(server->Fingerprint()),
             {"--port", QString::number(direct), "--direct-tls"});
  const HostRun run = Send(Jid("bob"), "sent over direct TLS");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // Words of this one host run alone, since earlier messages went through the client in this
  // process.
  EXPECT_EQ(profile.StoreFile("Jabber", Jid("bob") + " - bob"), u"Direct=1\r\nOver=1\r\nSent=1\r\nTLS=1\r\n");
}

// Copies of what the account's other clients send and receive (XEP-0280) reach the client, each
// once; a copy wrapped by anybody but the account itself is dropped, whatever it claims.
TEST_F(Jabber, CopiesOfTheAccountsOtherClientsArriveAndForgedCopiesAreDropped) {
  Peer alice(*server, "alice", "alice-secret");
  ASSERT_TRUE(alice.Online());
  // The carbon copies only come once the server has enabled carbons for this session.
  ASSERT_TRUE(WaitUntil([&] { return alice.client->CarbonsOn(); }));
  // A second client of alice's account with the resource "phone".
  RawClient phone(*server, "alice", "alice-secret", "phone");
  RawClient bob(*server, "bob", "bob-secret");
  RawClient carol(*server, "carol", "carol-secret");
  ASSERT_TRUE(phone.Online() && bob.Online() && carol.Online());
  // The forgeries are addressed straight to alice's session by its full JID.
  const std::string self = Jid("alice") + "/" + alice.client->Resource();
  // Builds a XEP-0280 wrapper around inner; sent by carol, its outer sender is carol and not
  // alice's own account.
  const auto wrapped = [&](const char* copy, const std::string& inner) {
    return "<message to='" + self + "'><" + copy + " xmlns='urn:xmpp:carbons:2'><forwarded xmlns='urn:xmpp:forward:0'>" +
           inner + "</forwarded></" + copy + "></message>";
  };
  // Two forged copies, one of each kind, in one write.
  carol.Send(wrapped("sent", "<message from='alice@localhost/phone' to='bob@localhost' type='chat'><body>forged sent</body></message>") +
             wrapped("received", "<message from='bob@localhost/x' to='alice@localhost/phone' type='chat'><body>forged received</body></message>"));
  const std::string fromPhone =
      "<message type='chat' to='bob@localhost'><body>from my phone</body><origin-id xmlns='urn:xmpp:sid:0' id='o1'/></message>";
  // Both carry origin-id o1, so the server copies both to alice's session and the core must keep
  // one.
  phone.Send(fromPhone + fromPhone);  // the second a resend of the first
  // Sent to the phone's resource, it reaches alice's session only as a received carbon.
  bob.Send("<message type='chat' to='alice@localhost/phone'><body>to the phone</body></message>");
  ASSERT_TRUE(WaitUntil([&] { return alice.received.size() >= 2; }));
  Settle(alice, "alice");  // carol's forgeries came before this too
  // Exactly the phone's message and bob's: the forgeries and the repeat are gone.
  ASSERT_EQ(alice.received.size(), 2u) << alice.received.back().text.toStdString();
  std::map<QString, const IncomingMessage*> byText;
  for (const auto& message : alice.received) byText[message.text] = &message;
  ASSERT_TRUE(byText.contains("from my phone") && byText.contains("to the phone"));
  EXPECT_TRUE(byText["from my phone"]->sentElsewhere);
  // A sent copy is filed under its recipient, so it appears in the chat with bob.
  EXPECT_EQ(byText["from my phone"]->from, "bob@localhost") << "shown in the chat with whom it went to";
  EXPECT_FALSE(byText["to the phone"]->sentElsewhere);
  EXPECT_EQ(byText["to the phone"]->from, "bob@localhost");
}

TEST_F(Jabber, RefusesAnUntrustedCertificateWithoutAskingHeadless) {
  // No fingerprint: the certificate is unknown to the account.
  AddAccount("alice", "alice-secret", {});
  const HostRun unknown = Send(Jid("bob"), "never sent");
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.errors.find("not trusted"), std::string::npos) << unknown.errors;
  // The refusal prints the fingerprint as openssl does, so the user can compare it.
  EXPECT_NE(unknown.errors.find(server->Fingerprint()), std::string::npos) << "the fingerprint to check: " << unknown.errors;

  // 64 lowercase hex digits without colons; the message shows them back as "AA:AA:AA…".
  AddAccount("alice", "alice-secret", QString(64, 'a'));
  const HostRun changed = Send(Jid("bob"), "never sent");
  EXPECT_EQ(changed.exitCode, 1) << "another certificate's fingerprint";
  EXPECT_NE(changed.errors.find("has CHANGED since it was accepted"), std::string::npos) << changed.errors;
  EXPECT_NE(changed.errors.find("AA:AA:AA"), std::string::npos) << "the one accepted before: " << changed.errors;
  EXPECT_NE(changed.errors.find(server->Fingerprint()), std::string::npos) << "the one shown now: " << changed.errors;
  EXPECT_TRUE(profile.StoreFile("Jabber", Jid("bob") + " - bob").empty());

  // The password file left by the AddAccount calls above; only the fingerprint's length is wrong
  // here.
  const HostRun bad = RunHost({"--profile", Profile(), "--add-account", "jabber", "alice@localhost", "--password-file",
                               Profile() + "password", "--accept-certificate", "12:34"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.errors.find("64 hex digits"), std::string::npos) << bad.errors;
}

TEST_F(Jabber, TalksInAConferenceWithTwoMembers) {
  AddAccount("alice", "alice-secret", QString::fromStdString(server->Fingerprint()));
  Peer bob(*server, "bob", "bob-secret");
  ASSERT_TRUE(bob.Online());
  // bob joins first, so the room exists and he is in it to receive; the configuration turns room
  // locking off.
  bob.client->JoinRoom(kRoom, "bob");
  ASSERT_TRUE(WaitUntil([&] { return bob.client->Joined(kRoom); }));

  const std::string replay = profile.Path() + "room.txt";
  // Tab-separated lines of kind, room and text; the second is not a JID and the third names the
  // room on the second MUC service in mixed case.
  lexovar::test::WriteBytes(replay, std::string("conference\t") + kRoom + "\tgood morning all\n"
                                    "conference\tnot a jid\tskipped\n"
                                    "conference\tLounge@Chat.Localhost\tanother lounge\n");
  const HostRun run = RunHost({"--profile", Profile(), "--replay", QString::fromStdString(replay), "--via-xmpp"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The bad line is reported with file name and line number, yet the run still exits 0.
  EXPECT_NE(run.errors.find("room.txt:2:"), std::string::npos) << run.errors;
  ASSERT_TRUE(WaitUntil([&] { return !bob.received.empty(); }));
  EXPECT_TRUE(bob.received[0].conference);
  // The host joined under the nickname alice.
  EXPECT_EQ(bob.received[0].nick, "alice");
  EXPECT_EQ(bob.received[0].text, "good morning all");
  // Rooms of one name on two services are two rooms, each under its normalized address.
  EXPECT_EQ(profile.StoreFile("Conference", kRoom), u"All=1\r\nGood=1\r\nMorning=1\r\n");
  EXPECT_EQ(profile.StoreFile("Conference", "lounge@chat.localhost"), u"Another=1\r\nLounge=1\r\n");
}

TEST_F(Jabber, SendCountsLikeTheWindowUnderTheContactsBareJid) {
  AddAccount("alice", "alice-secret", QString::fromStdString(server->Fingerprint()));
  Peer bob(*server, "bob", "bob-secret");
  ASSERT_TRUE(bob.Online());
  // Upper case and a resource are dropped, so the counts land in the file of bob@localhost.
  const HostRun run = Send("Bob@LOCALHOST/phone", "Line one\nline two");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The two lines give "Line" twice.
  EXPECT_EQ(profile.StoreFile("Jabber", Jid("bob") + " - bob"), u"Line=2\r\nOne=1\r\nTwo=1\r\n");
}

TEST_F(Jabber, MessagesTheServerBouncesAreNotCountedAndSendSaysWhy) {
  AddAccount("alice", "alice-secret", QString::fromStdString(server->Fingerprint()));
  // An account that does not exist and a domain the server cannot reach, since s2s is disabled;
  // the server bounces both.
  for (const std::string to : {"nobody@localhost", "x@nowhere.invalid"}) {
    const HostRun run = Send(to, "never counted");
    EXPECT_EQ(run.exitCode, 1) << to;
    EXPECT_NE(run.errors.find("Not sent to " + to + ": "), std::string::npos) << run.errors;
    // The file that would hold the counts, e.g. "nobody@localhost - nobody".
    EXPECT_TRUE(profile.StoreFile("Jabber", to + " - " + to.substr(0, to.find('@'))).empty()) << to;
  }
  // A room whose nickname someone else holds: the join fails, and the message is neither sent
  // nor counted.
  Peer bob(*server, "bob", "bob-secret");
  ASSERT_TRUE(bob.Online());
  // bob takes the nickname alice, so the host's join as alice meets a conflict.
  bob.client->JoinRoom("taken@conference.localhost", "alice");
  const std::string replay = profile.Path() + "room.txt";
  lexovar::test::WriteBytes(replay, "conference\ttaken@conference.localhost\tnot in the room\n");
  ASSERT_TRUE(WaitUntil([&] { return bob.client->Joined("taken@conference.localhost"); }));
  const HostRun room = RunHost({"--profile", Profile(), "--replay", QString::fromStdString(replay), "--via-xmpp"});
  // The host reports the failed join and exits 1.
  EXPECT_EQ(room.exitCode, 1);
  EXPECT_NE(room.errors.find("could not join the room taken@conference.localhost: conflict"), std::string::npos) << room.errors;
  EXPECT_TRUE(profile.StoreFile("Conference", "taken@conference.localhost").empty());

  // Without a join the client refuses at once.
  Peer alice(*server, "alice", "alice-secret");
  ASSERT_TRUE(alice.Online());
  // alice never joined this room, so the core refuses without asking the server.
  alice.client->SendToRoom("elsewhere@conference.localhost", "nobody hears");
  ASSERT_TRUE(WaitUntil([&] { return !alice.refused.empty(); }));
  EXPECT_TRUE(alice.refused.begin()->second.contains("not in the room")) << alice.refused.begin()->second.toStdString();
}

// A join refused for a taken nickname is asked again on the next connection; once the room lets
// us in, its messages go out and count again.
TEST_F(Jabber, ARoomRefusedForATakenNicknameIsJoinedOnTheNextConnection) {
  // bob holds the nickname alice in this room, so alice's own join is refused.
  const QString clash = "clash@conference.localhost";
  Peer bob(*server, "bob", "bob-secret");
  Peer alice(*server, "alice", "alice-secret");
  ASSERT_TRUE(bob.Online());
  ASSERT_TRUE(alice.Online());
  bob.client->JoinRoom(clash, "alice");
  ASSERT_TRUE(WaitUntil([&] { return bob.client->Joined(clash); }));
  QString roomRefusal;
  QObject::connect(alice.client.get(), &XmppClient::RoomRefused, [&](const QString&, const QString& why) { roomRefusal = why; });
  alice.client->JoinRoom(clash, "alice");
  ASSERT_TRUE(WaitUntil([&] { return !roomRefusal.isEmpty(); }));
  // A message to a room whose join was refused is refused too.
  const QString refused = alice.client->SendToRoom(clash, "while refused");
  ASSERT_TRUE(WaitUntil([&] { return alice.refused.contains(refused); }));

  // Leaving frees the nickname for alice's next connection.
  bob.client->LeaveRoom(clash);
  alice.client->Disconnect();
  // Waits for Offline so that Online() below starts a new connection rather than finding the old
  // one.
  ASSERT_TRUE(WaitUntil([&] { return alice.client->State() == ConnectionState::Offline; }));
  ASSERT_TRUE(alice.Online());
  // No JoinRoom call here: the refused room is asked again on its own.
  ASSERT_TRUE(WaitUntil([&] { return alice.client->Joined(clash); }));
  const QString sent = alice.client->SendToRoom(clash, "joined again");
  ASSERT_TRUE(WaitUntil([&] { return alice.taken.contains(sent) || alice.refused.contains(sent); }));
  EXPECT_EQ(alice.taken[sent], 1) << alice.refused[sent].toStdString();
}

TEST_F(Jabber, ForgedAnswersFromAnotherClientChangeNothing) {
  Peer alice(*server, "alice", "alice-secret");
  ASSERT_TRUE(alice.Online());
  // Logged in as bob, sending stanzas that claim to answer alice's requests.
  RawClient mallory(*server, "bob", "bob-secret");
  ASSERT_TRUE(mallory.Online());
  const std::string to = Jid("alice") + "/" + alice.client->Resource();
  // The forgeries target this resource; the test requires it to be something other than the plain
  // "lexovar".
  EXPECT_NE(alice.client->Resource(), "lexovar");
  const std::string hacked = "<query xmlns='jabber:iq:roster'><item jid='bob@localhost' name='HACKED' subscription='both'/></query>";
  std::string forged;
  // Results with ids the client might be waiting on, each carrying a roster that renames bob.
  for (const std::string id : {"roster", "ping-0", "ping-1", "ping-2"}) {
    forged += "<iq type='result' id='" + id + "' to='" + to + "'>" + hacked + "</iq>";
  }
  // A roster push that comes from bob instead of the server.
  forged += "<iq type='set' id='push' to='" + to + "'>" + hacked + "</iq>";
  // The server bounces this message, giving the test a refusal to wait for; a forged result must
  // not turn it into a taken one.
  alice.client->SendChat("nobody@localhost", "bounced by the server");
  mallory.Send(forged);
  ASSERT_TRUE(WaitUntil([&] { return !alice.refused.empty(); }));
  EXPECT_TRUE(alice.taken.empty()) << "a forged answer never counts a message";
  // No roster name for bob, so no forged roster was applied.
  EXPECT_TRUE(alice.client->RosterName("bob@localhost").isEmpty()) << alice.client->RosterName("bob@localhost").toStdString();
}

TEST_F(Jabber, OnlyOwnResendsAreDroppedNotAPeersMessagesThatShareAnId) {
  Peer alice(*server, "alice", "alice-secret");
  ASSERT_TRUE(alice.Online());
  RawClient bob(*server, "bob", "bob-secret");
  ASSERT_TRUE(bob.Online());
  const std::string to = Jid("alice");
  // Every message carries the id "same"; origin is an optional origin-id.
  const auto message = [&](const char* body, const char* origin) {
    return "<message type='chat' id='same' to='" + to + "'><body>" + body + "</body>" +
           (origin == nullptr ? "" : std::string("<origin-id xmlns='urn:xmpp:sid:0' id='") + origin + "'/>") + "</message>";
  };
  // Five stanzas in one write: two without origin-id, the same origin-id o1 twice, and o2 last.
  bob.Send(message("first", nullptr) + message("second", nullptr) + message("resent", "o1") + message("resent", "o1") +
           message("last", "o2"));
  ASSERT_TRUE(WaitUntil([&] { return alice.received.size() >= 4 && alice.received.back().text == "last"; }));
  // Both messages without origin-id arrive though their ids match; of the o1 pair only one does.
  EXPECT_EQ(alice.Texts(), (std::vector<QString>{"first", "second", "resent", "last"}));
}

TEST_F(Jabber, TextsAreCleanedAndAMessageTheServerClosesTheStreamOnIsRefusedWithoutALoginStorm) {
  Peer alice(*server, "alice", "alice-secret");
  Peer bob(*server, "bob", "bob-secret");
  ASSERT_TRUE(alice.Online());
  ASSERT_TRUE(bob.Online());
  // Counted before the batch so only the logins it causes are compared.
  const size_t loginsBefore = LoginsOf(*server, "alice");
  const QString to = QString::fromStdString(Jid("bob"));
  // BEL and U+FFFE cannot be sent in XML; bob receives the text without them, leaving two spaces.
  alice.client->SendChat(to, QString::fromUtf16(u"bell\u0007 and \uFFFE gone"));
  alice.client->SendChat(to, "before");
  // 1000 characters over Prosody's 20000-byte stanza limit, so the server closes the stream on it.
  const QString tooLarge = alice.client->SendChat(to, QString(ProsodyServer::kStanzaSizeLimit + 1000, u'w'));
  alice.client->SendChat(to, "after");
  // All four messages must end taken or refused, which may take several connections.
  ASSERT_TRUE(WaitUntil([&] { return alice.taken.size() + alice.refused.size() == 4; }, 60000))
      << alice.taken.size() << " " << alice.refused.size();
  ASSERT_EQ(alice.refused.count(tooLarge), 1u);
  EXPECT_TRUE(alice.refused[tooLarge].contains("the server ended the connection on it")) << alice.refused[tooLarge].toStdString();
  // "after" being last shows that the large message did not hold back those sent after it.
  ASSERT_TRUE(WaitUntil([&] { return bob.received.size() >= 3 && bob.received.back().text == "after"; }));
  // Each reaches bob once, though the first stream's were sent again one by one.
  EXPECT_EQ(bob.Texts(), (std::vector<QString>{"bell and  gone", "before", "after"}));
  // The first connection ends with the batch, the next two with the large message alone, and
  // the one after that carries on.
  const size_t logins = LoginsOf(*server, "alice") - loginsBefore;
  EXPECT_GE(logins, 1u) << "the large message did end a connection";
  EXPECT_LE(logins, 3u);
}

TEST_F(Jabber, TwoCopiesOfOneAccountAndASendBesideThemStayOnline) {
  AddAccount("alice", "alice-secret", QString::fromStdString(server->Fingerprint()));
  Peer first(*server, "alice", "alice-secret");
  // A second client of the same account.
  Peer second(*server, "alice", "alice-secret");
  Peer bob(*server, "bob", "bob-secret");
  ASSERT_TRUE(first.Online());
  ASSERT_TRUE(second.Online());
  ASSERT_TRUE(bob.Online());
  // Two sessions with one resource would conflict on the server.
  EXPECT_NE(first.client->Resource(), second.client->Resource());
  // The host logs in as alice a third time beside the two.
  const HostRun run = Send(Jid("bob"), "from beside");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_TRUE(WaitUntil([&] { return !bob.received.empty(); }));
  EXPECT_EQ(bob.received.size(), 1u);
  for (Peer* copy : {&first, &second}) {
    EXPECT_EQ(copy->client->State(), ConnectionState::Online);
    // Two changes, connecting and online: the other logins did not disconnect either copy.
    EXPECT_EQ(copy->stateChanges, 2) << "connecting, online, and nothing since";
  }
}

TEST_F(Jabber, ReconnectsAfterTheServerDropsAndLosesOrDoublesNothing) {
  Peer alice(*server, "alice", "alice-secret");
  Peer bob(*server, "bob", "bob-secret");
  ASSERT_TRUE(alice.Online());
  ASSERT_TRUE(bob.Online());
  const QString to = QString::fromStdString(Jid("bob"));
  // Thirty queued at once, so some are still in flight when the server dies.
  for (int i = 0; i < 30; ++i) alice.client->SendChat(to, QString("before %1").arg(i));
  // Some are on their way, or taken, when the server goes.
  ASSERT_TRUE(WaitUntil([&] { return !bob.received.empty(); }));
  // SIGKILL: Prosody closes nothing cleanly and loses what it had not passed on.
  server->Kill();
  // Sent while the server is down, they wait in alice's client.
  for (int i = 0; i < 30; ++i) alice.client->SendChat(to, QString("during %1").arg(i));
  // Only a pause before the restart; its result is not checked.
  WaitUntil([&] { return alice.client->State() == ConnectionState::WaitingToReconnect; });
  // Same ports and same data folder as before.
  server->Start();

  // Up to 60 s for the queue to empty after the reconnection.
  ASSERT_TRUE(WaitUntil([&] { return alice.client->WaitingMessages() == 0; }, 60000));
  // All 60 sent messages taken, each exactly once.
  EXPECT_EQ(alice.taken.size(), 60u);
  for (const auto& [id, times] : alice.taken) EXPECT_EQ(times, 1) << id.toStdString();
  // What the killed server had taken but not yet passed on to bob is gone with it; what alice sent
  // while it was down reaches bob after the restart, and nothing reaches him twice.
  const auto receivedTexts = [&] {
    std::set<QString> texts;
    for (const auto& message : bob.received) texts.insert(message.text);
    return texts;
  };
  const auto allDuring = [&] {
    const std::set<QString> texts = receivedTexts();
    for (int i = 0; i < 30; ++i)
      if (!texts.contains(QString("during %1").arg(i))) return false;
    return true;
  };
  ASSERT_TRUE(WaitUntil(allDuring, 60000)) << bob.received.size();
  Settle(bob, "bob");
  // A set as large as the list means no text arrived twice.
  EXPECT_EQ(receivedTexts().size(), bob.received.size()) << "a message sent again reaches the contact once";
}

TEST_F(Jabber, CarriesABurstOfTenThousandMessages) {
  AddAccount("alice", "alice-secret", QString::fromStdString(server->Fingerprint()));
  Peer bob(*server, "bob", "bob-secret");
  ASSERT_TRUE(bob.Online());
  constexpr int kMessages = 10000;
  std::string lines;
  // Replay lines of kind, network, contact JID, display name and text.
  for (int i = 0; i < kMessages; ++i) lines += "chat\tJabber\t" + Jid("bob") + "\tBob\tburst number " + std::to_string(i) + "\n";
  const std::string replay = profile.Path() + "burst.txt";
  lexovar::test::WriteBytes(replay, lines);
  // Started without waiting, since RunHost would block the event loop that bob's client needs.
  QProcess host;
  host.start(LEXOVAR_HOST_BINARY, {"--profile", Profile(), "--replay", QString::fromStdString(replay), "--via-xmpp"});
  // The receiving client runs in this event loop while the host sends.
  ASSERT_TRUE(WaitUntil([&] { return host.state() == QProcess::NotRunning; }, 300000));
  EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return bob.received.size() >= kMessages; }, 60000)) << bob.received.size();
  std::set<QString> texts;
  for (const auto& message : bob.received) texts.insert(message.text);
  EXPECT_EQ(texts.size(), size_t{kMessages});
  // The store file takes the display name "Bob" from the replay lines.
  const std::u16string counts = profile.StoreFile("Jabber", Jid("bob") + " - Bob");
  // Each word appears once in each of the 10000 messages.
  EXPECT_NE(counts.find(u"Burst=10000\r\n"), std::u16string::npos);
  EXPECT_NE(counts.find(u"Number=10000\r\n"), std::u16string::npos);
}

// Answers the window's dialogs as they open, by their object names, as a person would.
class DialogAnswerer {
 public:
  // Every 20 ms looks at all top-level widgets and runs the answer for each visible one whose
  // object name matches. A modal dialog's own event loop still fires the timer, so dialogs opened
  // with exec are answered too. An answer runs again on every tick while its widget stays visible.
  explicit DialogAnswerer(std::map<QString, std::function<void(QWidget*)>> answers) : FAnswers(std::move(answers)) {
    QObject::connect(&FPoll, &QTimer::timeout, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        const auto answer = FAnswers.find(widget->objectName());
        if (widget->isVisible() && answer != FAnswers.end()) answer->second(widget);
      }
    });
    FPoll.start(20);
  }

 private:
  std::map<QString, std::function<void(QWidget*)>> FAnswers;
  QTimer FPoll;
};

QTreeWidgetItem* TreeItemStartingWith(QTreeWidget& tree, const QString& start) {
  // Searches the whole tree, column 0, and returns the first match, or nullptr when none starts
  // with that text.
  for (QTreeWidgetItem* item : tree.findItems(start, Qt::MatchStartsWith | Qt::MatchRecursive)) return item;
  return nullptr;
}

host::ConversationWindow* OpenChatWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // The first visible conversation window.
    if (widget->objectName() == "chatWindow" && widget->isVisible()) return static_cast<host::ConversationWindow*>(widget);
  }
  return nullptr;
}

TEST_F(Jabber, WindowAsksAboutTheCertificateAndChatsWithARosterContact) {
  // No fingerprint, so connecting asks about the certificate.
  AddAccount("alice", "alice-secret", {});
  Peer bob(*server, "bob", "bob-secret");
  // bob accepts any subscription request, so the contact alice adds becomes mutual and shows
  // online.
  QObject::connect(bob.client.get(), &XmppClient::SubscriptionRequested,
                   [&](const QString& jid) { bob.client->AnswerSubscription(jid, true); });
  ASSERT_TRUE(bob.Online());

  int certificateQuestions = 0;
  DialogAnswerer answerer({
      {"certificateQuestion",
       [&](QWidget* box) {
         ++certificateQuestions;
         EXPECT_TRUE(static_cast<QMessageBox*>(box)->text().contains(QString::fromStdString(server->Fingerprint())));
         // Answers Yes, accepting the certificate.
         static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
       }},
      {"contactDialog",
       [](QWidget* dialog) {
         // Fills in the contact dialog as a user would and confirms it.
         dialog->findChild<QLineEdit*>("idEdit")->setText("bob@localhost");
         dialog->findChild<QLineEdit*>("nameEdit")->setText("Bobby");
         static_cast<QDialog*>(dialog)->accept();
       }},
  });
  {
    // The window lives in this block so it is gone before the checks below read the files it
    // wrote.
    host::MainWindow window(profile.Path());
    window.show();
    window.Start();
    auto& tree = *window.findChild<QTreeWidget*>("contactTree");
    // The selected account is what the action acts on.
    tree.setCurrentItem(TreeItemStartingWith(tree, "Jabber · alice@localhost"));
    window.findChild<QAction*>("actionConnectAccount")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return TreeItemStartingWith(tree, "Jabber · alice@localhost — online") != nullptr; }));
    // Asked once, not again on a reconnection.
    EXPECT_EQ(certificateQuestions, 1);

    tree.setCurrentItem(TreeItemStartingWith(tree, "Jabber · alice@localhost"));
    window.findChild<QAction*>("actionAddContact")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return TreeItemStartingWith(tree, "Bobby (bob@localhost) — online") != nullptr; }));

    bob.client->SendChat("alice@localhost", "hi alice");
    // From a roster contact, an incoming message opens a chat window by itself.
    ASSERT_TRUE(WaitUntil([] { return OpenChatWindow() != nullptr; }));
    host::ConversationWindow* chat = OpenChatWindow();
    auto* history = chat->findChild<QPlainTextEdit*>("historyView");
    EXPECT_TRUE(history->toPlainText().contains("Bobby: hi alice")) << history->toPlainText().toStdString();
    int taken = 0;
    // Taken comes from the window's own client, once the server answers.
    QObject::connect(window.findChild<XmppClient*>(), &XmppClient::Taken, [&] { ++taken; });
    QTest::keyClicks(chat->findChild<QPlainTextEdit*>("messageInput"), "Nice weather today");
    // Return sends the typed text.
    QTest::keyClick(chat->findChild<QPlainTextEdit*>("messageInput"), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !bob.received.empty() && taken == 1; }));  // the server's answer counts it
    EXPECT_EQ(bob.received[0].text, "Nice weather today");
    // scripts/jabber-screenshots.sh takes the README's pictures of this chat.
    if (const char* pictures = std::getenv("LEXOVAR_JABBER_SCREENSHOTS")) {
      window.grab().save(QString(pictures) + "/jabber-roster.png");
      chat->grab().save(QString(pictures) + "/jabber-chat.png");
    }
    window.Quit();
  }
  EXPECT_EQ(profile.StoreFile("Jabber", Jid("bob") + " - Bobby"), u"Nice=1\r\nToday=1\r\nWeather=1\r\n");
  // History lives per account and contact; each line holds tab-separated fields ending in sender
  // and text.
  const std::string kept = lexovar::test::ReadBytes(profile.Path() + "host/jabber-history/alice@localhost/bob@localhost");
  EXPECT_NE(kept.find("\tBobby\thi alice\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find("\talice@localhost\tNice weather today\n"), std::string::npos) << kept;
  // Stored without colons, in lower case.
  EXPECT_NE(lexovar::test::ReadBytes(profile.Path() + "host/jabber").find(QString::fromStdString(server->Fingerprint()).remove(':').toLower().toStdString()),
            std::string::npos) << "the accepted certificate is remembered";
}

// Connects alice's account in the window, answering no question.
void ConnectInWindow(host::MainWindow& window) {
  // Selects alice's account and connects it; any dialog that appears is left to the caller.
  auto& tree = *window.findChild<QTreeWidget*>("contactTree");
  tree.setCurrentItem(TreeItemStartingWith(tree, "Jabber · alice@localhost"));
  window.findChild<QAction*>("actionConnectAccount")->trigger();
}

std::vector<QWidget*> VisibleWindows(const QString& objectName) {
  // Every visible top-level widget with this object name.
  std::vector<QWidget*> found;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->objectName() == objectName) found.push_back(widget);
  }
  return found;
}

TEST_F(Jabber, WindowWarnsOfAChangedCertificateAndKeepsTheOldOneByDefault) {
  // A fingerprint that is not the server's, accepted beforehand.
  AddAccount("alice", "alice-secret", QString(64, 'a'));
  int warnings = 0;
  DialogAnswerer answerer({
      {"certificateChangedWarning",
       [&](QWidget* widget) {
         ++warnings;
         auto* box = static_cast<QMessageBox*>(widget);
         EXPECT_TRUE(box->text().contains("AA:AA:AA")) << box->text().toStdString();
         EXPECT_TRUE(box->text().contains(QString::fromStdString(server->Fingerprint()))) << box->text().toStdString();
         // No is the default button, so Enter keeps the old certificate.
         EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
         box->defaultButton()->click();  // what Enter does
       }},
      {"certificateQuestion", [&](QWidget* box) { ADD_FAILURE() << "asked as if it were the first time"; box->close(); }},
  });
  host::MainWindow window(profile.Path());
  window.show();
  window.Start();
  ConnectInWindow(window);
  // Exactly one warning before the wait ends.
  ASSERT_TRUE(WaitUntil([&] { return warnings == 1; }));
  // Waits until no modal dialog stands, so the answer has taken effect.
  ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }));  // the answer is acted on
  window.Quit();
  EXPECT_NE(lexovar::test::ReadBytes(profile.Path() + "host/jabber").find(std::string(64, 'a')), std::string::npos)
      << "the certificate accepted before stays accepted";
}

// A message the user sends from another client of the account shows in the open chat and in its
// history, and counts only when the account says so (off by default).
void ExpectAMessageFromTheUsersPhone(const ProsodyServer& server, host::test::HostProfile& profile, bool counted) {
  // Stays empty when the roster has no name for bob; the store file then uses "bob".
  QString bobsName;  // what alice's roster, kept by the server, calls him
  {
    host::MainWindow window(profile.Path());
    window.show();
    window.Start();
    ConnectInWindow(window);
    auto* client = window.findChild<XmppClient*>();
    ASSERT_NE(client, nullptr);
    // Without carbons the phone's message never reaches this session.
    ASSERT_TRUE(WaitUntil([&] { return client->CarbonsOn(); }));
    bobsName = client->RosterName("bob@localhost");
    // Opened before the phone sends, so the copy lands in an open chat.
    host::ConversationWindow* chat = window.findChild<host::JabberSession*>()->OpenChat(0, "bob@localhost");
    ASSERT_NE(chat, nullptr);
    RawClient phone(server, "alice", "alice-secret", "phone");
    ASSERT_TRUE(phone.Online());
    phone.Send("<message type='chat' to='bob@localhost'><body>Written on my phone</body></message>");
    auto* history = chat->findChild<QPlainTextEdit*>("historyView");
    // The user's own messages are shown as "Me".
    ASSERT_TRUE(WaitUntil([&] { return history->toPlainText().contains("Me: Written on my phone"); }))
        << history->toPlainText().toStdString();
    window.Quit();
  }
  // Counted only when counted is true, otherwise no counts at all.
  EXPECT_EQ(profile.StoreFile("Jabber", Jid("bob") + " - " + (bobsName.isEmpty() ? "bob" : bobsName.toStdString())),
            counted ? u"My=1\r\nOn=1\r\nPhone=1\r\nWritten=1\r\n" : u"");
  const std::string kept = lexovar::test::ReadBytes(profile.Path() + "host/jabber-history/alice@localhost/bob@localhost");
  // The history keeps the message either way, under alice's own JID.
  EXPECT_NE(kept.find("\talice@localhost\tWritten on my phone\n"), std::string::npos) << kept;
}

TEST_F(Jabber, AMessageFromTheUsersOtherClientIsShownButNotCountedByDefault) {
  AddAccount("alice", "alice-secret", QString::fromStdString(server->Fingerprint()));
  // Counting messages from other clients is off by default.
  ExpectAMessageFromTheUsersPhone(*server, profile, false);
}

TEST_F(Jabber, AMessageFromTheUsersOtherClientCountsWhenTheAccountSaysSo) {
  // --count-other-clients turns that counting on.
  AddAccount("alice", "alice-secret", QString::fromStdString(server->Fingerprint()), {"--count-other-clients"});
  ExpectAMessageFromTheUsersPhone(*server, profile, true);
}

// Strangers (outside the roster) wait in one list, none in a window or a modal dialog; what is
// kept of them is limited; a blocked one is heard no more; a very long message is shown cut.
TEST_F(Jabber, StrangersWaitInOneRequestsListAndCanBeBlocked) {
  AddAccount("alice", "alice-secret", QString::fromStdString(server->Fingerprint()));
  host::MainWindow window(profile.Path());
  window.show();
  window.Start();
  auto& tree = *window.findChild<QTreeWidget*>("contactTree");
  ConnectInWindow(window);
  // Waits for the account to be online before strangers write.
  ASSERT_TRUE(WaitUntil([&] { return TreeItemStartingWith(tree, "Jabber · alice@localhost — online") != nullptr; }));

  RawClient carol(*server, "carol", "carol-secret");
  RawClient dave(*server, "dave", "dave-secret");
  // A user whose escaped address is about as long as a file name may be.
  RawClient longName(*server, kLongUser, std::string(kLongUser) + "-secret");
  ASSERT_TRUE(carol.Online() && dave.Online() && longName.Online());
  const auto chat = [](const std::string& body) {
    return "<message type='chat' to='alice@localhost'><body>" + body + "</body></message>";
  };
  std::string flood;
  // Thirty messages, more than the list keeps of one stranger.
  for (int i = 0; i < 30; ++i) flood += chat("knock " + std::to_string(i));
  dave.Send(flood);
  // A subscription request followed by a message.
  carol.Send("<presence type='subscribe' to='alice@localhost'/>" + chat("let me in"));
  longName.Send(chat("a long name"));
  // Three requests: dave, carol and the long name.
  ASSERT_TRUE(WaitUntil([&] { return TreeItemStartingWith(tree, "Requests (3)") != nullptr; }));
  EXPECT_TRUE(VisibleWindows("chatWindow").empty()) << "no window opens for a stranger";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no question stands in the way";
  // The first twenty are kept and later ones dropped: "knock 0" is shown, and later "knock 19" is
  // the last in the history.
  EXPECT_NE(TreeItemStartingWith(tree, "dave@localhost — 20 message(s): knock 0"), nullptr) << "twenty are kept, no more";
  EXPECT_NE(TreeItemStartingWith(tree, "carol@localhost — asks to add you as a contact"), nullptr);

  tree.setCurrentItem(TreeItemStartingWith(tree, "carol@localhost"));
  // Blocks the selected carol, on alice's side and on the server's.
  window.findChild<QAction*>("actionBlockSender")->trigger();
  ASSERT_TRUE(WaitUntil([&] { return TreeItemStartingWith(tree, "Requests (2)") != nullptr; }));
  EXPECT_NE(lexovar::test::ReadBytes(profile.Path() + "host/jabber-blocked").find("carol@localhost"), std::string::npos);

  // Opening a request shows its messages in the chat; the long name gets a history file.
  tree.setCurrentItem(TreeItemStartingWith(tree, QString::fromUtf8(kLongUser)));
  window.findChild<QAction*>("actionOpenConversation")->trigger();
  tree.setCurrentItem(TreeItemStartingWith(tree, "dave@localhost"));
  window.findChild<QAction*>("actionOpenConversation")->trigger();
  // One window each for the long name and dave.
  ASSERT_EQ(VisibleWindows("chatWindow").size(), 2u);
  // A message from the blocked carol, which must not bring her back.
  carol.Send(chat("still here"));
  // 15000 characters, more than the history view shows of one message.
  const std::string longWord(15000, 'w');
  dave.Send(chat(longWord));
  host::ConversationWindow* daveWindow = nullptr;
  for (QWidget* widget : VisibleWindows("chatWindow")) {
    if (widget->windowTitle().contains("dave@localhost")) daveWindow = static_cast<host::ConversationWindow*>(widget);
  }
  ASSERT_NE(daveWindow, nullptr);
  auto* history = daveWindow->findChild<QPlainTextEdit*>("historyView");
  ASSERT_TRUE(WaitUntil([&] { return history->toPlainText().contains("more characters"); }));
  EXPECT_TRUE(history->toPlainText().contains("knock 19"));
  // The view shows under 10000 characters, so the long word is cut.
  EXPECT_LT(history->toPlainText().size(), 10000) << "shown cut";
  EXPECT_EQ(daveWindow->WholeMessageAt(history->blockCount() - 1).toStdString(), longWord) << "whole on request";
  // A "Requests (1)" entry would be carol back.
  EXPECT_EQ(TreeItemStartingWith(tree, "Requests (1)"), nullptr) << "the blocked stranger came back";
  // The server blocks her too (XEP-0191): it tells her alice has gone away.
  EXPECT_TRUE(WaitUntil([&] {
    return std::any_of(carol.Received().begin(), carol.Received().end(), [](const std::string& stanza) {
      return stanza.find("type=\"unavailable\"") != std::string::npos && stanza.find("from=\"alice@localhost\"") != std::string::npos;
    });
  })) << ::testing::PrintToString(carol.Received());
  window.Quit();

  // Read back after the window quits, from the files it wrote.
  ChatHistory kept(profile.Path() + "host/");
  std::vector<std::string> problems;
  // One message kept for the long name, in a file named after the JID.
  EXPECT_EQ(kept.Read(Jid("alice"), Jid(kLongUser), problems).size(), 1u);
  // Twenty kept knocks plus the long message.
  EXPECT_EQ(kept.Read(Jid("alice"), Jid("dave"), problems).size(), 21u);
}

}  // namespace
}  // namespace lexovar::xmpp::test
