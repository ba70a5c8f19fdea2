// Finch, libpurple's messenger in a terminal, run in tmux with lexovar-purple enabled in its
// configuration, against Prosody; a message is sent with purple-remote over a D-Bus session bus of
// the test's own, and the words appear in the profile.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <sys/prctl.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "tests/purple/purple_client.h"
#include "tests/xmpp/prosody_server.h"

namespace lexovar::purple::test {
namespace {

using Counts = std::map<std::string, int>;
using lexovar::test::WriteBytes;

// Flag bit handed to WaitForWrite, which accepts a write report only when its flags field holds
// every bit of this value; here it picks out the bob client's report of the message it received.
constexpr int Received = 0x0002;

// Outcome of one program run: Succeeded needs the program to end within the time limit, exit
// normally and return code 0; Output holds stdout and stderr merged.
struct TRun {
  bool Succeeded = false;
  std::string Output;
};

// Runs a program to its end and blocks for at most 30 seconds; a program still running then counts
// as failed, and whatever it printed so far is still returned.
TRun RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  // Merged channels let readAll below return the error text too, which the failure messages of the
  // callers print.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  const bool finished = process.waitForFinished(30000);
  return {finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, process.readAll().toStdString()};
}

// Polls `done` until it holds or the seconds pass.
bool Eventually(const std::function<bool()>& done, int seconds = 30) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    // done is tried before the deadline is checked, so a condition that already holds returns at
    // once; each miss sleeps 100 ms, about 300 tries for the default 30 seconds, and no last try
    // is made after the deadline.
    if (waited.elapsed() > seconds * 1000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// Runs Finch detached in a tmux server on a socket in a folder of its own, so the test can capture
// Finch's terminal and end the whole server when the object goes.
class FinchSession {
 public:
  // FSocket is built from FFolder in the initializer list, which works because FFolder is declared
  // before FSocket and is therefore constructed first; swapping the two members would read a
  // folder not yet built.
  FinchSession(const std::string& purpleFolder, const std::string& busAddress) : FSocket(FFolder.Path() + "tmux.sock") {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The command runs in tmux's shell: the bus address ties Finch to the test's own D-Bus bus, -c
    // gives it the prepared configuration folder, and stderr goes to the file that Errors reads;
    // the paths sit in single quotes, so they must not contain one.
    const std::string command = "env DBUS_SESSION_BUS_ADDRESS='" + busAddress + "' TERM=screen finch -c '" + purpleFolder +
                                "' 2>'" + FFolder.Path() + "finch.err'";
    // A detached 120 by 40 session; tmux returns once the session exists, not when Finch has
    // signed in, so the test waits for sign-in on its own.
    const TRun started = RunProgram("tmux", {"-S", QString::fromStdString(FSocket), "new-session", "-d", "-x", "120", "-y", "40",
                                      QString::fromStdString(command)},
                             environment);
    // Thrown from the constructor, so the destructor does not run and no kill-server is sent,
    // while FFolder is still destroyed.
    if (!started.Succeeded) throw std::runtime_error("tmux did not start: " + started.Output);
  }
  std::string Errors() const { return lexovar::test::ReadBytes(FFolder.Path() + "finch.err"); }
  // Kills the whole tmux server on this socket, which also ends Finch if it still runs; the result
  // is not checked.
  ~FinchSession() { RunProgram("tmux", {"-S", QString::fromStdString(FSocket), "kill-server"}, QProcessEnvironment::systemEnvironment()); }

  // The visible pane as plain text, used only in failure messages to show what Finch displayed.
  std::string Screen() const {
    return RunProgram("tmux", {"-S", QString::fromStdString(FSocket), "capture-pane", "-p"}, QProcessEnvironment::systemEnvironment()).Output;
  }

 private:
  lexovar::test::TemporaryFolder FFolder;
  std::string FSocket;
};

// Empty when the test can run; otherwise the first reason to skip, checked in this order: a
// sanitized plug-in build, each needed program on the path, then the server's own check.
std::string MissingProgramsReason() {
  if (LEXOVAR_PLUGIN_SANITIZED) return "Finch cannot load a plug-in built with the sanitizers";
  for (const char* program : {"finch", "tmux", "dbus-daemon", "purple-remote"})
    if (QStandardPaths::findExecutable(program).isEmpty()) return std::string(program) + " is not installed";
  return xmpp::test::MissingServerReason();
}

// Finch's configuration: Alice's account signing in at the start, the plug-in in its own plug-in
// folder, enabled, counting into `profile`.
void WriteFinchConfiguration(const std::string& folder, int port, const std::string& certificate, const std::string& profile) {
  // Stored under libpurple's trusted peers for "localhost", so Finch accepts the test server's
  // certificate without asking.
  WriteBytes(folder + "certificates/x509/tls_peers/localhost", lexovar::test::ReadBytes(certificate));
  std::filesystem::create_directories(folder + "plugins");
  const std::string plugin = folder + "plugins/lexovar-purple.so";
  // std::filesystem::copy_file throws when the target already exists, so this expects a fresh
  // folder on each call.
  std::filesystem::copy_file(LEXOVAR_PURPLE_PLUGIN_FOLDER "/lexovar-purple.so", plugin);
  // connect_server and port send the jabber account to the local server instead of the host part
  // of its name; auto-login under the gnt-purple UI makes Finch sign in as it starts.
  WriteBytes(folder + "accounts.xml",
             "<?xml version='1.0' encoding='UTF-8' ?>\n<account version='1.0'>\n <account>\n"
             "  <protocol>prpl-jabber</protocol>\n  <name>alice@localhost/finch</name>\n  <password>secret-a</password>\n"
             "  <settings>\n   <setting name='connect_server' type='string'>localhost</setting>\n"
             "   <setting name='port' type='int'>" + std::to_string(port) + "</setting>\n  </settings>\n"
             "  <settings ui='gnt-purple'>\n   <setting name='auto-login' type='bool'>1</setting>\n  </settings>\n"
             " </account>\n</account>\n");
  // The loaded path list makes Finch load the copied plug-in at start, and the plug-in's profile
  // preference sets the folder its store files go to.
  WriteBytes(folder + "prefs.xml",
             "<?xml version='1.0' encoding='UTF-8' ?>\n<pref version='1' name='/'>\n"
             " <pref name='finch'><pref name='plugins'><pref name='loaded' type='pathlist'>"
             "<item value='" + plugin + "'/></pref></pref></pref>\n"
             " <pref name='plugins'><pref name='core'><pref name='lexovar'>"
             "<pref name='profile' type='string' value='" + profile + "'/></pref></pref></pref>\n"
             "</pref>\n");
}

TEST(FinchTest, MessageSentThroughPurpleRemoteIsCounted) {
  if (const std::string reason = MissingProgramsReason(); !reason.empty()) GTEST_SKIP() << reason;
  xmpp::test::ProsodyServer server;
  server.AddUser("alice", "secret-a");
  server.AddUser("bob", "secret-b");
  server.Start();
  const std::string certificate = server.Folder() + "localhost.crt";
  lexovar::test::TemporaryFolder folder;
  lexovar::test::TemporaryFolder profile;
  WriteFinchConfiguration(folder.Path() + "purple/", server.Port(), certificate, profile.Path());

  // A session bus of the test's own, so that purple-remote reaches this Finch and no other.
  const std::string busAddress = "unix:path=" + folder.Path() + "bus";
  QProcess bus;
  // The bus daemon gets SIGKILL when the test process dies, so a crash does not leave it running;
  // a normal end kills it at the test's end.
  bus.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
  bus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", QString::fromStdString("--address=" + busAddress)});
  // dbus-daemon creates the socket file when it starts listening, so its existence shows the bus
  // is ready for Finch and purple-remote.
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(folder.Path() + "bus"); })) << "dbus-daemon did not start";
  QProcessEnvironment remoteEnvironment = QProcessEnvironment::systemEnvironment();
  remoteEnvironment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(busAddress));
  // purple-remote is a Python script for the system's Python and its D-Bus module.
  const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const QString purpleRemote = QStandardPaths::findExecutable("purple-remote");
  // purple-remote is run through the chosen Python with the test bus address in its environment,
  // so each call reaches only this Finch.
  auto remote = [&](const QString& command) { return RunProgram(python, {purpleRemote, command}, remoteEnvironment); };

  lexovar::test::TemporaryFolder bobProfile;
  PurpleClient bob(bobProfile.Path(), certificate);
  // The mark is taken before Send, so the wait below looks only at reports that come after it.
  std::size_t mark = bob.Mark();
  bob.Send({"jabber", "bob", "bob@localhost/desk", "secret-b", std::to_string(server.Port())});
  bob.WaitFor([](const ReportLine& line) { return line[0] == "connected"; }, mark);

  FinchSession finch(folder.Path() + "purple/", busAddress);
  TRun found;
  auto aliceSignedIn = [&] {
    // The check holds once the call succeeds and its output has a digit from 1 to 9, so an output
    // of only zeros or with no digits means the account is not connected yet.
    found = remote("PurpleAccountsFindConnected(alice@localhost/finch,prpl-jabber)");
    return found.Succeeded && found.Output.find_first_of("123456789") != std::string::npos;
  };
  // On failure prints the last lookup output, Finch's screen and its stderr.
  ASSERT_TRUE(Eventually(aliceSignedIn)) << "Finch did not sign in: " << found.Output << "\n" << finch.Screen() << finch.Errors();
  mark = bob.Mark();
  // A goim URI, with spaces written as %20, that has Finch send the text to bob.
  const TRun sent = remote("xmpp:goim?screenname=bob@localhost&message=Finch%20counts%20these%20words");
  ASSERT_TRUE(sent.Succeeded) << sent.Output;
  // Waits until bob's client reports the text as received, so the message has gone through the
  // server before Finch quits.
  bob.WaitForWrite("bob", "Finch counts these words", Received, mark);
  // Captured before quitting, for the failure message of the save check below.
  const std::string screen = finch.Screen();
  // Quitting unloads the plug-in, which saves.
  remote("quit");
  const Counts words{{"Finch", 1}, {"Counts", 1}, {"These", 1}, {"Words", 1}};
  // Polled because purple-remote can return before Finch has unloaded the plug-in; StoreCounts
  // gives nothing while the file is missing or torn, and nothing never equals `words`.
  auto saved = [&] { return StoreCounts(profile.Path(), "Jabber", "bob@localhost - bob@localhost") == words; };
  EXPECT_TRUE(Eventually(saved)) << screen;
  // Read once, after the partner's file is saved; the total under None/_total must hold the same
  // words.
  EXPECT_EQ(StoreCounts(profile.Path(), "None", "_total").value_or(Counts{}), words);
  // The bus is killed and reaped here; FinchSession's destructor kills tmux when the scope ends.
  bus.kill();
  bus.waitForFinished();
}

}  // namespace
}  // namespace lexovar::purple::test
