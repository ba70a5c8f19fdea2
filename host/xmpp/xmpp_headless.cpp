// The command line's Jabber runs: add an account to the profile, and send messages through the
// profile's Jabber account, handing each to the plug-in once the server has taken it.
#include "host/xmpp/xmpp_headless.h"

#include <fstream>
#include <set>
#include <stdexcept>

#include <QEventLoop>
#include <QTimer>

#include "host/replay_file.h"
#include "host/xmpp/jabber_conversation.h"
#include "host/xmpp/password_store.h"
#include "host/xmpp/xmpp_client.h"
#include "platform/utf.h"

namespace lexovar::xmpp {

namespace {

// Restarted after the queuing and after each answer, so a timeout means 30 seconds with no
// progress since the last answer, not since the start; the message at the timeout says "30 s" in
// its own words and must change with this value.
constexpr int kPatienceMilliseconds = 30000;

std::string JabberAccountsFile(const ProfilePaths& paths) { return paths.HostFolder() + "jabber"; }

// Only the first line is read, and a trailing carriage return is dropped so that a file saved with
// Windows line ends works: "secret\r\n" gives "secret". A missing file or an empty first line
// throws.
std::string ReadPassword(const std::string& passwordFile) {
  std::ifstream in(passwordFile, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the password file " + passwordFile);
  std::string password;
  std::getline(in, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) throw std::runtime_error("the password file " + passwordFile + " is empty");
  return password;
}

host::Conversation ConversationOf(const MessageToSend& message, const QString& rosterName) {
  return JabberConversation(QString::fromStdString(message.to), message.conference,
                            !rosterName.isEmpty() ? rosterName : QString::fromStdString(message.name));
}

}  // namespace

// The password file is read before the accounts file is loaded or anything is written, so a bad
// password file leaves the profile as it was.
void AddJabberAccount(const ProfilePaths& paths, JabberAccount account, const std::string& passwordFile) {
  if (!LooksLikeJid(account.jid)) throw std::invalid_argument("\"" + account.jid + "\" is no JID (user@server)");
  account.jid = NormalizedBareJid(account.jid);
  const std::string password = ReadPassword(passwordFile);
  std::vector<std::string> problems;
  std::vector<JabberAccount> accounts = LoadJabberAccounts(JabberAccountsFile(paths), problems);
  // Any older entry whose normalized bare JID matches is removed, so adding the same account twice
  // leaves one entry, carrying the new settings.
  std::erase_if(accounts, [&](const JabberAccount& old) { return NormalizedBareJid(old.jid) == account.jid; });
  accounts.push_back(account);
  PasswordStore(paths.HostFolder()).Store(account.jid, password);
  SaveJabberAccounts(JabberAccountsFile(paths), accounts);
}

std::vector<MessageToSend> ReadMessagesForXmpp(const std::string& replayFile, std::ostream& errors) {
  std::vector<MessageToSend> messages;
  host::ForEachReplayMessage(replayFile, errors, [&](const host::ReplayMessage& replay) {
    // A conference line is addressed to its room, a chat line to its contact id; a target that is
    // no JID throws from inside the callback.
    const std::string to = Utf16ToUtf8(replay.conference ? replay.room : replay.accountId);
    if (!LooksLikeJid(to)) throw std::invalid_argument("\"" + to + "\" is no Jabber address");
    messages.push_back(MessageToSend{to, Utf16ToUtf8(replay.accountName), replay.text, replay.conference});
  });
  return messages;
}

bool SendThroughJabber(host::PluginHost& host, const ProfilePaths& paths, const std::vector<MessageToSend>& messages,
                       std::ostream& out, std::ostream& errors) {
  std::vector<std::string> problems;
  const std::vector<JabberAccount> accounts = LoadJabberAccounts(JabberAccountsFile(paths), problems);
  for (const auto& problem : problems) errors << problem << "\n";
  if (accounts.empty()) {
    errors << "The profile has no Jabber account: add one with --add-account jabber JID --password-file FILE.\n";
    return false;
  }
  // Only the first account in the file is used.
  const JabberAccount& account = accounts.front();
  const auto password = PasswordStore(paths.HostFolder()).Find(account.jid);
  if (!password) {
    errors << "No password is kept for " << account.jid << ": add the account again.\n";
    return false;
  }
  XmppClient client(account, *password);
  QEventLoop loop;
  bool queued = false;
  QTimer patience;
  patience.setSingleShot(true);
  bool succeeded = false;
  size_t taken = 0;
  size_t refused = 0;
  std::map<QString, size_t> indexOfId;
  // Every handler below captures these locals by reference, so the loop, the timer and the client
  // must outlive all of them; `finish` records the result and ends `loop.exec()`.
  auto finish = [&](bool result) {
    succeeded = result;
    loop.quit();
  };
  // Ends only once every message has been answered, and succeeds only if none was refused: with 3
  // messages, 2 taken and 1 refused, the run fails.
  auto finishWhenAllAnswered = [&] {
    if (taken + refused == messages.size()) finish(refused == 0);
  };
  // The login has the client's own limit, and a first connection that fails is final: the
  // patience here is for the server's answers once the messages are queued.
  QObject::connect(&patience, &QTimer::timeout, [&] {
    errors << "Timed out while sending: the server confirmed " << taken << " of " << messages.size()
           << " messages and then nothing for 30 s.\n";
    finish(false);
  });
  QObject::connect(&client, &XmppClient::Failed, [&](Failure failure, const QString& message) {
    errors << message.toStdString() << "\n";
    // A dropped connection is retried once the account was online; a first one that fails is final.
    if (failure != Failure::NoConnection || !queued) finish(false);
  });
  QObject::connect(&client, &XmppClient::Taken, [&](const OutgoingMessage& sent) {
    const MessageToSend& message = messages[indexOfId.at(sent.id)];
    // What was sent, as the window hands it over.
    host.SendMessage(ConversationOf(message, client.RosterName(sent.to)), MessengerText(sent.text));
    // Each answer restarts the timer for the next one.
    patience.start(kPatienceMilliseconds);
    ++taken;
    finishWhenAllAnswered();
  });
  QObject::connect(&client, &XmppClient::Refused, [&](const OutgoingMessage& sent, const QString& reason) {
    errors << "Not sent to " << sent.to.toStdString() << ": " << reason.toStdString() << "\n";
    patience.start(kPatienceMilliseconds);
    ++refused;
    finishWhenAllAnswered();
  });
  QObject::connect(&client, &XmppClient::StateChanged, [&](ConnectionState state) {
    // Queues only on the first time online: after a reconnection the client sends its waiting
    // messages again itself, so queuing here again would send each twice.
    if (state != ConnectionState::Online || queued) return;
    queued = true;
    patience.start(kPatienceMilliseconds);
    const QString nick = QString::fromStdString(NodeOf(account.jid));
    std::set<QString> rooms;
    for (size_t i = 0; i < messages.size(); ++i) {
      const MessageToSend& message = messages[i];
      const QString to = QString::fromStdString(message.to);
      const QString text = QString::fromStdU16String(message.text);
      // Each room is joined once, before its first message; `insert(...).second` is false for a
      // room already seen.
      if (message.conference && rooms.insert(to).second) client.JoinRoom(to, nick);
      // Maps the id the client returns to the message's index, which the Taken handler uses to
      // find the name and conversation.
      indexOfId[message.conference ? client.SendToRoom(to, text) : client.SendChat(to, text)] = i;
    }
  });
  // With nothing to send, no answer would ever come and the run would end only by timing out as a
  // failure.
  if (messages.empty()) return true;
  client.Connect();
  loop.exec();
  client.Disconnect();
  out << "Sent " << taken << " of " << messages.size() << " messages as " << account.jid << ".\n";
  if (refused > 0) out << refused << " refused: see above.\n";
  return succeeded;
}

}  // namespace lexovar::xmpp
